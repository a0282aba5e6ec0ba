"""morphcut end to end: its output against chattora's own appends and
against the splitter applied to each whole line."""
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import common
from common import fold, fold_file, posix_only, run, run_with_faults, sjis, traced_writes
from morphemes import stored_bytes

CHATTORA = None
READ_ERROR = sjis("エラー　標準入力を読み込めません\n")
WRITE_ERROR = sjis("エラー　標準出力に書き込めません\n")
LOCK_ERROR = sjis("エラー　標準出力をロックできません\n")
LIMIT_WARNING = sjis("警告　形態素数を10000個に制限します\n")
# what morphcut says of a corpus file that holds more words than chattora reads
LIMIT_WORDS = sjis("警告　出力先のファイルは10001語を超えました。chattoraが読むのは最初の10001語だけです\n")
CHATTORA_WRITE_ERROR = sjis("エラー　ファイルmorph.txtに書き込めません\n")
SEED_LINES = sjis("人工無能\nを\n人工人格\nに\n昇華\nさせよう\n．\n")
PERSONA = sjis("ぽにの：")
SEED = sjis("人工無能を人工人格に昇華させよう．")


def expected(data):
    """Each line cut whole by chattora's rules, and closed with a line end."""
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    return b"".join(stored_bytes(line) for line in lines)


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


def lines(*morphemes):
    """Written-out morpheme lines, each with its line end."""
    return b"".join(sjis(m) + b"\n" if isinstance(m, str) else m + b"\n" for m in morphemes)


# One repetition of a text of every kind of boundary, and its morphemes.
UNIT = sjis("漢字カナ、ひらがなコーヒー。")
UNIT_LINES = lines("漢字", "カナ", "、", "ひらがな", "コ", "ー", "ヒ", "ー", "。")


class Lines(unittest.TestCase):
    # (case, input, the morphemes written out by the splitter's rules): a
    # line end before each change of class and before and after each mark,
    # none before a line's first morpheme, single bytes dropped, and every
    # line that gave something closed with a line end
    CASES = [
        ("the seed sentence", sjis("人工無能を人工人格に昇華させよう．\n"),
         lines("人工無能", "を", "人工人格", "に", "昇華", "させよう", "．")),
        ("a line left open is closed", sjis("漢字カナ\n人工\n"), lines("漢字", "カナ", "人工")),
        ("a last line without its line end", sjis("漢字カナ"), lines("漢字", "カナ")),
        ("ASCII only gives nothing", b"plain text\n\n   \n", b""),
        ("a mark first, and two marks", sjis("、です\n．。\n"), lines("", "、", "です", "", "．", "", "。")),
        ("CR LF lines", sjis("漢字\r\nカナ。\r\n"), lines("漢字", "カナ", "。")),
        ("a long line", UNIT * 150 + b"\n", UNIT_LINES * 150),
        ("a long line of one run", sjis("漢") * 700 + b"\n" + sjis("カ") * 300 + sjis("。") + b"\n",
         lines("漢" * 700, "カ" * 300, "。")),
        ("a long line with single bytes between", (b"a" + sjis("漢字")) * 400 + b"\n", lines("漢字" * 400)),
        # a lone lead byte at a line's end, or the input's, pairs with a zero
        ("a lone lead byte at a line's end", sjis("漢字") + b"\x8A\n" + sjis("カナ") + b"\x83",
         lines(sjis("漢字") + b"\x8A\x00", "カナ", b"\x83\x00")),
        # 0x80 takes 漢's first byte, whose second is dropped; 0xFA is no lead
        ("stray and unknown lead bytes", b"\x80" + sjis("漢字") + b"\xFA\x9F\x41" + sjis("字") + b"\n",
         lines(b"\x80\x8A", sjis("字") + b"\x9F\x41" + sjis("字"))),
        ("zero bytes", sjis("漢") + b"\x00" + sjis("字") + b"\x00\n", lines("漢字")),
    ]

    def test_each_line_cut_by_the_splitter(self):
        for name, data, morphemes in self.CASES:
            with self.subTest(name):
                result = run([], data)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, morphemes)

    def test_random_lines_cut_together_as_each_alone(self):
        # each input line is a text of its own, whatever comes before it
        rng = random.Random(11)
        pieces = [sjis(c) for c in "漢字カナーひら、。，．ｶ"] + [b"a", b" ", b"\x80", b"\x83", b"\x9f", b"\xe0", b"\xfa", b"\x00"]
        lines_in = []
        for _ in range(300):
            length = rng.choice([0, 3, 30, 300, 2000])
            lines_in.append(b"".join(rng.choice(pieces) for _ in range(length)))
        # in groups of whole lines: a few runs, each of many lines
        groups = [lines_in[k:k + 50] for k in range(0, len(lines_in), 50)]
        apart = b"".join(run([], b"\n".join(group) + b"\n").stdout for group in groups)
        self.assertEqual(run([], b"\n".join(lines_in)).stdout, apart)


def utf8_error(line, path=None):
    """The refusal of a line of UTF-8, named by its file (standard input
    when there is none) and its line there."""
    where = sjis("ファイル") + path.encode() + sjis("の") if path else sjis("標準入力の")
    return (sjis("エラー　") + where + sjis(f"{line}行目はUTF-8のテキストです。--utf8 で切れます") +
            sjis("（Shift-JISのままなら --sjis で切れます）\n"))


