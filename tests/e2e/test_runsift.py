"""runsift end to end: whole outputs, byte for byte."""
import os
import resource
import subprocess
import tempfile
import unittest

import common
from common import posix_only, run, run_with_closed, run_with_faults, sjis, writes_to_stderr

ERROR = "エラー　"
READ_ERROR = sjis(ERROR + "標準入力を読み込めません\n")


def ends_at_ff(byte, path=None):
    """The warning that a 0xFF at `byte` (from 1) of the file, or of
    standard input, ends the input before its end."""
    where = sjis("ファイル") + path.encode() + sjis("の") if path else sjis("標準入力の")
    return sjis("警告　") + where + sjis(f"{byte}バイト目の0xFFで入力を終えます。その後は読みません\n")
WRITE_ERROR = sjis(ERROR + "標準出力に書き込めません\n")
# (input, expected output), both as text; "\n" in the output is the line end
# that runsift writes where a run gives way to another class.
EXAMPLES = [
    ("人工無能を人工人格に昇華させよう．", "人工無能\n人工人格\n昇華\n"),
    ("漢字のカナ", "漢字\nカナ"),
    ("漢字カナ", "漢字カ\nナ"),
    ("カナ漢字", "カナ漢\n字"),
    ("漢字カ", "漢字カ\n"),
    ("漢字、かな", "漢字\n"),
    ("漢字。", "漢字\n"),
    ("コーヒー牛乳", "コーヒー牛\n乳"),
    ("ーカ", "ーカ"),
    ("漢ー", "漢ー\n"),
    ("人々", "人\n"),
    ("東京 大阪", "東京大阪"),
    ("東京\n大阪\n", "東京大阪"),
    ("ｶﾀｶﾅ漢字", "漢字"),
    ("", ""),
    ("plain ASCII text\r\n", ""),
    ("ひらがな、くとうてん。！？　（）ａｂ１２", ""),
    ("αβγ漢", "漢"),  # Greek 0x83 0x9F and up is no katakana
]


class Examples(unittest.TestCase):
    def test_examples(self):
        for text, expected in EXAMPLES:
            with self.subTest(text=text):
                result = run([], sjis(text))
                self.assertEqual(result.stdout, sjis(expected))
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)

    def test_every_0x0A_goes_out_as_the_hosts_line_end(self):
        # A 0x0A that is a pair's second byte too, as text streams have
        # always written it on Windows; the output unfolded, on every host.
        line_end = b"\r\n" if common.WINDOWS else b"\n"
        result = subprocess.run([common.PROGRAM], input=b"\x88\x0a\x8a\xbf\n" + sjis("漢字、") * 30000,
                                capture_output=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, b"\x88" + line_end + b"\x8a\xbf" + sjis("漢字") + (line_end + sjis("漢字")) * 29999
                          + line_end, b""))


def utf8_of(data):
    return data.decode("cp932").encode("utf-8")


