"""morphcut end to end: its output against chattora's own appends and
against the splitter applied to each whole line."""
import os
import random
import subprocess
import sys
import tempfile
import unittest

import common
from common import fold, fold_file, posix_only, run, sjis
from morphemes import append_bytes

CHATTORA = None
READ_ERROR = sjis("エラー　標準入力を読み込めません\n")
WRITE_ERROR = sjis("エラー　標準出力に書き込めません\n")
HELP = sjis("使い方　morphcut < テキスト >> morph.txt\n"
            "シフトJISのテキストを1行ずつchattoraの形態素に切り、morph.txtの形式で標準出力に書きます。\n")
PERSONA = sjis("ぽにの：")
SEED = sjis("人工無能を人工人格に昇華させよう．")


def expected(data):
    """Each line cut whole by chattora's rules, and closed with a line end."""
    out = []
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    for line in lines:
        cut = append_bytes(line)
        if cut and not cut.endswith(b"\n"):
            cut += b"\n"
        out.append(cut)
    return b"".join(out)


class AsChattoraStoresIt(unittest.TestCase):
    def test_what_chattora_said_cuts_into_what_it_stored(self):
        with tempfile.TemporaryDirectory() as tmp:
            said = []
            for _ in range(3):
                result = subprocess.run([CHATTORA], cwd=tmp, capture_output=True, check=True)
                said += [SEED] + [line[len(PERSONA):] for line in fold(result.stdout).split(b"\n")[:19]]
            with open(os.path.join(tmp, "morph.txt"), "rb") as f:
                stored = fold_file(f.read())
        result = run([], b"\n".join(said) + b"\n")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, stored)


class Lines(unittest.TestCase):
    LONG = sjis("漢字カナ、ひらがなコーヒー。") * 150  # pieces end inside runs and at every kind of boundary

    CASES = [
        ("the seed sentence", sjis("人工無能を人工人格に昇華させよう．\n")),
        ("a line left open is closed", sjis("漢字カナ\n人工\n")),
        ("a last line without its line end", sjis("漢字カナ")),
        ("ASCII only gives nothing", b"plain text\n\n   \n"),
        ("a mark first", sjis("、です\n．。\n")),
        ("CR LF lines", sjis("漢字\r\nカナ。\r\n")),
        ("a long line", LONG + b"\n"),
        ("a long line of one run", sjis("漢") * 700 + b"\n" + sjis("カ") * 300 + sjis("。") + b"\n"),
        ("a long line with single bytes between", (b"a" + sjis("漢字")) * 400 + b"\n"),
        ("a lone lead byte at a line's end", sjis("漢字") + b"\x8A\n" + sjis("カナ") + b"\x83"),
        ("stray and unknown lead bytes", b"\x80" + sjis("漢字") + b"\xFA\x9F\x41" + sjis("字") + b"\n"),
        ("zero bytes", sjis("漢") + b"\x00" + sjis("字") + b"\x00\n"),
    ]

    def test_each_line_as_the_splitter_cuts_it_whole(self):
        for name, data in self.CASES:
            with self.subTest(name):
                result = run([], data)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, expected(data))

    def test_random_lines(self):
        rng = random.Random(11)
        pieces = [sjis(c) for c in "漢字カナーひら、。，．ｶ"] + [b"a", b" ", b"\x80", b"\x83", b"\x9f", b"\xe0", b"\xfa", b"\x00"]
        lines = []
        for _ in range(300):
            length = rng.choice([0, 3, 30, 300, 2000])
            lines.append(b"".join(rng.choice(pieces) for _ in range(length)))
        data = b"\n".join(lines)
        self.assertEqual(run([], data).stdout, expected(data))


class Failures(unittest.TestCase):
    @posix_only
    def test_unreadable_input(self):
        result = common.run_reading_a_directory()
        self.assertEqual((result.returncode, result.stderr), (1, READ_ERROR))

    @posix_only
    def test_output_that_cannot_be_written(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([common.PROGRAM], input=sjis("漢字\n") * 100000, stdout=full,
                                    stderr=subprocess.PIPE)
        self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))

    @posix_only
    def test_help_and_version_read_no_input(self):
        version = os.environ["SUITE_VERSION"]
        for option, text in (("--help", HELP), ("--version", f"morphcut {version}\n".encode())):
            with self.subTest(option):
                self.assertEqual(common.run_then_cat(option, input=sjis("漢字")), text + b"status 0\n" + sjis("漢字"))


if __name__ == "__main__":
    CHATTORA = os.path.abspath(sys.argv.pop(2))
    common.main()