class Utf8Text(common.InTempFolder):
    """--utf8 reads UTF-8 and writes the corpus in Shift-JIS: the morphemes
    of the same text in Shift-JIS; a line that is no UTF-8 is refused as a
    line of UTF-8 is without it."""

    TEXT = "人工無能を人工人格に昇華させよう．\n漢字カナ、ひらがなコーヒー。\nabc\n\n東京タワーです\n"

    def test_the_corpus_of_the_same_text_in_shift_jis(self):
        text = self.TEXT * 30001 + "最後の行"  # past many reads, which cut characters
        path = self.file("story.txt", text.encode("utf-8"))
        for args, stdin in ((["--utf8", path], b""), (["--utf8"], text.encode("utf-8")),
                            (["--sjis", "--utf8", path], b""), ([path], b"")):
            with self.subTest(args=args[:-1] if stdin == b"" else args):
                env = dict(os.environ, SUITE_TEXT="utf-8") if args == [path] else None
                result = run(args, stdin, env=env)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, expected(text.encode("cp932")))

    def test_a_line_that_is_no_utf8_is_refused_after_the_lines_before_it(self):
        good = "漢字カナ。\n".encode("utf-8")
        a = self.file("a.txt", good * 2 + "人工".encode("utf-8") + b"\xff" + "人格\n".encode("utf-8") + good)
        b = self.file("b.txt", good + "京都".encode("utf-8") + b"\xe6\xbc")  # cut short at its end
        refused = "エラー　{}の{}行目はUTF-8のテキストではありません（--utf8で読んでいます）\n"
        for name, args, stdin, written, where, line in [
            ("in a file", [a], b"", 2, "ファイル" + a, 3),
            ("in standard input", [], good + b"\xc0\xaf\n" + good, 1, "標準入力", 2),
            ("cut short at a file's end", [b], b"", 1, "ファイル" + b, 2),
            ("a surrogate", [], b"\xed\xa0\x80\n", 0, "標準入力", 1),
        ]:
            with self.subTest(name):
                result = run(["--utf8", *args], stdin)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, expected(sjis("漢字カナ。\n") * written), sjis(refused.format(where, line))))

    def test_what_has_no_form_is_written_as_a_mark_and_told_once(self):
        data = b"\xef\xbb\xbf" + "漢字\nコーヒー😀牛乳é\n".encode("utf-8")
        result = run(["--utf8"], data)
        self.assertEqual((result.returncode, result.stdout), (0, expected(sjis("漢字\nコーヒー〓牛乳〓\n"))))
        self.assertEqual(result.stderr, sjis("警告　Shift-JISにない文字2個を〓にしました。最初は標準入力の2行目の13バイト目です\n"))

    @posix_only
    def test_text_typed_at_a_terminal_of_a_utf8_locale_is_read_as_utf8(self):
        import pty
        for locale, typed_as_utf8 in (("C.UTF-8", True), ("ja_JP.UTF-8", True), ("C", False)):
            with self.subTest(locale=locale):
                env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE", "LANG", "SUITE_TEXT")}
                env["LC_ALL"] = locale
                master, slave = pty.openpty()
                try:
                    proc = subprocess.Popen([common.PROGRAM], stdin=slave, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, env=env)
                    os.close(slave)
                    os.write(master, "漢字カナ。\n".encode("utf-8") + b"\x04")  # Ctrl-D at a line's start ends it
                    out, err = proc.communicate(timeout=60)
                finally:
                    os.close(master)
                if typed_as_utf8:
                    self.assertEqual((proc.returncode, out, err), (0, expected(sjis("漢字カナ。\n")), b""))
                else:  # typed in UTF-8 at a terminal that says it is not: refused as ever
                    self.assertEqual((proc.returncode, out, err), (1, b"", utf8_error(1)))

    def test_sjis_after_utf8_reads_shift_jis_again(self):
        utf8 = "人工知能です。\n".encode("utf-8")
        result = run(["--utf8", "--sjis"], utf8)
        self.assertEqual((result.returncode, result.stdout), (0, expected(utf8)))  # --sjis: taken as it is
        result = run(["--utf8"], sjis("漢字カナ\n"))
        self.assertEqual(result.returncode, 1)  # Shift-JIS is no UTF-8


class WrongEncoding(unittest.TestCase):
    """Text that was never converted from UTF-8 never goes into the corpus:
    the lines before it are written, then a message names the line, and
    the status is 1."""

    SJIS_LINE = sjis("漢字カナ、ひらがな。\n")
    SJIS_MORPHEMES = lines("漢字", "カナ", "、", "ひらがな", "。")

    def test_a_line_in_utf8_ends_the_output_before_it(self):
        utf8 = "人工知能です。\n".encode("utf-8")
        cases = [
            ("the first line", utf8 + self.SJIS_LINE, b"", 1),
            ("after Shift-JIS lines", self.SJIS_LINE * 3 + utf8 + self.SJIS_LINE, self.SJIS_MORPHEMES * 3, 4),
            ("after ASCII and plain lines", b"abc\n\n" + utf8, b"", 3),
            ("far into the input, past many reads", self.SJIS_LINE * 20000 + utf8, self.SJIS_MORPHEMES * 20000, 20001),
            ("a last line without its line end", self.SJIS_LINE + utf8[:-1], self.SJIS_MORPHEMES, 2),
            ("a line too long to hold, judged on its start", self.SJIS_LINE + utf8[:-1] * 10000 + b"\n",
             self.SJIS_MORPHEMES, 2),
        ]
        for name, data, output, line in cases:
            with self.subTest(name):
                result = run([], data)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, output, utf8_error(line)))

    def test_shift_jis_that_is_valid_utf8_goes_through(self):
        # half-width katakana, a kanji pair whose bytes happen to be UTF-8,
        # and a level-2 kanji before a mark, before a katakana, before a
        # full-width digit (the bytes of ぁB, あW, あ4)
        data = (sjis("ﾊｲ、ｲｲｴ\n") + b"\xE0\xA0\x89\x40\n" + sjis("縺。\n縺８\n縺Ｗ\n") + self.SJIS_LINE)
        result = run([], data)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, lines("", "、", b"\xE0\xA0\x89\x40", "縺", "。", "縺", "８", "縺", "Ｗ") + self.SJIS_MORPHEMES)

    def test_the_line_is_named_by_its_file_and_its_line_there(self):
        with tempfile.TemporaryDirectory() as tmp:
            a = os.path.join(tmp, "a")
            b = os.path.join(tmp, "b")
            with open(a, "wb") as f:
                f.write(self.SJIS_LINE * 2)
            with open(b, "wb") as f:
                f.write(self.SJIS_LINE + "カナ\n".encode("utf-8"))
            result = run([a, b])
            self.assertEqual((result.returncode, result.stdout, result.stderr),
                             (1, self.SJIS_MORPHEMES * 3, utf8_error(2, b)))
            # a line that begins in one file and ends in the next is the next one's first
            with open(a, "wb") as f:
                f.write(self.SJIS_LINE + "カナ".encode("utf-8"))
            with open(b, "wb") as f:
                f.write("です\n".encode("utf-8"))
            result = run([a, b])
            self.assertEqual((result.returncode, result.stdout, result.stderr),
                             (1, self.SJIS_MORPHEMES, utf8_error(1, b)))

    def test_sjis_says_that_every_line_is_shift_jis(self):
        # 縺。 is E3 81 81 42, valid UTF-8 for ぁB, and twice in a line it is
        # taken for UTF-8; --sjis cuts it, in a file in pieces on threads too
        looks_utf8 = sjis("縺。縺。") + b"\n"
        self.assertEqual(run([], looks_utf8).returncode, 1)
        result = run(["--sjis"], looks_utf8)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, lines("縺", "。", "縺", "。"), b""))
        text = self.SJIS_LINE * 100000 + "人工知能です。\n".encode("utf-8") + self.SJIS_LINE
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "in")
            with open(path, "wb") as f:
                f.write(text)
            for threads in ("1", "4"):
                with self.subTest(threads=threads):
                    result = run(["--sjis", "--", path], env=dict(os.environ, SUITE_THREADS=threads))
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertEqual(result.stdout, expected(text))