class Utf8Text(common.InTempFolder):
    """--utf8 reads and writes UTF-8, and the runs are those of the same text
    in Shift-JIS; what has no form there is read as 〓, counted and placed."""

    TEXT = "漢字カナー、ひらがなコーヒー牛乳 東京\n大阪。時々三ヶ月一ヵ所〆切髙橋と﨑ｶﾀｶﾅ①Ⅱ∵≒\n"

    def test_the_runs_of_the_same_text_in_shift_jis(self):
        # a multiple of no read's size, so that reads cut characters
        text = self.TEXT * 7001 + "a" + self.TEXT * 3
        path = self.file("text.txt", text.encode("utf-8"))
        for args in ([], ["--whole"], ["--kanji"], ["--katakana"]):
            with self.subTest(args=args):
                via_sjis = run(args, text.encode("cp932"))
                self.assertEqual((via_sjis.returncode, via_sjis.stderr), (0, b""))
                result = run(["--utf8", *args, path])
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, utf8_of(via_sjis.stdout))
                piped = run(["--utf8", *args], text.encode("utf-8"))
                self.assertEqual(piped.stdout, result.stdout)

    def test_what_has_no_form_is_read_as_a_mark_and_told_once(self):
        # each case: the UTF-8 read, the same text in Shift-JIS with 〓 for
        # what has none, and the warning's count and place
        warn = "警告　Shift-JISにない文字{}個を〓にしました。最初は{}の{}行目の{}バイト目です\n"
        a = self.file("a.txt", "漢字\n".encode("utf-8") + b"\xef\xbb\xbf" + "東京".encode("utf-8"))
        b = self.file("b.txt", b"\xef\xbb\xbf" + "大阪é".encode("utf-8"))
        c = self.file("c.txt", "京都".encode("utf-8") + b"\xe6\xbc")  # a kanji cut short
        cases = [
            ("a byte order mark is skipped at the start", [b], b"", "大阪〓", 1, "ファイル" + b, 1, 10),
            ("an invalid byte and a 0xFF do not end the input", [], "漢字".encode("utf-8") + b"\xff\x80" +
             "カナ\n東京".encode("utf-8"), "漢字〓〓カナ\n東京", 2, "標準入力", 1, 7),
            ("a character with no form ends a run", [], "漢😀字\n".encode("utf-8"), "漢〓字\n", 1, "標準入力", 1, 4),
            ("a BOM inside a file has no form", [a], b"", "漢字\n〓東京", 1, "ファイル" + a, 2, 1),
            ("a character cut short at a file's end counts once", [c, b], b"", "京都〓大阪〓", 2, "ファイル" + c, 1, 7),
            ("an overlong form and a surrogate", [], b"\xc0\xaf\xed\xa0\x80" + "漢".encode("utf-8"), "〓〓〓〓〓漢",
             5, "標準入力", 1, 1),
            ("decomposed kana compose", [], "コ\u30fc\u30d2\u30fcカ\u3099ス\n".encode("utf-8"), "コーヒーガス\n",
             0, "", 0, 0),
        ]
        for name, args, stdin, same_text, count, where, line, byte in cases:
            with self.subTest(name):
                result = run(["--utf8", *args], stdin)
                told = sjis(warn.format(count, where, line, byte)) if count else b""
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, utf8_of(reference_runs(sjis(same_text))), told))

    def test_the_later_of_the_options_or_the_setting_chooses(self):
        text = sjis("漢字のカナ")
        for args, env, utf8 in ((["--utf8", "--sjis"], {}, False), (["--sjis", "--utf8"], {}, True),
                                ([], {"SUITE_TEXT": "utf-8"}, True), (["--sjis"], {"SUITE_TEXT": "UTF8"}, False)):
            with self.subTest(args=args, env=env):
                stdin = utf8_of(text) if utf8 else text
                result = run(args, stdin, env=dict(os.environ, **env))
                expected = reference_runs(text)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, utf8_of(expected) if utf8 else expected, b""))

    @posix_only
    def test_a_terminal_of_a_utf8_locale_is_written_in_utf8(self):
        path = self.file("text.sjis", sjis("漢字のカナ\n") * 3)
        expected = run([path]).stdout  # what a pipe gets
        for locale, utf8 in (("C.UTF-8", True), ("ja_JP.UTF-8", True), ("C", False), (None, False)):
            with self.subTest(locale=locale):
                env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE", "LANG", "SUITE_TEXT")}
                if locale is not None:
                    env["LC_ALL"] = locale
                status, err, shown = common.output_at_a_terminal([common.PROGRAM, path], env)
                self.assertEqual((status, err), (0, b""))
                self.assertEqual(shown, utf8_of(expected) if utf8 else expected)


