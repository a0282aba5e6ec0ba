"""The suite's mapping between code page 932 and Unicode (convert/
cp932_tables.h) against its source and against iconv: the header is what
convert/make_tables.py makes of Python's cp932 codec, byte for byte; every
code maps both ways as the codec maps it, but where the script says that
the tables differ on purpose; and every code where iconv's CP932 differs is
named, with the one the suite follows.

Argument: the top of the source tree."""
import os
import re
import subprocess
import sys
import unittest

SOURCE = None


def tables():
    with open(os.path.join(SOURCE, "convert", "cp932_tables.h"), encoding="ascii") as f:
        text = f.read()
    found = {}
    for name, body in re.findall(r"unsigned short (\w+)\[\d+\] = \{(.*?)\};", text, flags=re.S):
        found[name] = [int(v, 16) if v.startswith("0x") else int(v) for v in re.findall(r"0x[0-9A-F]+|\d+", body)]
    return found


def python_decode(code):
    try:
        text = code.decode("cp932")
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def iconv(data, source, target):
    """Each unit converted alone by iconv, as one run: data is a list of
    byte strings; None for one that iconv refuses."""
    out = []
    for unit in data:
        result = subprocess.run(["iconv", "-f", source, "-t", target], input=unit, capture_output=True)
        out.append(result.stdout if result.returncode == 0 else None)
    return out


class Tables(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.t = tables()
        sys.path.insert(0, os.path.join(SOURCE, "convert"))
        import make_tables
        cls.make = make_tables

    def test_the_header_is_what_the_script_makes_of_the_codec(self):
        with open(os.path.join(SOURCE, "convert", "cp932_tables.h"), encoding="ascii") as f:
            self.assertEqual(f.read(), self.make.header())

    def test_every_pair_decodes_as_the_codec_but_the_user_defined_area(self):
        pairs = self.t["FROM_PAIR"]
        for lead in range(0x81, 0xFD):
            for trail in range(0x40, 0xFD):
                got = pairs[(lead - 0x81) * 189 + trail - 0x40]
                want = python_decode(bytes([lead, trail]))
                if 0xF0 <= lead <= 0xF9:
                    want = None  # the programs read these as single bytes
                self.assertEqual(got, want or 0, f"{lead:02X}{trail:02X}")

    def test_every_single_byte_decodes_as_the_codec_but_those_the_programs_read_apart(self):
        singles = self.t["FROM_BYTE"]
        for b in range(0x80, 0x100):
            want = python_decode(bytes([b])) if 0xA1 <= b <= 0xDF else None  # 0x80 leads, 0xFF ends runsift
            self.assertEqual(singles[b - 0x80], want or 0, f"{b:02X}")

    def test_every_code_point_encodes_as_the_codec_with_the_stated_changes(self):
        codes = self.t["FROM_UNICODE"]
        for point in range(0x80, 0x10000):
            if 0xD800 <= point < 0xE000:
                continue
            try:
                code = chr(point).encode("cp932")
                want = code[0] if len(code) == 1 else code[0] << 8 | code[1]
            except UnicodeEncodeError:
                want = 0
            if 0xE000 <= point <= 0xE757 or point in (0x80, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3):
                want = 0
            if point == 0x2014:
                want = 0x815C
            self.assertEqual(codes[point], want, f"U+{point:04X}")
            if want > 0xFF:
                self.assertTrue(0x80 <= want >> 8 <= 0x9F or 0xE0 <= want >> 8 <= 0xEF, f"U+{point:04X}: a lead byte")

    def test_where_iconv_differs(self):
        if subprocess.run(["iconv", "-l"], capture_output=True).returncode != 0:
            self.skipTest("iconv is not installed")
        pairs, codes = self.t["FROM_PAIR"], self.t["FROM_UNICODE"]
        # iconv one run for every code, each between line ends, so that a
        # refused code does not stop the rest: decode pair by pair
        decoded, encoded = [], []
        units = [bytes([lead, trail]) for lead in range(0x81, 0xFD) for trail in range(0x40, 0xFD)
                 if pairs[(lead - 0x81) * 189 + trail - 0x40]]
        for unit, out in zip(units, iconv_each(units, "CP932", "UTF-16BE")):
            ours = pairs[(unit[0] - 0x81) * 189 + unit[1] - 0x40]
            theirs = int.from_bytes(out, "big") if out is not None and len(out) == 2 else None
            if theirs != ours:
                decoded.append(f"{unit.hex()}: the suite U+{ours:04X}, iconv " +
                               (f"U+{theirs:04X}" if theirs is not None else "none"))
        points = [p for p in range(0x80, 0x10000) if codes[p] > 0xFF]
        for point, out in zip(points, iconv_each([chr(p).encode("utf-16-be") for p in points], "UTF-16BE", "CP932")):
            ours = codes[point]
            theirs = int.from_bytes(out, "big") if out is not None and len(out) == 2 else None
            if theirs != ours:
                encoded.append(f"U+{point:04X}: the suite {ours:04X}, iconv " +
                               (f"{theirs:04X}" if theirs is not None else "none"))
        self.assertEqual(decoded, [], "iconv decodes these otherwise")
        # iconv takes the IBM codes FA-FC, which the programs read as
        # single bytes, where the suite takes the NEC-selected ED/EE ones
        print(f"\niconv's CP932 encodes {len(encoded)} code points otherwise, each to an IBM code FA-FC where the "
              "suite follows Python's cp932 codec to the NEC-selected ED-EE one, which the programs read as a pair; "
              "the first:", *encoded[:5], sep="\n  ")
        for line in encoded:
            ours, theirs = line.split(": the suite ")[1].split(", iconv ")
            self.assertTrue(ours[:2] in ("ED", "EE") and theirs[:2] in ("FA", "FB", "FC"), line)


def iconv_each(units, source, target):
    """Each unit converted on its own by one iconv run: the units go each
    behind a code of its own that iconv takes (a line end), so that the
    output splits where they do; None for a unit that iconv cannot convert
    (iconv -c leaves it out)."""
    if source == "CP932":
        joined = b"\n".join(units) + b"\n"
    else:
        joined = b"".join(u + "\n".encode("utf-16-be") for u in units)
    out = subprocess.run(["iconv", "-c", "-f", source, "-t", target], input=joined, capture_output=True).stdout
    if target == "UTF-16BE":
        parts = out.split(b"\x00\n")
        # a split in the middle of a code unit cannot happen: every unit is two bytes
        return [p if p else None for p in parts[:-1]]
    parts = out.split(b"\n")
    return [p if p else None for p in parts[:-1]]


def main():
    global SOURCE
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)


if __name__ == "__main__":
    main()