class Files(unittest.TestCase):
    def test_files_and_standard_input_in_order_as_one_input(self):
        with tempfile.TemporaryDirectory() as tmp:
            a = os.path.join(tmp, "a")
            with open(a, "wb") as f:
                f.write(sjis("漢字カナ\n人工"))  # its last line goes on in the next input
            missing = os.path.join(tmp, "missing")
            result = run([a, "-", missing, a], sjis("知能です。\n"))
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr, sjis("エラー　ファイル") + missing.encode() + sjis("をオープンできません\n"))
            self.assertEqual(result.stdout, expected(sjis("漢字カナ\n人工知能です。\n漢字カナ\n人工")))


    @posix_only
    def test_an_input_that_is_the_output_is_skipped(self):
        with tempfile.TemporaryDirectory() as tmp:
            common.check_an_input_that_is_the_output(self, tmp, expected, told_after=LIMIT_WORDS)

    @posix_only
    def test_a_read_error_in_the_pieces(self):
        common.check_a_read_error_in_the_pieces(self, expected,
                                                   ["pread64:error=EIO:when=2+", "pread64:error=EIO:when=3+",
                                                    "read:error=EIO:when=1+"], times=4)

    @posix_only
    def test_a_file_given_up_at_a_read_error_leaves_its_whole_lines(self):
        # A read of A fails, at each of its reads in turn, on one thread
        # (read) and on four (pread): A's whole lines, then B's as B alone
        # gives them, and A's message; nothing of the line that the error
        # tore, whose last byte read is a lead byte that B's first byte
        # would pair with.
        common.needs_threads(self)
        with tempfile.TemporaryDirectory() as tmp:
            a, b = os.path.join(tmp, "a"), os.path.join(tmp, "b")
            text = sjis("漢字カナ、ひらがな。東京タワーです\n") * 30000 + sjis("漢字") + b"\x8A"  # 1 MB
            with open(a, "wb") as f:
                f.write(text)
            with open(b, "wb") as f:
                f.write(sjis("カナ漢字\n"))
            whole = expected(text)
            ends, at = {0}, 0
            for line in text.split(b"\n")[:-1]:
                at += len(stored_bytes(line))
                ends.add(at)
            message = sjis("エラー　ファイル") + a.encode() + sjis("を読み込めません\n")
            for threads, call in (("1", "read"), ("4", "pread64")):
                for n in range(1, 19):
                    for files in ([a], [a, b]):
                        with self.subTest(threads=threads, read=n, files=len(files)):
                            result = run_with_faults(files, [f"{call}:error=EIO:when={n}"], a,
                                                     env=dict(os.environ, SUITE_THREADS=threads))
                            if result is None:
                                self.skipTest("strace is not installed")
                            tail = sjis("カナ\n漢字\n") if len(files) == 2 else b""
                            if result.returncode == 0:  # this read was past the file's end, or only looked at it
                                self.assertEqual(result.stdout, expected(text + sjis("カナ漢字\n") * (len(files) - 1)))
                                continue
                            self.assertEqual((result.returncode, result.stderr), (1, message))
                            self.assertTrue(result.stdout.endswith(tail))
                            of_a = result.stdout[:len(result.stdout) - len(tail)]
                            if threads == "1":  # each read takes a whole block
                                read = text[:(n - 1) * common.FACTS["read_block"]]
                                self.assertEqual(of_a, expected(read[:read.rfind(b"\n") + 1]))
                            else:
                                self.assertIn(len(of_a), ends)  # the lines of the pieces before the failed one
                                self.assertEqual(of_a, whole[:len(of_a)])

    @posix_only
    def test_a_long_line_given_up_keeps_what_went_out_of_it(self):
        # A line that leaves in parts: given up before any part went out,
        # nothing of it stays; after, what was cut of it stays, closed with
        # a line end, and its lead byte that waits for its second is dropped.
        with tempfile.TemporaryDirectory() as tmp:
            a = os.path.join(tmp, "a")
            text = sjis("東京\n") + sjis("漢") * 100000 + b"\n"  # two reads: a part has gone out
            with open(a, "wb") as f:
                f.write(text)
            message = sjis("エラー　ファイル") + a.encode() + sjis("を読み込めません\n")
            for n, out in ((2, lines("東京")), (3, lines("東京") + text[5:2 * common.FACTS["read_block"] - 1] + b"\n")):
                with self.subTest(read=n):
                    result = run_with_faults([a], [f"read:error=EIO:when={n}"], a,
                                             env=dict(os.environ, SUITE_THREADS="1"))
                    if result is None:
                        self.skipTest("strace is not installed")
                    self.assertEqual((result.returncode, result.stdout, result.stderr), (1, out, message))

    @posix_only
    def test_a_file_that_changes_under_the_pieces(self):
        common.check_a_file_that_changes_under_the_pieces(self, expected)

    @posix_only
    def test_little_memory_means_fewer_threads(self):
        common.check_little_memory(self, expected)

    @posix_only
    def test_a_file_of_the_same_inode_number_on_another_file_system_is_read(self):
        common.check_a_file_of_another_file_system(self, expected)


PIECE = common.FACTS["morphcut_piece"]  # the pieces of a regular file
LONG_LINE = 40000  # bytes: a line that one thread goes through, whatever the host's line ends