class WholeRuns(common.InTempFolder):
    """--whole, --kanji and --katakana: the man page's table, every row, and
    the plain rule on text of every kind, whole and in pieces."""

    MAN_PAGE = os.path.join(os.path.dirname(__file__), "..", "..", "runsift", "runsift.1")

    def table(self):
        """The rows of the man page's table of modes: the text and what each
        column gives, "/" standing for a line end."""
        with open(self.MAN_PAGE, encoding="utf-8") as f:
            page = f.read()
        body = page[page.index(".TS\n"):page.index(".TE\n")].splitlines()
        header = body[2].replace("\\-", "-").split("\t")
        rows = [line.split("\t") for line in body[4:]]
        return header[1:], [[cell.replace("\\&", "").replace("/", "\n") for cell in row] for row in rows]

    def test_every_row_of_the_man_pages_table(self):
        columns, rows = self.table()
        self.assertEqual(columns, ["runsift", "--whole", "--kanji", "--katakana"])
        self.assertGreaterEqual(len(rows), 15)
        for row in rows:
            for column, expected in zip(columns, row[1:]):
                with self.subTest(text=row[0], mode=column):
                    args = [] if column == "runsift" else [column]
                    result = run(args, sjis(row[0]))
                    self.assertEqual((result.returncode, result.stdout, result.stderr), (0, sjis(expected), b""))

    def test_the_plain_rule_on_text_of_every_kind(self):
        text = (sjis("漢字カナー、ひらがなコーヒー牛乳 東京\n大阪。時々三ヶ月一ヵ所〆切仝〇ｶﾀｶﾅ") + b"\x80\x8A\x83\x95") * 20000
        for args, keep in [(["--whole"], MODES["--whole"]), (["--kanji"], MODES["--kanji"]),
                           (["--katakana"], MODES["--katakana"]), (["--kanji", "--katakana"], MODES["--whole"]),
                           (["--whole", "--kanji"], MODES["--kanji"])]:
            expected = reference_whole_runs(text + sjis("漢"), keep)
            path = self.file("a", text)
            for threads in ("1", "4"):
                with self.subTest(args=args, threads=threads):
                    env = dict(os.environ, SUITE_THREADS=threads)
                    result = run(args + [path, "-"], sjis("漢"), env=env)  # a run across the two inputs
                    self.assertEqual((result.returncode, result.stdout, result.stderr), (0, expected, b""))

    def test_the_end_marker_and_a_lone_lead_byte_end_the_last_run(self):
        for data, expected in [(sjis("漢字") + b"\xFF" + sjis("カナ"), sjis("漢字\n")),
                               (sjis("漢字") + b"\x8A", sjis("漢字") + b"\x8A\xFF\n"),
                               (sjis("カナ") + b"\x8A", sjis("カナ\n") + b"\x8A\xFF\n"),
                               (b"", b"")]:
            with self.subTest(data=data):
                result = run(["--whole"], data)
                self.assertEqual((result.returncode, result.stdout), (0, expected))

    def test_options_take_no_value_and_stand_anywhere(self):
        path = self.file("a", sjis("漢字カナ"))
        self.assertEqual(run([path, "--whole"]).stdout, sjis("漢字\nカナ\n"))
        self.assertEqual(run(["--katakana", path, "--katakana"]).stdout, sjis("カナ\n"))
        result = run(["--whole=yes", path])
        self.assertEqual((result.returncode, result.stdout),
                         (1, b""))
        self.assertEqual(result.stderr, common.refused("runsift", "--whole=yes",
                                                       "使い方　runsift [--whole] [--kanji] [--katakana] [--utf8 | --sjis] [--] [ファイル名...]"))
        self.assertEqual(run(["--", "--whole"], b"").returncode, 1)  # a file named --whole, which is not there


