"""Whole chattora runs on corpora of several sizes (below, at, just below
and far past the pair limit), and on a corpus whose words were made to share
one slot of an unkeyed hash, each beside its floor (a static program that
opens and reads the corpus bytes that a load needs, twenty times) and one
cat process reading the same corpus twenty times."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import japanese_text  # noqa: E402
import timing  # noqa: E402

SIZES = (1001, 9001, 10001, 100001)
MAX_PAIRS = 10000
RUNS = 31


def corpus_lines(words, morphcut):
    """Varied sentences, cut into morphemes as chattora would, by morphcut."""
    text = japanese_text.text(8 * 1024 * 1024)
    cut = subprocess.run([morphcut], input=text, capture_output=True, check=True).stdout
    lines = cut.split(b"\n")
    assert len(lines) > words, "the text gives enough words"
    return lines[:words]


def colliding_words(count):
    """Words that all fall into one slot of a fixed multiplicative hash over
    8-byte pieces (the kind of index that chattora must not use): for a word
    of one piece w the hash is w times a constant, and its slot is bits 32
    to 45 of that, so the words are the constant's inverse times numbers
    whose bits 32 to 45 are zero."""
    constant = pow(0x9E3779B97F4A7C15, 6, 1 << 64)
    inverse = pow(constant, -1, 1 << 64)
    rng = random.Random(5)
    words = set()
    while len(words) < count:
        h = rng.getrandbits(18) << 46 | rng.getrandbits(32)
        word = (h * inverse % (1 << 64)).to_bytes(8, "little")
        if b"\n" not in word and b"\r" not in word and b"\x00" not in word:
            words.add(word)
    return sorted(words)


def load_bytes(words):
    """The bytes of the corpus that a load reads: its first MAX_PAIRS + 1
    words, or all of them."""
    return sum(len(w) + 1 for w in words[:MAX_PAIRS + 1])


def main():
    chattora, floor = (os.path.abspath(p) for p in sys.argv[1:3])
    morphcut = os.path.join(os.path.dirname(chattora), "morphcut")
    with tempfile.TemporaryDirectory() as tmp:
        lines = corpus_lines(max(SIZES), morphcut)
        cases = [(f"{n} words", lines[:n]) for n in SIZES]
        # the same shape as the 9001-word corpus, every word made to collide
        crafted = colliding_words(4500)
        cases.append(("9001 words made to collide", [w for pair in zip(crafted, lines) for w in pair][:9001]))
        for name, words in cases:
            source = os.path.join(tmp, "corpus.txt")
            with open(source, "wb") as f:
                f.write(b"\n".join(words) + b"\n")
            work = os.path.join(tmp, "run")
            os.makedirs(work, exist_ok=True)
            target = os.path.join(work, "morph.txt")
            rows = [
                timing.Row("floor: open and read CORPUS x20", [floor, "corpus", source, str(load_bytes(words))]),
                timing.Row("cat CORPUS x20", ["cat"] + [source] * 20),
                # a fresh copy of the corpus for every run
                timing.Row("chattora", [chattora], cwd=work, before=lambda: shutil.copy(source, target)),
            ]
            timing.compare(f"chattora, {name}, {os.path.getsize(source) / 1e3:.0f} kB", rows, RUNS)


if __name__ == "__main__":
    main()