class Pieces(common.InTempFolder):
    """A regular file is cut in pieces on several threads, byte for byte as
    one thread cuts it: the lines of UTF-8 and the long lines that one thread
    judges in parts are judged as it judges them, wherever they fall, and
    the file is left where one thread leaves it."""

    # three and a half pieces of lines of every kind
    LINE = sjis("漢字カナー、ひらがなコーヒー牛乳 東京。ｶﾀｶﾅ") + b"\x80\x8A\n" + sjis("人工無能を人工人格に昇華させよう．\n")
    TEXT = LINE * (PIECE * 7 // 2 // 64)

    def assert_run(self, result, status, stdout, stderr):
        """Whole outputs compared, with a short message where they differ
        (a diff of megabytes takes the test runner minutes)."""
        self.assertEqual((result.returncode, result.stderr), (status, stderr))
        if result.stdout != stdout:
            at = next((k for k, (x, y) in enumerate(zip(result.stdout, stdout)) if x != y),
                      min(len(result.stdout), len(stdout)))
            self.fail(f"the output differs from byte {at} on: {len(result.stdout)} bytes, not {len(stdout)}")

    def run_with(self, threads, args=(), stdin=None):
        env = dict(os.environ, SUITE_THREADS=str(threads))
        if stdin is None:
            return run(list(args), env=env)
        result = subprocess.run([common.PROGRAM, *args], stdin=stdin, capture_output=True, timeout=60, env=env)
        result.stdout, result.stderr = fold(result.stdout), fold(result.stderr)
        return result

    def assert_cut_in_reads_at_most(self, data, most):
        """The file of these bytes cut on four threads, as one thread cuts
        it, in at most `most` reads at an offset."""
        path = self.file("in", data)
        traced = common.traced_calls([path], "pread64", path, env=dict(os.environ, SUITE_THREADS="4"))
        if traced is None:
            self.skipTest("strace is not installed")
        result, reads = traced
        self.assert_run(result, 0, expected(data), b"")
        self.assertLessEqual(reads, most)

    def test_a_large_file_gives_what_one_thread_gives(self):
        long_line = sjis("漢字かなカナ") * (LONG_LINE // 12) + b"\n"
        utf8 = "人工知能です。\n".encode("utf-8")
        at = self.TEXT.index(b"\n", 2 * PIECE) + 1  # a line start in the third piece
        lines_before = self.TEXT[:at].count(b"\n")
        start_utf8 = "人".encode("utf-8") * 40000 + sjis("漢字\n")
        # (case, input, the line that looks like UTF-8, from 1, and where the output stops; 0: none)
        cases = [
            ("lines of every kind", self.TEXT, 0, 0),
            ("no line end at its end", self.TEXT + sjis("漢字"), 0, 0),
            ("a long line in the third piece", self.TEXT[:at] + long_line + self.TEXT[at:], 0, 0),
            ("long lines to its end", self.TEXT[:at] + long_line * 12, 0, 0),
            ("a line of UTF-8 in the third piece", self.TEXT[:at] + utf8 + self.TEXT[at:], lines_before + 1, at),
            ("a line of UTF-8 after a long line", self.TEXT[:at] + long_line + utf8 + self.TEXT, lines_before + 2,
             at + len(long_line)),
            # judged, as one thread judges it, on its start, which is UTF-8
            ("a line too long to hold, UTF-8 in its start only", self.TEXT[:at] + start_utf8 + self.TEXT,
             lines_before + 1, at),
        ]
        for name, data, utf8_line, stop in cases:
            path = self.file("in", data)
            want = (1, expected(data[:stop]), utf8_error(utf8_line, path)) if utf8_line else (0, expected(data), b"")
            for threads in (1, 2, 4):
                with self.subTest(name, threads=threads):
                    self.assert_run(self.run_with(threads, [path]), *want)

    def test_files_before_and_after_and_a_start_inside_a_line(self):
        # the lines are counted across the files; a file that starts where
        # the last ended inside a line is cut on from there
        a = self.file("a", sjis("漢字の") + b"\x83")
        b = self.file("b", b"\x4A" + sjis("ナ。\n") + self.TEXT + sjis("カナ\n"))
        c = self.file("c", "カナ\n".encode("utf-8"))
        joined = sjis("漢字の") + b"\x83\x4A" + sjis("ナ。\n") + self.TEXT + sjis("カナ\n")
        for threads in (1, 4):
            with self.subTest(threads=threads):
                self.assert_run(self.run_with(threads, [a, b]), 0, expected(joined), b"")
                self.assert_run(self.run_with(threads, [a, b, c]), 1, expected(joined), utf8_error(1, c))

    @posix_only
    def test_reading_starts_at_the_offset_and_leaves_it_at_the_end(self):
        path = self.file("in", self.TEXT)
        for threads in (1, 4):
            with self.subTest(threads=threads), open(path, "rb") as f:
                f.seek(3)
                self.assert_run(self.run_with(threads, stdin=f), 0, expected(self.TEXT[3:]), b"")
                self.assertEqual(os.lseek(f.fileno(), 0, os.SEEK_CUR), len(self.TEXT))

    @posix_only
    def test_a_file_without_a_line_end_near_its_end_is_looked_at_once(self):
        # Its end is looked at for the last line end before pieces start
        # (a MiB at most, a read of 64 KiB at a time); with none there, the
        # file is for one thread, and its end is not read again at the
        # start of every line.
        self.assert_cut_in_reads_at_most(self.TEXT + sjis("漢") * (600 * 1024), 16)

    @posix_only
    def test_a_file_of_long_lines_is_not_read_ahead_at_every_line_start(self):
        # Pieces stand aside from a long line, and one thread goes through
        # it; after that it goes on alone for a stretch that doubles each
        # time. So the threads read ahead (two pieces each at most) a few
        # times in the file's 11 pieces, not at the start of each of its 75
        # lines.
        long_line = sjis("漢字かなカナ") * (LONG_LINE // 12) + b"\n"
        self.assert_cut_in_reads_at_most(long_line * 75, 60)

    @posix_only
    def test_into_a_corpus_file_as_one_thread_writes_it(self):
        path = self.file("in", self.TEXT)
        out = os.path.join(self.tmp.name, "morph.txt")
        for threads in (1, 4):
            with self.subTest(threads=threads):
                with open(out, "wb") as f:
                    f.write(sjis("漢字"))  # a last line without its line end
                with open(out, "ab") as f:
                    env = dict(os.environ, SUITE_THREADS=str(threads))
                    result = subprocess.run([common.PROGRAM, path], stdout=f, stderr=subprocess.PIPE, env=env,
                                            timeout=60)
                self.assertEqual((result.returncode, result.stderr), (0, LIMIT_WORDS))
                with open(out, "rb") as f:
                    self.assertEqual(fold_file(f.read()), sjis("漢字\n") + expected(self.TEXT))


class Failures(unittest.TestCase):

    @posix_only
    def test_pipes_that_do_not_wait_are_waited_on(self):
        text = sjis("漢字カナ、ひらがな。東京タワーです\n") * 20000
        status, out, err = common.run_not_waiting([], text)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, expected(text))

    def test_help_names_what_works_on_the_host(self):
        common.check_help_names_the_host(self)

    @posix_only
    def test_unreadable_input(self):
        result = common.run_reading_a_directory()
        self.assertEqual((result.returncode, result.stderr), (1, READ_ERROR))

    @posix_only
    def test_output_that_cannot_be_written(self):
        # much output, and a little that leaves only at the end
        for data in (sjis("漢字\n") * 100000, sjis("漢字\n")):
            with self.subTest(size=len(data)), open("/dev/full", "wb") as full:
                result = subprocess.run([common.PROGRAM], input=data, stdout=full, stderr=subprocess.PIPE)
                self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))

    @posix_only
    def test_help_and_version_to_a_full_device(self):
        common.check_options_to_a_full_device(self, WRITE_ERROR)

    @posix_only
    def test_help_and_version_read_no_input(self):
        version = f"morphcut {os.environ['SUITE_VERSION']}\nfast path: {common.fast_path()}\n".encode()
        common.check_options_read_nothing(self, "morphcut [--sjis | --utf8 | --check] [--] [FILE]...", version, sjis("漢字"))

    def test_the_fast_path_can_be_narrowed_and_never_widened(self):
        common.check_fast_path_narrows(self, "words")

    def test_suite_simd_takes_every_name_and_warns_of_others(self):
        common.check_simd_values(self)

    def test_double_dash_ends_the_options_and_others_are_refused(self):
        common.check_file_operands(self, "morphcut", stored_bytes)