class Files(common.InTempFolder):
    """File operands are read in order as one input, as cat joins them."""

    def content(self, path):
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as f:
            return f.read()

    def test_files_and_standard_input_in_order(self):
        # a character split between two files, a run going on into the next
        a = self.file("a", sjis("漢字の") + b"\x83")
        b = self.file("b", b"\x4A" + sjis("ナ。"))
        c = self.file("c", sjis("東京"))
        stdin = sjis("カナ")
        cases = [([a, b, c], sjis("漢字の") + b"\x83\x4A" + sjis("ナ。東京")),
                 ([c, "-", a], sjis("東京カナ漢字の") + b"\x83"),
                 (["-"], stdin), ([c, c], sjis("東京東京"))]
        for args, joined in cases:
            with self.subTest(args=[os.path.basename(x) for x in args]):
                result = run(args, stdin)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout, reference_runs(joined))

    def test_a_file_that_cannot_be_read_is_named_and_the_others_are_filtered(self):
        a = self.file("a", sjis("漢字の"))
        c = self.file("c", sjis("カナ"))
        missing = os.path.join(self.tmp.name, "no such file")
        cases = [([a, missing, c], [missing]), ([missing, "--", "-x", c], [missing, "-x"])]
        for args, names in cases:
            with self.subTest(args=[os.path.basename(x) for x in args]):
                result = run(args, b"", cwd=self.tmp.name)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, b"".join(sjis("エラー　ファイル") + n.encode() + sjis("をオープンできません\n")
                                                         for n in names))
                self.assertEqual(result.stdout, reference_runs(b"".join(self.content(x) for x in args if x != "--")))

    @posix_only
    def test_an_input_that_is_the_output_is_skipped(self):
        common.check_an_input_that_is_the_output(self, self.tmp.name, reference_runs)

    @posix_only
    def test_a_read_error_in_the_pieces(self):
        common.check_a_read_error_in_the_pieces(self, reference_runs,
                                                   ["pread64:error=EIO:when=%d+" % n for n in (2, 3, 5, 9)],
                                                   closes_runs=True)

    @posix_only
    def test_a_file_given_up_at_a_read_error_ends_there(self):
        # A read of A fails, at each of its reads in turn, on one thread
        # (read) and on four (pread): the output of A as if it ended there,
        # a lead byte that waits for its second byte dropped and an open
        # run closed with a line end, then B's output as B alone gives it,
        # and A's message. A run goes on to the end of A, whose last byte
        # is a lead byte, so that B's first byte would pair with it.
        common.needs_threads(self)
        unit = sjis("漢字カナー、ひらがなコーヒー牛乳 東京\n大阪。ｶﾀｶﾅ") + b"\x80\x8A"
        a = self.file("a", unit * 20000 + sjis("漢字") + b"\x8A")  # some 1.1 MB: six reads of one thread
        b = self.file("b", sjis("カナ漢字"))
        whole = reference_runs(self.content(a))
        cuts = given_up_cuts(self.content(a))
        message = sjis("エラー　ファイル") + a.encode() + sjis("を読み込めません\n")
        for threads, call in (("1", "read"), ("4", "pread64")):
            for n in range(1, 9):
                for files in ([a], [a, b]):
                    with self.subTest(threads=threads, read=n, files=len(files)):
                        result = run_with_faults(files, [f"{call}:error=EIO:when={n}"], a,
                                                 env=dict(os.environ, SUITE_THREADS=threads))
                        if result is None:
                            self.skipTest("strace is not installed")
                        tail = reference_runs(self.content(b)) if len(files) == 2 else b""
                        if result.returncode == 0:  # this read was past the file's end, or only looked at it
                            self.assertEqual((result.stdout, result.stderr),
                                             (reference_runs(self.content(a) + self.content(b) * (len(files) - 1)),
                                              b""))
                            continue
                        self.assertEqual((result.returncode, result.stderr), (1, message))
                        self.assertTrue(result.stdout.endswith(tail))
                        of_a = result.stdout[:len(result.stdout) - len(tail)]
                        if threads == "1":  # each read takes a whole buffer
                            self.assertEqual(of_a, given_up_runs(self.content(a)[:(n - 1) * RUN_BUFFER_SIZE]))
                        else:  # the pieces handed on before the one whose read failed
                            self.assertTrue(any(of_a == whole[:kept] + b"\n" * closed for kept, closed in cuts
                                                if kept + closed == len(of_a)), of_a[-40:])

    @posix_only
    def test_a_file_that_changes_under_the_pieces(self):
        common.check_a_file_that_changes_under_the_pieces(self, reference_runs)

    @posix_only
    def test_little_memory_means_fewer_threads(self):
        common.check_little_memory(self, reference_runs)

    @posix_only
    def test_a_file_of_the_same_inode_number_on_another_file_system_is_read(self):
        common.check_a_file_of_another_file_system(self, reference_runs)

    def test_a_directory_is_a_file_that_cannot_be_read(self):
        c = self.file("c", sjis("カナ"))
        result = run([self.tmp.name, c], b"")
        self.assertEqual((result.returncode, result.stdout), (1, sjis("カナ")))
        self.assertEqual(result.stderr, sjis("エラー　ファイル") + self.tmp.name.encode() + sjis("を読み込めません\n"))

    def test_a_japanese_file_name_opens_and_is_named_in_shift_jis(self):
        # whatever the system's code page: a name in UTF-8 is converted, so
        # that every message is Shift-JIS
        a = self.file("漢字.txt", sjis("漢字カナ"))
        result = run([a, "無い.txt"], b"", cwd=self.tmp.name)
        shown = sjis("無い.txt")
        self.assertEqual((result.returncode, result.stdout), (1, reference_runs(sjis("漢字カナ"))))
        self.assertEqual(result.stderr, sjis("エラー　ファイル") + shown + sjis("をオープンできません\n"))


class EndMarker(common.InTempFolder):
    """A 0xFF byte ends the input, as the real end does; a warning says so
    when bytes read after it, or files named after its own, are left out.
    Nothing more is read to find out."""

    def test_a_marker_that_ends_the_first_read_with_more_of_the_file_after_it(self):
        # one byte, then kanji up to the last byte of the first buffer: the
        # marker is that byte, and what follows it is known to be there
        data = b"a" + sjis("漢") * 98303 + b"\xFF" + sjis("カナ")
        path = self.file("marked", data)
        self.assertEqual(data.index(b"\xFF"), RUN_BUFFER_SIZE - 1)
        for threads in ("1", "4"):
            with self.subTest(threads=threads):
                result = run([path], env=dict(os.environ, SUITE_THREADS=threads))
                self.assertEqual((result.returncode, result.stderr), (0, ends_at_ff(RUN_BUFFER_SIZE, path)))
                self.assertEqual(result.stdout, sjis("漢") * 98303)

    def test_the_first_0xff_ends_the_input(self):
        ff = self.file("ff.sjis", b"ABC\xff\n")
        b = self.file("b.sjis", sjis("漢字"))
        cases = [
            ("bytes after it", [], sjis("漢字") + b"\xFF" + sjis("カナ"), sjis("漢字"), ends_at_ff(5)),
            ("files after it", [ff, b], b"", b"", ends_at_ff(4, ff)),
            ("bytes after it in a file", [ff], b"", b"", ends_at_ff(4, ff)),
            ("the last byte of a pipe", [], sjis("漢字") + b"\xFF", sjis("漢字"), b""),
            ("a lead byte before it pairs with it", [], sjis("漢") + b"\x8A\xFF", sjis("漢") + b"\x8A\xFF", b""),
        ]
        for name, args, stdin, output, warning in cases:
            with self.subTest(name):
                result = run(args, stdin)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, output, warning))


