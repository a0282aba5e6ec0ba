"""Makes convert/cp932_tables.h, the suite's mapping between code page 932
and Unicode, from Python's cp932 codec (the code page 932 mapping as the
Python standard library ships it), so that no code is typed by hand.

Usage: make_tables.py [OUTPUT]   (default: the header beside this script;
"-" writes standard output). tests/check_cp932.py makes it again and holds
it against the committed header, the codec and iconv.

Where the tables differ from the codec, on purpose, for what the programs
read as bytes:
  - the user-defined area, F040-F9FC and U+E000-U+E757: the programs read a
    byte of F0 or above as a single byte, so no character goes there and
    none comes from there;
  - the single bytes 0x80 (a lead byte to the programs, which would take
    the byte after it), 0xA0 and 0xFD-0xFF (0xFF ends runsift's input),
    which the codec maps to U+0080 and U+F8F0-U+F8F3: none of them maps;
  - U+2014 (EM DASH) goes to 0x815C, beside U+2015 that comes from it, as
    the other marks that other Japanese mappings give other code points
    already do in the codec (U+301C, U+2016, U+2212, U+00A2, U+00A3, U+00AC).
Where code page 932 has two codes for one character, the codec's choice is
taken: never a lead byte of F0 or above (the NEC-selected ED/EE codes, not
the IBM FA-FC ones, for the IBM-extension kanji)."""
import os
import sys
import unicodedata

LEADS = list(range(0x81, 0xFD))  # every lead byte of the code page, F0-FC included
TRAILS = range(0x40, 0xFD)
USER_DEFINED_CODES = range(0xF0, 0xFA)
USER_DEFINED_POINTS = range(0xE000, 0xE758)
NOT_MAPPED_POINTS = {0x0080, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3}
ADDED = {0x2014: 0x815C}
COMBINING = (0x3099, 0x309A)


def decoded(code):
    try:
        text = code.decode("cp932")
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def pair_table():
    """The code point of each code lead, trail: 0 where there is none."""
    rows = []
    for lead in LEADS:
        row = []
        for trail in TRAILS:
            point = decoded(bytes([lead, trail]))
            row.append(0 if point is None or lead in USER_DEFINED_CODES else point)
        rows.append(row)
    return rows


def byte_table():
    """The code point of each single byte 0x80-0xFF: the half-width
    katakana; 0 for the rest."""
    return [decoded(bytes([b])) if 0xA1 <= b <= 0xDF else 0 for b in range(0x80, 0x100)]


def unicode_table():
    """The code of each code point of the Basic Multilingual Plane below
    it: lead << 8 | trail, or a single byte of 0x80 and above; 0 for none.
    ASCII is itself, and has no entry."""
    table = [0] * 0x10000
    for point in range(0x80, 0x10000):
        if 0xD800 <= point < 0xE000 or point in USER_DEFINED_POINTS or point in NOT_MAPPED_POINTS:
            continue
        try:
            code = chr(point).encode("cp932")
        except UnicodeEncodeError:
            continue
        table[point] = code[0] if len(code) == 1 else code[0] << 8 | code[1]
    for point, code in ADDED.items():
        table[point] = code
    return table


def voiced_table():
    """For each kana U+3040-U+30FF: what it becomes with U+3099 and with
    U+309A after it, composed; 0 where it does not compose."""
    rows = []
    for point in range(0x3040, 0x3100):
        for mark in COMBINING:
            composed = unicodedata.normalize("NFC", chr(point) + chr(mark))
            rows.append(ord(composed) if len(composed) == 1 else 0)
    return rows


def array(name, values, per_line=16):
    lines = []
    for k in range(0, len(values), per_line):
        lines.append("    " + ", ".join("0x%X" % v if v else "0" for v in values[k:k + per_line]) + ",")
    return "inline constexpr unsigned short %s[%d] = {\n%s\n};\n" % (name, len(values), "\n".join(lines))


def header():
    pairs = [v for row in pair_table() for v in row]
    return (
        "// Code page 932 and Unicode, both ways: made by convert/make_tables.py from\n"
        "// Python's cp932 codec, not typed by hand. Do not edit.\n"
        "#ifndef CONVERT_CP932_TABLES_H\n"
        "#define CONVERT_CP932_TABLES_H\n\n"
        "namespace cp932_tables {\n\n"
        "constexpr int FIRST_LEAD = 0x%X;\n"
        "constexpr int LAST_LEAD = 0x%X;\n"
        "constexpr int FIRST_TRAIL = 0x%X;\n"
        "constexpr int LAST_TRAIL = 0x%X;\n"
        "constexpr int TRAILS = LAST_TRAIL - FIRST_TRAIL + 1;\n\n"
        "// The code point of the code lead, trail, at (lead - FIRST_LEAD) * TRAILS +\n"
        "// trail - FIRST_TRAIL; 0 for a code with none.\n"
        "%s\n"
        "// The code point of each single byte 0x80-0xFF at byte - 0x80; 0 for none.\n"
        "%s\n"
        "// The code of each code point below 0x10000: lead << 8 | trail, or a\n"
        "// single byte of 0x80 and above; 0 for none. ASCII is itself.\n"
        "%s\n"
        "// What each kana U+3040-U+30FF becomes with a combining voiced mark after\n"
        "// it, at 2 * (kana - 0x3040) for U+3099 and one more for U+309A; 0: it stays.\n"
        "%s\n"
        "}  // namespace cp932_tables\n\n"
        "#endif\n" % (LEADS[0], LEADS[-1], TRAILS[0], TRAILS[-1],
                      array("FROM_PAIR", pairs), array("FROM_BYTE", byte_table()),
                      array("FROM_UNICODE", unicode_table()), array("VOICED", voiced_table())))


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "cp932_tables.h")
    text = header()
    if target == "-":
        sys.stdout.write(text)
    else:
        with open(target, "w", encoding="ascii") as f:
            f.write(text)


if __name__ == "__main__":
    main()