TEXT = sjis("漢字カナ、ひらがなコーヒー。東京タワーです\n") * 3000  # 150 kB of output, its lines of every kind


class Check(common.InTempFolder):
    """morphcut --check names the lines of a corpus that earlier versions
    could leave spoiled, and changes nothing."""

    def test_each_spoiled_line_is_named(self):
        lines = (sjis("人工\n") + b"\x8e\n" + b"\x8a\x00\n" + "漢字".encode() + b"\r\n" + sjis("あ\r\n") +
                 sjis("辷らす\n") + b"\x8a")
        corpus = self.file("morph.txt", lines)
        other = self.file("other.txt", SEED_LINES)
        result = run(["--check", other, corpus])
        name = corpus.encode()
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertEqual(result.stderr, sjis("警告　ファイル") + name + sjis("の2行目には2バイト目のないリードバイトがあります\n") +
                         sjis("警告　ファイル") + name + sjis("の3行目にはNULバイトがあります\n") +
                         sjis("警告　ファイル") + name + sjis("の4行目はUTF-8のテキストです\n") +
                         sjis("警告　ファイル") + name + sjis("の7行目には2バイト目のないリードバイトがあります\n"))
        self.assertEqual(common.content(corpus), lines)

    def test_a_sound_corpus_passes(self):
        corpus = self.file("morph.txt", SEED_LINES * 3 + sjis("辷らす\n"))
        result = run(["--check", corpus])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))

    def test_a_missing_file_and_no_file(self):
        missing = os.path.join(self.tmp.name, "none")
        result = run(["--check", missing])
        self.assertEqual((result.returncode, result.stderr),
                         (1, sjis("エラー　ファイル") + missing.encode() + sjis("をオープンできません\n")))
        result = run(["--check"])
        self.assertEqual((result.returncode, result.stderr),
                         (1, sjis("使い方　morphcut [--sjis | --utf8 | --check] [--] [ファイル名...]\n")))


@posix_only  # on Windows, cmd makes the redirections to a corpus: test_cmd_pipes.py
class CorpusWords(common.InTempFolder):
    """Written into a corpus file that comes to hold more words than
    chattora reads, morphcut says so, once."""

    WARNING = LIMIT_WORDS

    def append(self, before, text, threads="1"):
        corpus = self.file("morph.txt", before)
        with open(corpus, "ab") as out:
            result = subprocess.run([common.PROGRAM], input=text, stdout=out, stderr=subprocess.PIPE, timeout=60,
                                    env=dict(os.environ, SUITE_THREADS=threads))
        return result

    def test_the_word_past_what_chattora_reads_is_told_once(self):
        words = sjis("漢字\n") * 10001
        for before, text, told in ((words[:-5], sjis("漢字\n"), False),  # 10001 words: chattora reads them all
                                   (words, sjis("東京\n"), True),
                                   (words[:100], sjis("東京\n") * 20000, True),
                                   (words * 2, sjis("東京\n"), True)):
            with self.subTest(before=len(before), told=told):
                result = self.append(before, text)
                self.assertEqual((result.returncode, result.stderr), (0, self.WARNING if told else b""))

    def test_long_lines_count_as_chattora_reads_them(self):
        # a line of 94 bytes is two words and an empty one
        line = sjis("漢") * 47 + b"\n"
        result = self.append(line * 3333, sjis("東京\n"))  # 9999 words, then 1 more
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        result = self.append(line * 3334, b"")
        self.assertEqual((result.returncode, result.stderr), (0, b""))  # nothing written, nothing told
        result = self.append(line * 3334, sjis("東京\n"))  # 10002 words, the last morphcut's
        self.assertEqual((result.returncode, result.stderr), (0, self.WARNING))

    def test_on_threads_too(self):
        text = sjis("漢字カナ、ひらがな。\n") * 200000
        path = self.file("in.txt", text)
        corpus = self.file("morph.txt", b"")
        with open(corpus, "ab") as out:
            result = subprocess.run([common.PROGRAM, path], stdout=out, stderr=subprocess.PIPE, timeout=60,
                                    env=dict(os.environ, SUITE_THREADS="4"))
        self.assertEqual((result.returncode, result.stderr), (0, self.WARNING))