class Malformed(unittest.TestCase):
    CASES = [
        ("lone kanji lead at the end pairs with the end marker",
         sjis("漢字") + b"\x8A", sjis("漢字") + b"\x8A\xFF"),
        ("lone lead below kanji at the end is dropped",
         sjis("漢字") + b"\x83", sjis("漢字") + b"\n"),
        ("0x1A is a single byte like any other", sjis("漢字") + b"\x1A" + sjis("カナ漢字"), sjis("漢字カ\nナ漢\n字")),
        ("zero byte is a single byte", sjis("漢") + b"\x00" + sjis("字"), sjis("漢字")),
        ("stray 0x80 swallows the first byte of a kanji", b"\x80" + sjis("漢字"), sjis("字")),
        ("first byte 0xFA is dropped, its second byte pairs on",
         b"\xFA\x9F\x41" + sjis("字"), b"\x9F\x41" + sjis("字")),
    ]

    def test_malformed(self):
        for name, data, expected in self.CASES:
            with self.subTest(name):
                result = run([], data)
                self.assertEqual(result.stdout, expected)
                self.assertEqual(result.returncode, 0)


RUN_BUFFER_SIZE = 196608


def is_lead(b):
    return 0x80 <= b <= 0x9F or 0xE0 <= b <= 0xEF


def pair_class(a, b):
    if a >= 0x88:
        return "kanji"
    if (a == 0x83 and 40 <= b <= 150) or (a == 0x81 and b == 0x5B):
        return "katakana"
    return "other"


def reference_runs(data):
    """The filter over the whole text at once, the plain way."""
    data = data.split(b"\xFF")[0] + b"\xFF"
    pairs, i = [], 0
    while i < len(data):
        if is_lead(data[i]):
            pairs.append(data[i:i + 2])
            i += 2
        else:
            i += 1
    out, prev = [], "other"
    for pair in pairs:
        cur = pair_class(pair[0], pair[1])
        if cur != "other":
            out.append(pair)
        if cur != prev and prev != "other":
            out.append(b"\n")
        prev = cur
    return b"".join(out)


def whole_class(a, b):
    """The class of a character in whole runs: the marks 仝 々 〆 〇 and the
    counters ヵ ヶ are kanji."""
    if a >= 0x88 or (a == 0x81 and 0x57 <= b <= 0x5A) or (a == 0x83 and b in (0x95, 0x96)):
        return "kanji"
    return pair_class(a, b)


def reference_whole_runs(data, keep=("kanji", "katakana")):
    """Whole runs the plain way: the characters up to the first 0xFF (a lead
    byte takes the next byte, 0xFF too, as its second), each run of one kept
    class on a line of its own."""
    data = data.split(b"\xFF")[0] + b"\xFF"
    runs, run, last, i = [], b"", None, 0
    while i < len(data) - 1:
        if is_lead(data[i]):
            char, cls = data[i:i + 2], whole_class(data[i], data[i + 1])
            i += 2
        else:
            char, cls = data[i:i + 1], "other"
            i += 1
        cls = cls if cls in keep else "other"
        if cls != last and run:
            runs.append(run)
            run = b""
        if cls != "other":
            run += char
        last = cls
    if run:
        runs.append(run)
    return b"".join(r + b"\n" for r in runs)


MODES = {"--whole": ("kanji", "katakana"), "--kanji": ("kanji",), "--katakana": ("katakana",)}


def given_up_runs(data):
    """The output of a file given up after `data` were read of it: as if it
    ended there, a lone lead byte at its end dropped, and a line end after
    an open run."""
    pairs, i = [], 0
    while i < len(data):
        if is_lead(data[i]):
            if i + 1 == len(data):
                break
            pairs.append(data[i:i + 2])
            i += 2
        else:
            i += 1
    out = reference_runs(b"".join(pairs))
    return out + b"\n" if out and not out.endswith(b"\n") else out


