"""The corpus file's format, the plain way: how a text is cut into the
morpheme lines that chattora appends. It builds what the tests expect a run
to have stored when they judge something else (the lock, the undo, the
order of writers); the splitter itself is judged by written-out cases
(test_morphcut.py's Lines, and the unit tests of the append)."""

MARKS = (b"\x81\x44", b"\x81\x42", b"\x81\x43", b"\x81\x41")  # ． 。 ， 、


def is_lead(b):
    return 0x80 <= b <= 0x9F or 0xE0 <= b <= 0xEF


def pair_class(pair):
    if pair[0] >= 0x88:
        return "kanji"
    if pair[0] == 0x83 and 40 <= pair[1] <= 150:
        return "katakana"
    return "other"


def double_bytes(text):
    text = text + b"\x00"
    pairs, i = [], 0
    while i < len(text) - 1:
        if is_lead(text[i]):
            pairs.append(text[i:i + 2])
            i += 2
        else:
            i += 1
    return pairs


def append_bytes(text):
    """The bytes that appending `text` adds to the corpus file."""
    pairs = double_bytes(text)
    out = []
    prev = pair_class(pairs[0]) if pairs else "other"
    for k, pair in enumerate(pairs):
        if pair in MARKS:
            out += [b"\n", pair, b"\n"]
            prev = pair_class(pairs[k + 1]) if k + 1 < len(pairs) else "other"
        else:
            cur = pair_class(pair)
            if cur != prev:
                out.append(b"\n")
                prev = cur
            out.append(pair)
    return b"".join(out)


def stored_bytes(text):
    """What chattora stores of `text` on a corpus that ends with a line end:
    its morphemes, closed with a line end when they do not end with one."""
    cut = append_bytes(text)
    return cut + b"\n" if cut and not cut.endswith(b"\n") else cut