class IntoACorpus(unittest.TestCase):
    """morphcut >> morph.txt, beside chattora: whole lines only, each write
    under the lock that chattora takes too."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.corpus = os.path.join(self.tmp.name, "morph.txt")

    def tearDown(self):
        self.tmp.cleanup()

    def write_corpus(self, data):
        with open(self.corpus, "wb") as f:
            f.write(data)

    def corpus_bytes(self):
        with open(self.corpus, "rb") as f:
            return f.read()

    def start(self, out, data=TEXT):
        """morphcut appending to the corpus open as `out`, with `data` waiting
        on its input. (A process's locks on a file go with any descriptor of
        it that the process closes: the test keeps `out` open while it holds
        a lock.)"""
        proc = self.start_open(out, data)
        proc.stdin.close()
        return proc

    @staticmethod
    def ended(proc):
        """How a morphcut started so ends, its input closed: its status and
        what it said."""
        proc.stdin.close()
        with proc.stderr:
            status = proc.wait(timeout=60)
            return status, proc.stderr.read()

    def start_open(self, out, data):
        """The same, its input still open for more."""
        proc = subprocess.Popen([common.PROGRAM], stdin=subprocess.PIPE, stdout=out, stderr=subprocess.PIPE)
        proc.stdin.write(data)
        proc.stdin.flush()
        return proc

    @posix_only
    def test_every_write_is_whole_lines(self):
        with open(self.corpus, "wb") as out:
            writes = traced_writes([], 1, stdin=TEXT, stdout=out)
        if writes is None:
            self.skipTest("strace is not installed")
        self.assertGreater(len(writes), 1)
        for write in writes:
            self.assertTrue(write.endswith(b"\n"), write[-20:])
        self.assertEqual(b"".join(writes), expected(TEXT))

    @posix_only
    def test_it_waits_for_the_lock_and_appends_once_it_is_free(self):
        self.write_corpus(SEED_LINES)
        with open(self.corpus, "ab") as out, common.corpus_lock_held(self.corpus) as held:
            proc = self.start(out)
            common.expect_waiting(self, proc, held, SEED_LINES)
        self.assertEqual(self.ended(proc), (0, LIMIT_WORDS))
        self.assertEqual(self.corpus_bytes(), SEED_LINES + expected(TEXT))

    @posix_only
    def test_a_lock_kept_by_another_program_ends_it_without_a_write(self):
        self.write_corpus(SEED_LINES)
        with open(self.corpus, "ab") as out, common.corpus_lock_held(self.corpus):
            proc = self.start(out)
            result = self.ended(proc)
        self.assertEqual(result, (1, LOCK_ERROR))
        self.assertEqual(self.corpus_bytes(), SEED_LINES)

    @posix_only
    def test_it_never_writes_while_a_failed_chattora_write_is_undone(self):
        # chattora's first text does not fit, and chattora is stopped after
        # its short write, before its undo, with the lock held: morphcut,
        # which cannot get the lock in time, must write nothing, or the undo
        # would cut its lines
        start = SEED_LINES * 10

        def set_limit():
            limit = len(start) + 5
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        def make(delay):
            self.write_corpus(start)
            return common.HeldFault([], f"write:delay_exit={delay}:when=1", self.corpus, program=CHATTORA,
                                    cwd=self.tmp.name, preexec_fn=set_limit)

        def morphcut_beside_it():
            with open(self.corpus, "ab") as out:
                return self.ended(self.start(out))

        morphcut, chattora = common.while_held(self, make, lambda: os.path.getsize(self.corpus) > len(start),
                                               "chattora's short write", morphcut_beside_it)
        self.assertEqual(morphcut, (1, LOCK_ERROR))
        self.assertEqual((chattora[0], chattora[2]), (1, CHATTORA_WRITE_ERROR))
        self.assertEqual(self.corpus_bytes(), start)

    @posix_only
    def test_it_holds_no_lock_while_it_waits_for_its_input(self):
        # A line too long to hold leaves in parts. Between two of them,
        # while morphcut waits for the rest of its input, chattora appends:
        # it gets the lock, and the parts either side of its text each stay
        # a line of their own, nothing glued and nothing lost.
        kanji = sjis("漢") * 40000  # 80000 bytes of morphemes, no line end
        self.write_corpus(SEED_LINES)
        with open(self.corpus, "ab") as out:
            proc = self.start_open(out, kanji)
            # back to waiting for input, after a write: another process can
            # see a write's bytes arrive while it goes on
            common.wait_until(lambda: common.waits_to_read(proc) and os.path.getsize(self.corpus) > len(SEED_LINES),
                              "the first part written")
            part = os.path.getsize(self.corpus) - len(SEED_LINES)
            chattora = subprocess.run([CHATTORA], cwd=self.tmp.name, capture_output=True, timeout=60)
            proc.stdin.write(b"\n")
            result = self.ended(proc)
        self.assertEqual((chattora.returncode, chattora.stderr), (0, b""))
        self.assertEqual(result, (0, b""))
        # what chattora appends to the file as it then was, run again on a copy
        with tempfile.TemporaryDirectory() as copy:
            with open(os.path.join(copy, "morph.txt"), "wb") as f:
                f.write(SEED_LINES + kanji[:part])
            again = subprocess.run([CHATTORA], cwd=copy, capture_output=True, timeout=60)
            self.assertEqual(again.stdout, chattora.stdout)
            with open(os.path.join(copy, "morph.txt"), "rb") as f:
                after_chattora = f.read()
        self.assertTrue(after_chattora.startswith(SEED_LINES + kanji[:part] + b"\n"))
        self.assertEqual(self.corpus_bytes(), after_chattora + kanji[part:] + b"\n")

    @posix_only
    def test_a_line_that_it_can_hold_comes_out_whole_beside_another_writer(self):
        # The line arrives in two parts with chattora appending between
        # them: morphcut has read the first part and waits for the second,
        # and none of chattora's text may land inside the line.
        # With whole lines of more than a write's worth before it, the lines
        # before go out while it is still open, and it is held on, however
        # long, up to 64 KiB of morphemes.
        unit = sjis("漢字カナ、ひらがなコーヒー")
        whole = sjis("漢" * 20 + "\n") * 2000  # 82 kB in 2000 words: chattora's model has room
        for before, line in ((b"", unit * 50), (whole, unit * 300), (whole, unit * 1800)):
            with self.subTest(before=len(before), line=len(expected(line + b"\n"))):
                self.write_corpus(SEED_LINES)
                with open(self.corpus, "ab") as out:
                    proc = self.start_open(out, before + line[:len(line) // 2])
                    common.wait_until(lambda: common.waits_to_read(proc) and
                                      (not before or os.path.getsize(self.corpus) > len(SEED_LINES)),
                                      "morphcut waiting for more input")
                    chattora = subprocess.run([CHATTORA], cwd=self.tmp.name, capture_output=True, timeout=60)
                    proc.stdin.write(line[len(line) // 2:] + b"\n")
                    status = self.ended(proc)
                told = LIMIT_WORDS if len(line) > len(unit) * 1000 else b""  # 14400 words and more
                self.assertEqual((chattora.returncode, chattora.stderr, status), (0, b"", (0, told)))
                # chattora's text is one stretch of whole lines among
                # morphcut's, the line after it
                corpus = self.corpus_bytes()
                mine = SEED_LINES + expected(before) + expected(line + b"\n")
                at = next(k for k in range(len(mine)) if corpus[k] != mine[k])
                theirs = len(corpus) - len(mine)
                self.assertGreater(theirs, 0)
                self.assertEqual(corpus[:at] + corpus[at + theirs:], mine)
                self.assertEqual((corpus[at - 1], corpus[at + theirs - 1]), (ord("\n"), ord("\n")))
                self.assertTrue(corpus.endswith(expected(line + b"\n")))

    @posix_only
    def test_every_write_goes_at_the_end_of_the_file(self):
        # as with `> morph.txt`: morphcut's output is not opened for
        # appending, and chattora appends while morphcut waits for its input
        part = sjis("東京タワーです。\n") * 10
        self.write_corpus(b"")
        with open(self.corpus, "wb") as out:
            proc = self.start_open(out, part)  # less than a block: morphcut holds it
            chattora = subprocess.run([CHATTORA], cwd=self.tmp.name, capture_output=True, timeout=60)
            after_chattora = self.corpus_bytes()
            proc.stdin.write(part)
            status = self.ended(proc)
            os.write(out.fileno(), b"tail\n")  # what the shell writes next, through the same output
        self.assertEqual((chattora.returncode, status), (0, (0, b"")))
        self.assertGreater(len(after_chattora), 0)
        self.assertEqual(self.corpus_bytes(), after_chattora + expected(part * 2) + b"tail\n")

    @posix_only
    def test_it_starts_on_a_line_of_its_own(self):
        for name, start in (("a line written by hand", sjis("人工")), ("a torn character", SEED_LINES + b"\x90")):
            with self.subTest(name):
                self.write_corpus(start)
                with open(self.corpus, "ab") as out:
                    result = subprocess.run([common.PROGRAM], input=sjis("漢字\n"), stdout=out,
                                            stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.corpus_bytes(), start + b"\n" + sjis("漢字\n"))

    @posix_only
    def test_a_line_in_parts_that_cannot_be_finished_is_cut_back_whole(self):
        # 200 kB of one line: its first part fits under the limit, the next
        # does not, and the whole line goes again
        self.write_corpus(SEED_LINES)

        def set_limit():
            limit = len(SEED_LINES) + 100 * 1024
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        with open(self.corpus, "ab") as out:
            result = subprocess.run([common.PROGRAM], input=sjis("漢") * 100000 + b"\n", stdout=out,
                                    stderr=subprocess.PIPE, preexec_fn=set_limit, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))
        self.assertEqual(self.corpus_bytes(), SEED_LINES)

    @posix_only
    def test_a_line_whose_next_part_cannot_start_is_cut_back_whole(self):
        # The limit, or the space, ends exactly where a part of a long line
        # ends: the next part writes nothing, and the line's first part must
        # not stay without its line end, to have the next writer's text glued
        # onto it. With a megabyte of lines before, on one thread and on
        # four, which cut the lines before in pieces.
        long_line = sjis("漢") * 50000 + b"\x81"  # 100001 bytes, every one of them kept
        before = sjis("漢字カナ、ひらがな。\n") * 40000
        path = os.path.join(self.tmp.name, "in.txt")
        for threads in ("1", "4"):
            env = dict(os.environ, SUITE_THREADS=threads)
            for data in (long_line + b"\n", before + long_line + b"\n"):
                with self.subTest(threads=threads, before=len(data) > len(long_line) + 1):
                    with open(path, "wb") as f:
                        f.write(data)
                    # where the line's first part ends, from a run that is not stopped
                    self.write_corpus(b"")
                    with open(self.corpus, "ab") as out:
                        writes = traced_writes([path], 1, stdout=out, env=env)
                    if writes is None:
                        self.skipTest("strace is not installed")
                    ends = [sum(map(len, writes[:k + 1])) for k in range(len(writes))]
                    first_part = next(k for k, w in enumerate(writes) if not w.endswith(b"\n"))
                    kept = expected(data[:len(data) - len(long_line) - 1])
                    self.assertEqual(ends[first_part - 1] if first_part else 0, len(kept))

                    def set_limit(limit=ends[first_part]):
                        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                    self.write_corpus(b"")
                    with open(self.corpus, "ab") as out:
                        result = subprocess.run([common.PROGRAM, path], stdout=out, stderr=subprocess.PIPE,
                                                preexec_fn=set_limit, timeout=60, env=env)
                    told = LIMIT_WORDS if len(kept) > 40000 else b""  # the megabyte of lines before
                    self.assertEqual((result.returncode, result.stderr), (1, told + WRITE_ERROR))
                    self.assertEqual(self.corpus_bytes(), kept)

    @posix_only
    def test_a_full_file_system_at_the_end_of_a_part(self):
        # a tmpfs of 64 KiB, which the first part of the line fills
        if os.geteuid() != 0 or shutil.which("mount") is None:
            self.skipTest("mounting a small file system needs root")
        small = os.path.join(self.tmp.name, "small")
        os.mkdir(small)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small], capture_output=True).returncode:
            self.skipTest("this system cannot mount a tmpfs here")
        try:
            corpus = os.path.join(small, "morph.txt")
            for threads in ("1", "4"):
                with self.subTest(threads=threads):
                    with open(corpus, "wb") as out:
                        result = subprocess.run([common.PROGRAM], input=sjis("漢") * 50000 + b"\x81\n", stdout=out,
                                                stderr=subprocess.PIPE, timeout=60,
                                                env=dict(os.environ, SUITE_THREADS=threads))
                    self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))
                    self.assertEqual(os.path.getsize(corpus), 0)
        finally:
            subprocess.run(["umount", small], check=True)

    @posix_only
    def test_a_file_size_limit_stops_it_on_a_line_end(self):
        limit = 100000  # inside the output, which leaves in blocks of some 64 kB

        def set_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        with open(self.corpus, "wb") as out:
            result = subprocess.run([common.PROGRAM], input=TEXT, stdout=out, stderr=subprocess.PIPE,
                                    preexec_fn=set_limit, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (1, LIMIT_WORDS + WRITE_ERROR))  # 13000 words before
        written = self.corpus_bytes()
        self.assertTrue(0 < len(written) < limit)
        self.assertTrue(expected(TEXT).startswith(written))
        self.assertTrue(written.endswith(b"\n"))

    @posix_only
    def test_a_signal_in_mid_write_ends_it_on_a_line_end(self):
        # Ctrl-C, SIGTERM or SIGHUP while morphcut appends a large text
        # from a file, on one thread and on four: the signal ends it (or it
        # was done), what it appended is whole lines after another writer's,
        # and chattora then reads the corpus and appends to it. A write
        # stopped by a signal is cut short where a page of the file begins,
        # so an unheld stop falls in mid-write again and again, at random
        # moments of the run.
        text = sjis("漢字カナ、ひらがな。東京タワーです\n") * 1000000  # 35 MB
        path = os.path.join(self.tmp.name, "in.txt")
        with open(path, "wb") as f:
            f.write(text)
        whole = expected(text)
        rng = random.Random(36)
        for threads in ("1", "4"):
            env = dict(os.environ, SUITE_THREADS=threads)
            started = time.monotonic()
            subprocess.run([common.PROGRAM, path], stdout=subprocess.DEVNULL, env=env, check=True, timeout=60)
            run_time = time.monotonic() - started
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                for attempt in range(12):
                    with self.subTest(threads=threads, signal=sig.name, attempt=attempt):
                        self.write_corpus(SEED_LINES)
                        with open(self.corpus, "ab") as out:
                            proc = subprocess.Popen([common.PROGRAM, path], stdout=out, env=env)
                            time.sleep(rng.uniform(0, run_time))
                            proc.send_signal(sig)
                            self.assertIn(proc.wait(timeout=60), (-sig, 0))
                        appended = self.corpus_bytes()[len(SEED_LINES):]
                        self.assertTrue(self.corpus_bytes().startswith(SEED_LINES))
                        self.assertTrue(appended == b"" or appended.endswith(b"\n"), appended[-20:])
                        self.assertEqual(appended, whole[:len(appended)])
                        before = self.corpus_bytes()
                        chattora = subprocess.run([CHATTORA], cwd=self.tmp.name, capture_output=True, timeout=60)
                        self.assertEqual(chattora.returncode, 0)
                        self.assertIn(chattora.stderr, (b"", LIMIT_WARNING))
                        self.assertTrue(self.corpus_bytes().startswith(before))

    @posix_only
    def test_a_signal_between_the_parts_of_a_long_line_takes_the_line_back(self):
        # A line too long to hold leaves in parts; stopped while it waits for
        # the rest of the line, morphcut takes back what it wrote of it, and
        # the corpus ends on the line end before, as another writer left it.
        kanji = sjis("漢") * 80000  # 160000 bytes of morphemes, no line end: two reads fill two parts
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.write_corpus(SEED_LINES)
                with open(self.corpus, "ab") as out:
                    proc = self.start_open(out, sjis("東京\n") + kanji)
                    common.wait_until(lambda: common.waits_to_read(proc) and
                                      os.path.getsize(self.corpus) > len(SEED_LINES) + 10, "the first part written")
                    proc.send_signal(sig)
                    self.assertEqual(proc.wait(timeout=60), -sig)
                    proc.stdin.close()
                    proc.stderr.close()
                self.assertEqual(self.corpus_bytes(), SEED_LINES + lines("東京"))

    @posix_only
    def test_a_kill_can_tear_only_a_line_that_crosses_a_page(self):
        # Nothing holds off SIGKILL, which stops a write where a page of the
        # file begins (4096 bytes): every write ends at a line end, and goes
        # into the next page only inside its first line. After a stop, the
        # file ends at a line end or inside a line that crosses a page.
        text = sjis("漢字カナ、ひらがな。東京タワーです\n") * 20000 + sjis("漢") * 3000 + b"\n" + TEXT
        for threads in ("1", "4"):
            with self.subTest(threads=threads):
                self.write_corpus(sjis("漢字\n"))
                with open(self.corpus, "ab") as out:
                    writes = traced_writes([], 1, stdin=text, stdout=out, env=dict(os.environ, SUITE_THREADS=threads))
                if writes is None:
                    self.skipTest("strace is not installed")
                at = len(sjis("漢字\n"))
                for write in writes:
                    self.assertTrue(write.endswith(b"\n"), (at, write[-20:]))
                    first_line = write.index(b"\n") + 1
                    last_page_start = (at + len(write) - 1) // 4096 * 4096
                    if last_page_start > at:  # it crosses into a page: inside its first line only
                        self.assertLessEqual(last_page_start, at + first_line, at)
                    at += len(write)
                self.assertEqual(self.corpus_bytes(), sjis("漢字\n") + expected(text))

    @posix_only
    def test_a_short_write_after_the_line_end_put_first_leaves_the_file_as_it_was(self):
        # the file's last line has no line end: one goes first, and the
        # write that falls short is undone with it
        for limit, before, text, left in ((8, b"abc", sjis("漢字漢字漢字\n"), b"abc"),
                                          # all but the last byte: as many as the caller's bytes
                                          (16, b"abc", sjis("漢字漢字漢字\n"), b"abc"),
                                          # a long line's next part fails: back to the line's start,
                                          # after the line end put first and the whole line before it
                                          (100000, b"abc", sjis("漢字\n") + sjis("漢") * 150000 + b"\n",
                                           b"abc\n" + sjis("漢字\n"))):
            with self.subTest(limit=limit):
                self.write_corpus(before)

                def set_limit(limit=limit):
                    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                with open(self.corpus, "ab") as out:
                    result = subprocess.run([common.PROGRAM], input=text, stdout=out, stderr=subprocess.PIPE,
                                            preexec_fn=set_limit, timeout=60, env=dict(os.environ, SUITE_THREADS="1"))
                self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))
                self.assertEqual(self.corpus_bytes(), left)

    @posix_only
    def test_a_failing_close_is_a_failed_write(self):
        self.write_corpus(b"")
        with open(self.corpus, "ab") as out:
            result = run_with_faults([], ["close:error=EIO"], self.corpus, input=sjis("漢字\n"), stdout=out)
        if result is None:
            self.skipTest("strace is not installed")
        self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))


if __name__ == "__main__":
    CHATTORA = os.path.abspath(sys.argv.pop(2))
    common.main()