def given_up_cuts(data):
    """Every output that a file given up after some whole pair of `data`
    can give: the bytes of the whole file's output that it keeps, and
    whether a line end closes an output that ends in a run."""
    cuts, length, prev, i = {(0, False)}, 0, "other", 0
    while i + 1 < len(data):
        if not is_lead(data[i]):
            i += 1
            continue
        cur = pair_class(data[i], data[i + 1])
        line_end = cur != prev and prev != "other"
        length += (2 if cur != "other" else 0) + (1 if line_end else 0)
        prev = cur
        cuts.add((length, cur != "other" and not line_end))
        i += 2
    return cuts


class LargeInput(unittest.TestCase):
    def test_many_buffers_match_the_text_processed_whole(self):
        # An odd-length unit of mixed text, so that buffer edges fall inside
        # characters and between runs of every pair of classes.
        unit = sjis("漢字カナー、ひらがなコーヒー牛乳 東京\n大阪。ｶﾀｶﾅ") + b"\x80\x8A"
        data = unit * (RUN_BUFFER_SIZE * 5 // len(unit))
        result = run([], data)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, reference_runs(data))

    def test_buffer_edge_between_a_kanji_run_and_a_katakana_run(self):
        kanji = sjis("漢") * (RUN_BUFFER_SIZE // 2)
        kata = sjis("カ") * 1000
        result = run([], kanji + kata)
        self.assertEqual(result.stdout, kanji + sjis("カ") + b"\n" + sjis("カ") * 999)

    def test_a_character_split_at_every_buffer_edge(self):
        # One ASCII byte first puts every buffer edge inside a kanji.
        data = b"a" + sjis("漢") * (RUN_BUFFER_SIZE * 2)
        self.assertEqual(run([], data).stdout, data[1:])

    def test_exactly_a_buffer_of_pairs_ending_in_a_lone_lead(self):
        data = sjis("漢") * ((RUN_BUFFER_SIZE - 1) // 2) + b"\x8A"
        self.assertEqual(len(data), RUN_BUFFER_SIZE - 1)
        self.assertEqual(run([], data).stdout, data + b"\xFF")

    def test_0xFF_at_the_edges_of_a_full_first_buffer(self):
        kanji = sjis("漢") * (RUN_BUFFER_SIZE // 2)
        for at in (RUN_BUFFER_SIZE - 2, RUN_BUFFER_SIZE - 1, RUN_BUFFER_SIZE, RUN_BUFFER_SIZE + 1):
            with self.subTest(at=at):
                data = (kanji + sjis("カナ") * 4)[:at] + b"\xFF" + sjis("漢字")
                self.assertEqual(run([], data).stdout, reference_runs(data))

    def test_input_cut_at_0xFF_after_the_first_buffer(self):
        data = sjis("漢") * RUN_BUFFER_SIZE + b"\xFF" + sjis("カナ")
        self.assertEqual(run([], data).stdout, sjis("漢") * RUN_BUFFER_SIZE)


PIECE = common.FACTS["runsift_piece"]  # the pieces of a regular file


class Pieces(common.InTempFolder):
    """A regular file is sifted in pieces on several threads, byte for byte as
    one thread sifts it: as an operand and on standard input, whatever its
    offset, with the file's offset left where one thread leaves it."""

    def run_with(self, threads, args=(), **kwargs):
        env = dict(os.environ, SUITE_THREADS=str(threads))
        return run(list(args), env=env, **kwargs) if "stdin" not in kwargs else self.run_file(args, env, **kwargs)

    @staticmethod
    def run_file(args, env, stdin):
        result = subprocess.run([common.PROGRAM, *args], stdin=stdin, capture_output=True, timeout=60, env=env)
        result.stdout = common.fold(result.stdout)
        result.stderr = common.fold(result.stderr)
        return result

    # three and a half pieces, with a lead byte as the last byte of each
    # piece's place, and a kanji run straight into a katakana run across one
    TEXT = (sjis("漢字カナー、ひらがなコーヒー牛乳 東京\n大阪。ｶﾀｶﾅ") + b"\x80\x8A") * (PIECE * 7 // 2 // 56)

    def test_a_large_file_as_an_operand_and_on_standard_input(self):
        data = bytearray(self.TEXT)
        for k in (1, 2, 3):
            data[k * PIECE - 1] = 0x88
        data[2 * PIECE - 4:2 * PIECE + 4] = sjis("漢字カナ")
        path = self.file("a", bytes(data))
        expected = reference_runs(bytes(data))
        for threads in (1, 2, 4):
            with self.subTest(threads=threads):
                self.assertEqual(self.run_with(threads, [path]).stdout, expected)
                with open(path, "rb") as f:
                    self.assertEqual(self.run_with(threads, stdin=f).stdout, expected)

    def test_reading_starts_at_the_offset_and_leaves_it_at_the_end(self):
        path = self.file("a", self.TEXT)
        for threads in (1, 4):
            with self.subTest(threads=threads), open(path, "rb") as f:
                f.seek(3)
                result = self.run_with(threads, stdin=f)
                self.assertEqual(result.stdout, reference_runs(self.TEXT[3:]))
                self.assertEqual(os.lseek(f.fileno(), 0, os.SEEK_CUR), len(self.TEXT))

    def test_the_end_marker_in_a_large_file(self):
        # the first 0xFF ends the input, the file is left just past it, and
        # no file after it is opened
        for at in (PIECE // 2, PIECE * 3 // 2, len(self.TEXT) - 1):
            data = self.TEXT[:at] + b"\xFF" + self.TEXT[at + 1:]
            path = self.file("a", data)
            missing = os.path.join(self.tmp.name, "missing")
            for threads in (1, 4):
                with self.subTest(at=at, threads=threads), open(path, "rb") as f:
                    result = self.run_with(threads, [path, missing])
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (0, reference_runs(data), ends_at_ff(at + 1, path)))
                    result = self.run_with(threads, stdin=f)
                    self.assertEqual(result.stderr, ends_at_ff(at + 1) if at + 1 < len(data) else b"")
                    self.assertEqual(os.lseek(f.fileno(), 0, os.SEEK_CUR), at + 1)

    def test_a_pair_across_two_files_and_a_run_through_them(self):
        a = self.file("a", sjis("漢字") + b"\x8A")
        b = self.file("b", b"\xBF" + sjis("カナ") + self.TEXT)
        c = self.file("c", b"abc" * PIECE)
        d = self.file("d", sjis("ナ漢字"))
        expected = reference_runs(sjis("漢字") + b"\x8A\xBF" + sjis("カナ") + self.TEXT + b"abc" * PIECE + sjis("ナ漢字"))
        for threads in (1, 4):
            with self.subTest(threads=threads):
                self.assertEqual(self.run_with(threads, [a, b, c, d]).stdout, expected)

    def test_suite_threads_takes_a_whole_number(self):
        path = self.file("a", self.TEXT)
        expected = reference_runs(self.TEXT)
        for value, warned in (("1", False), ("64", False), ("", False), ("0", True), ("-2", True), ("two", True),
                              ("1.5", True)):
            with self.subTest(value=value):
                result = self.run_with(value, [path])
                warning = sjis(f"警告　SUITE_THREADSの値「{value}」は使えないので無視します（使える値：1 2 3 ...）\n")
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, expected, warning if warned else b""))


def utf8_warning(where, line):
    """The warning of a line of UTF-8 in a file (ファイル and its name) or in
    standard input (標準入力)."""
    return sjis(f"警告　{where}の{line}行目はUTF-8のテキストです。--utf8 で読めます\n")


class WrongEncoding(common.InTempFolder):
    """The start of each file, and of standard input, is looked at for a line
    of text that was never converted from UTF-8: one warning, once a run,
    names it; the output is what it would be without the warning."""

    SJIS = sjis("漢字カナ、ひらがな。\n")
    UTF8 = "人工知能です。\n".encode("utf-8")
    LOOKED_AT = RUN_BUFFER_SIZE  # of each file, as runsift(1) says

    def test_a_line_in_utf8_is_named_once(self):
        big = self.SJIS * ((3 * PIECE + self.LOOKED_AT) // len(self.SJIS))  # past the look, in pieces on threads
        a = self.file("a", self.SJIS * 2)
        b = self.file("b", self.SJIS + self.UTF8 * 2)
        c = self.file("c", self.UTF8)
        d = self.file("d", self.SJIS * 2 + self.UTF8 + big)
        lines = self.LOOKED_AT // len(self.SJIS) - 1
        start = self.SJIS * lines
        e = self.file("e", start + b"a" * (self.LOOKED_AT - len(start) - 5) + b"\n" + self.UTF8 + big)
        cases = [
            ("standard input", [], self.SJIS + self.UTF8, utf8_warning("標準入力", 2)),
            ("the line in a file, counted in it", [a, b], b"", utf8_warning("ファイル" + b, 2)),
            ("only the first one", [c, "-", b], self.UTF8, utf8_warning("ファイル" + c, 1)),
            ("a last line without its line end", ["-"], self.SJIS + self.UTF8[:-1], utf8_warning("標準入力", 2)),
            ("a large file", [d], b"", utf8_warning("ファイル" + d, 3)),
            ("a line cut off where the look ends, judged so far", [e], b"", utf8_warning("ファイル" + e, lines + 2)),
            ("Shift-JIS that is valid UTF-8", [], sjis("ﾊｲ\n") + b"\xE0\xA0\x89\x40\n", b""),
            ("a line past the start of a file", [d[:-1] + "f"], b"", b""),
            ("a line after the end marker", [], self.SJIS + b"\xFF" + self.UTF8, ends_at_ff(len(self.SJIS) + 1)),
        ]
        self.file("f", big + self.UTF8)
        for name, args, stdin, warning in cases:
            data = b"".join(common.content(x) if x != "-" else stdin for x in args) if args else stdin
            for threads in (1, 4):
                with self.subTest(name, threads=threads):
                    result = run(args, stdin, env=dict(os.environ, SUITE_THREADS=str(threads)))
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (0, reference_runs(data), warning))


class Failures(unittest.TestCase):

    @posix_only
    def test_pipes_that_do_not_wait_are_waited_on(self):
        text = sjis("漢字カナ、ひらがな。東京タワーです\n") * 20000
        status, out, err = common.run_not_waiting([], text)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, reference_runs(text))

    @posix_only
    def test_unreadable_input(self):
        result = common.run_reading_a_directory()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, READ_ERROR)
        self.assertEqual(result.stdout, b"")

    @posix_only
    def test_output_that_cannot_be_written(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([common.PROGRAM], input=sjis("漢字"), stdout=full,
                                    stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, WRITE_ERROR)

    @posix_only
    def test_endless_input_to_a_full_device_stops(self):
        with open("/dev/full", "wb") as full:
            source = subprocess.Popen(["yes", sjis("漢字カナ")], stdout=subprocess.PIPE)
            try:
                result = subprocess.run([common.PROGRAM], stdin=source.stdout, stdout=full,
                                        stderr=subprocess.PIPE, timeout=30)
            finally:
                source.kill()
                source.wait()
                source.stdout.close()
        self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))

    @posix_only
    def test_a_closed_standard_stream(self):
        # (closed descriptor, status, output, message)
        cases = [(0, 1, b"", READ_ERROR), (1, 1, b"", WRITE_ERROR), (2, 0, sjis("漢字"), b"")]
        for fd, status, output, message in cases:
            with self.subTest(fd=fd):
                result = run_with_closed(fd, [], sjis("漢字"))
                self.assertEqual((result.returncode, result.stdout, result.stderr), (status, output, message))

    @posix_only
    def test_each_message_is_one_write(self):
        with open("/dev/full", "wb") as full:
            writes = writes_to_stderr([], sjis("漢字"), stdout=full)
        if writes is None:
            self.skipTest("strace is not installed")
        self.assertEqual(writes, [WRITE_ERROR])

    @posix_only
    def test_a_file_size_limit_and_a_failing_close_are_write_errors(self):
        def set_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "out.txt")
            with open(path, "wb") as out:
                result = subprocess.run([common.PROGRAM], input=sjis("漢字") * 100000, stdout=out,
                                        stderr=subprocess.PIPE, preexec_fn=set_limit, timeout=60)
            self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))
            with open(path, "wb") as out:
                result = run_with_faults([], ["close:error=EIO"], path, input=sjis("漢字"), stdout=out)
            if result is None:
                self.skipTest("strace is not installed")
            self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))

    @posix_only
    def test_empty_output_to_a_full_device_is_no_error(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([common.PROGRAM], input=b"abc", stdout=full,
                                    stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")


class Options(unittest.TestCase):
    def test_help_names_what_works_on_the_host(self):
        common.check_help_names_the_host(self)

    def test_the_fast_path_can_be_narrowed_and_never_widened(self):
        common.check_fast_path_narrows(self, "words")

    def test_suite_simd_takes_every_name_and_warns_of_others(self):
        common.check_simd_values(self)

    def test_double_dash_ends_the_options_and_others_are_refused(self):
        common.check_file_operands(self, "runsift", reference_runs)

    @posix_only
    def test_help_and_version_read_no_input(self):
        version = f"runsift {os.environ['SUITE_VERSION']}\nfast path: {common.fast_path()}\n".encode()
        common.check_options_read_nothing(self, "runsift [--whole] [--kanji] [--katakana] [--utf8 | --sjis] [--] [FILE]...", version, sjis("漢字"))

    @posix_only
    def test_help_and_version_to_a_full_device(self):
        common.check_options_to_a_full_device(self, WRITE_ERROR)


if __name__ == "__main__":
    common.main()
