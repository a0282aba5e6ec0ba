"""sonifex end to end: whole WAV files, byte for byte, and read back by
Python's wave module."""
import os
import random
import resource
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest
import wave

import common
from common import posix_only, run, run_with_closed, run_with_faults, sjis, writes_to_stderr

MAX_SAMPLES = 320000
USAGE = sjis("使い方　sonifex [--rate N] [--] 出力ファイル名\n")
LIMIT_WARNING = sjis("警告：入力データ数が最大値に達しました\n")
READ_ERROR = sjis("エラー　標準入力を読み込めません\n")
OUTPUT_ERROR = sjis("エラー　標準出力に書き込めません\n")
LIMIT_INPUT = b"1 " * (MAX_SAMPLES + 1)


def open_error(path):
    """The open error of a name: its bytes as they are, or for a str of
    code points, as latin-1 gives them."""
    return sjis("エラー　ファイル") + path.encode("latin-1" if any(ord(c) > 0x7F for c in path) else "ascii") + \
        sjis("をオープンできません\n")


def write_error(path):
    return sjis("エラー　ファイル") + path.encode() + sjis("に書き込めません\n")


def bad_value(line, column, met):
    """The message of a value that is no number, at its line and column,
    with the bytes it met shown (any byte but printable ASCII as \\xNN)."""
    return sjis(f"エラー　入力の{line}行{column}桁目の「{met}」が整数ではありません\n")


def wav(samples, rate=8000):
    """The expected file, field by field: the rate and the bytes a second
    are one number for 8-bit mono."""
    n = len(samples)
    return (b"RIFF" + struct.pack("<I", n + 36) + b"WAVE" + b"fmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate, 1, 8) +
            b"data" + struct.pack("<I", n) + bytes(samples))


class Workdir(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.tmp.name, "out.wav")

    def tearDown(self):
        self.tmp.cleanup()

    def convert(self, data, *args):
        return run(list(args) or [self.out], data)

    def written(self):
        with open(self.out, "rb") as f:
            return f.read()


# (input, samples); every case must leave exactly wav(samples), no message
# and status 0.
VALUES = [
    (b"", []),
    (b" \t\r\n\v\f ", []),
    (b"128", [128]),
    (b"0 1 127 255", [0, 1, 127, 255]),
    (b"-1 -128 -129 256 300 1000", [255, 128, 127, 0, 44, 232]),
    (b"4294967297", [1]),                      # 2^32 + 1
    (b"18446744073709551615", [255]),          # 2^64 - 1
    (b"18446744073709551616", [0]),            # 2^64
    (b"18446744073709551617", [1]),
    (b"-18446744073709551617", [255]),
    (b"123456789012345678901234567890123", [123456789012345678901234567890123 % 256]),
    (b"0" * 40000 + b"7", [7]),
    (b"-" + b"0" * 40000 + b"7", [249]),
    (b"+5", [5]),
    (b"007", [7]),
    (b"12-34", [12, 222]),
    (b"1+2", [1, 2]),
    (b"5 -", [5]),
    (b"5\n+", [5]),
    (b"-", []),
    (b"1\r\n2\r\n3\r\n", [1, 2, 3]),
]


class Values(Workdir):
    def test_values(self):
        for data, samples in VALUES:
            with self.subTest(data=data[:40]):
                result = self.convert(data)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.written(), wav(samples))

    def test_the_file_reads_back_as_a_wav(self):
        data = " ".join(str(v) for v in range(-300, 301)).encode()
        self.assertEqual(self.convert(data).returncode, 0)
        with wave.open(self.out, "rb") as w:
            self.assertEqual((w.getnchannels(), w.getframerate(), w.getsampwidth()), (1, 8000, 1))
            self.assertEqual(w.getnframes(), 601)
            self.assertEqual(w.readframes(601), bytes(v % 256 for v in range(-300, 301)))

    def test_an_existing_wav_file_is_replaced(self):
        for before in (wav(list(range(200))), b"RIFF\xff\xff\xff\xffWAVE", b""):
            with self.subTest(before=before[:12]):
                with open(self.out, "wb") as f:
                    f.write(before)
                result = self.convert(b"1 2 3")
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.written(), wav([1, 2, 3]))

    def test_a_file_that_is_no_wav_file_is_left_as_it_is(self):
        # the natural mistake: the values' file named where the output goes
        refused = sjis("エラー　ファイル") + self.out.encode() + sjis(
            "はWAVファイルではないので書き換えません（値は標準入力から読みます）\n")
        for before in (b"1 2 3\n", b"RIFF", b"RIFF\x00\x00\x00\x00WAVX", b"x" * 5000):
            with self.subTest(before=before[:12]):
                with open(self.out, "wb") as f:
                    f.write(before)
                result = self.convert(b"4 5")
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", refused))
                self.assertEqual(self.written(), before)

    @posix_only
    def test_a_file_that_cannot_be_read_is_no_wav_file(self):
        # a file of mode 0200 holds what nobody can tell a WAV file by;
        # root reads any file, so it runs as another user
        if os.geteuid() != 0 or not hasattr(os, "setuid"):
            self.skipTest("needs root, to run as another user")
        os.chmod(self.tmp.name, 0o777)
        with open(self.out, "wb") as f:
            f.write(wav([1]))
        os.chmod(self.out, 0o622)
        # a copy the other user can reach, whatever the folders above the build allow
        program = common.program_copy(self.tmp.name)
        result = subprocess.run(program + [self.out], input=b"7", capture_output=True, timeout=60, user=65534)
        self.assertEqual((result.returncode, result.stderr), (1, sjis("エラー　ファイル") + self.out.encode() + sjis(
            "はWAVファイルではないので書き換えません（値は標準入力から読みます）\n")))
        self.assertEqual(self.written(), wav([1]))

    @posix_only
    def test_what_was_opened_is_judged_not_its_name(self):
        # /dev/stdout that is a regular file: refused when it holds text,
        # written when the shell emptied it
        notes = os.path.join(self.tmp.name, "notes.txt")
        with open(notes, "wb") as f:
            f.write(b"my notes\n")
        with open(notes, "ab") as out:
            result = subprocess.run([common.PROGRAM, "/dev/stdout"], input=b"1", stdout=out, stderr=subprocess.PIPE,
                                    timeout=60)
        self.assertEqual(result.returncode, 1)
        with open(notes, "rb") as f:
            self.assertEqual(f.read(), b"my notes\n")
        with open(notes, "wb") as out:
            result = subprocess.run([common.PROGRAM, "/dev/stdout"], input=b"1", stdout=out, stderr=subprocess.PIPE,
                                    timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(notes, "rb") as f:
            self.assertEqual(f.read(), wav([1]))

    @posix_only  # under Wine a file given as standard input does not tell which file it is, as for the filters
    def test_an_output_that_is_standard_input_is_refused(self):
        for before in (b"1 2 3\n", wav([5, 6])):
            with self.subTest(before=before[:12]):
                with open(self.out, "wb") as f:
                    f.write(before)
                with open(self.out, "rb") as stdin:
                    result = subprocess.run([common.PROGRAM, self.out], stdin=stdin, capture_output=True, timeout=60)
                self.assertEqual((result.returncode, common.fold(result.stderr)),
                                 (1, sjis("エラー　標準入力は出力先と同じファイルです\n")))
                self.assertEqual(self.written(), before)

    def test_a_japanese_file_name(self):
        self.assertEqual(run(["音.wav"], b"1 2", cwd=self.tmp.name).returncode, 0)
        with open(os.path.join(self.tmp.name, "音.wav"), "rb") as f:
            self.assertEqual(f.read(), wav([1, 2]))

    def test_dashes_as_the_other_programs_take_them(self):
        # "-" is standard output, "--" ends the options, and any other
        # argument that starts with "-" is refused: a file of that name is
        # left as it was, and nothing is read
        notes = os.path.join(self.tmp.name, "-x")
        with open(notes, "wb") as f:
            f.write(wav([1]))
        for args in (["-x"], ["-v"], ["--hlep"], ["-x", "--"]):
            with self.subTest(args=args):
                result = run(args, b"1 2 3", cwd=self.tmp.name)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, b"", common.refused("sonifex", args[0], "使い方　sonifex [--rate N] [--] 出力ファイル名")))
                self.assertEqual(sorted(os.listdir(self.tmp.name)), ["-x"])
        with open(notes, "rb") as f:
            self.assertEqual(f.read(), wav([1]))
        for args, written in ((["--", "-x"], "-x"), (["./-x"], "-x"), (["--", "--"], "--")):
            with self.subTest(args=args):
                result = run(args, b"9", cwd=self.tmp.name)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                with open(os.path.join(self.tmp.name, written), "rb") as f:
                    self.assertEqual(f.read(), wav([9]))
        result = run(["-"], b"1 2 3", cwd=self.tmp.name)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, wav([1, 2, 3]), b""))

    @posix_only
    def test_the_output_may_be_a_pipe(self):
        result = run(["/dev/stdout"], b"1 2 3")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, wav([1, 2, 3]))


@posix_only
class AtATerminal(Workdir):
    """A terminal is no place for a WAV file, and values typed at one are
    told how to end them."""

    def test_standard_output_at_a_terminal_takes_no_wav(self):
        import pty
        master, slave = pty.openpty()
        try:
            result = subprocess.run([common.PROGRAM, "-"], input=b"1 2", stdout=slave, stderr=subprocess.PIPE,
                                    timeout=60)
            os.close(slave)
            self.assertEqual((result.returncode, result.stderr),
                             (1, sjis("エラー　WAVファイルは端末に書き出しません。ファイル名を指定してください\n")))
            self.assertEqual(common.shown_on(master), b"")
        finally:
            os.close(master)

    def test_values_typed_at_a_terminal_are_told_how_to_end(self):
        import pty
        master, slave = pty.openpty()
        env = dict(os.environ, LANG="C.UTF-8")
        env.pop("LC_ALL", None)
        env.pop("SUITE_MESSAGES", None)
        env["LANG"] = "ja_JP.UTF-8"  # judged by its name where it is not installed
        note = "sonifex: 値を端末から読みます。Ctrl-D で終わります\n".encode()
        try:
            proc = subprocess.Popen([common.PROGRAM, self.out], stdin=slave, stdout=subprocess.DEVNULL, stderr=slave,
                                    env=env)
            seen = []

            def told():
                if select.select([master], [], [], 0)[0]:
                    seen.append(os.read(master, 4096))
                return note.replace(b"\n", b"\r\n") in b"".join(seen) or proc.poll() is not None
            common.wait_until(told, "the note, before it reads")  # told before it reads
            seen = b"".join(seen)
            os.write(master, b"1 2\n\x04")
            self.assertEqual(proc.wait(timeout=60), 0)
            os.close(slave)
            self.assertEqual((seen + common.shown_on(master)).replace(b"\r\n", b"\n"), note + b"1 2\n")
        finally:
            os.close(master)
        self.assertEqual(self.written(), wav([1, 2]))

    def test_values_from_a_terminal_with_messages_elsewhere_are_not_told(self):
        import pty
        master, slave = pty.openpty()
        try:
            proc = subprocess.Popen([common.PROGRAM, self.out], stdin=slave, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            os.write(master, b"3\n\x04")
            _, err = proc.communicate(timeout=60)
            self.assertEqual((proc.returncode, err), (0, b""))
        finally:
            os.close(slave)
            os.close(master)
        self.assertEqual(self.written(), wav([3]))


def mixed_values(rng, count):
    """Values in every layout the syntax allows, and the samples they give."""
    text, samples = [], []
    for _ in range(count):
        roll = rng.random()
        if roll < 0.4:
            v = rng.randint(-300, 300)
            token = str(v)
        elif roll < 0.6:
            v = rng.randint(0, 10 ** rng.randint(9, 70))
            token = rng.choice(["", "+", "-"]) + "0" * rng.randint(0, 3) + str(v)
            v = -v if token.startswith("-") else v
        else:
            v = rng.randint(0, 999)
            token = rng.choice(["+", ""]) + str(v)
        samples.append(v % 256)
        # a value may follow the last one directly when it starts with a sign
        gap = rng.choice([" ", "\n", "\r\n", "\t", " \t\v\f ", " " * rng.randint(1, 20)])
        if token[0] in "+-" and rng.random() < 0.3:
            gap = ""
        text.append(gap + token)
    return "".join(text).encode(), samples


class Layouts(Workdir):
    def test_mixed_layouts_match_a_plain_reading(self):
        rng = random.Random(7)
        for count in (10, 1000, 60000):
            with self.subTest(count=count):
                data, samples = mixed_values(rng, count)
                result = self.convert(data)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.written(), wav(samples))

    def test_a_fault_after_many_values_is_placed_exactly(self):
        rng = random.Random(8)
        data, samples = mixed_values(rng, 50000)
        data += b"\n12 7x"  # 7 is read; the next value fails at x
        lines = data.split(b"\n")
        line, column = len(lines), len(lines[-1])
        result = self.convert(data)
        self.assertEqual((result.returncode, result.stderr), (1, bad_value(line, column, "x")))
        self.assertEqual(self.written(), wav(samples + [12, 7]))


class Limit(Workdir):
    def test_exactly_and_more_than_the_limit(self):
        values = [v % 256 for v in range(MAX_SAMPLES)]
        exact = "\n".join(str(v) for v in range(MAX_SAMPLES)).encode()
        for data in (exact, exact + b"\n1 2 3", exact + b" junk that is never read"):
            with self.subTest(extra=len(data) - len(exact)):
                result = self.convert(data)
                self.assertEqual((result.returncode, result.stderr), (0, LIMIT_WARNING))
                written = self.written()
                self.assertEqual(len(written), MAX_SAMPLES + 44)
                self.assertEqual(written, wav(values))

    @posix_only
    def test_what_follows_the_limit_is_left_in_the_input(self):
        exact = b"1 " * (MAX_SAMPLES - 1) + b"1"
        rest = b" left for the next reader\n"
        source = os.path.join(self.tmp.name, "in.txt")
        with open(source, "wb") as f:
            f.write(exact + rest)
        with open(source, "rb") as f:
            shell = f'"{common.PROGRAM}" "{self.out}" 2>/dev/null; cat'
            result = subprocess.run(["sh", "-c", shell], stdin=f, capture_output=True)
        self.assertEqual(result.stdout, rest)


class Arguments(Workdir):
    def test_wrong_number_of_arguments(self):
        with open(self.out, "wb") as f:
            f.write(b"untouched")
        usage = "使い方　sonifex [--rate N] [--] 出力ファイル名"
        for args, message in (([], USAGE), (["--"], USAGE), (["new.wav", "second.wav"], common.refused("sonifex", "second.wav", usage)),
                              ([self.out, "x"], common.refused("sonifex", "x", usage))):
            with self.subTest(args=args):
                result = run(args, b"1 2", cwd=self.tmp.name)
                self.assertEqual((result.returncode, result.stderr), (1, message))
                self.assertEqual(os.listdir(self.tmp.name), ["out.wav"])
                self.assertEqual(self.written(), b"untouched")

    def test_a_file_that_cannot_be_opened(self):
        for path in (os.path.join(self.tmp.name, "no", "such", "dir.wav"), self.tmp.name):
            with self.subTest(path=path):
                result = self.convert(b"1 2", path)
                self.assertEqual((result.returncode, result.stderr), (1, open_error(path)))
                self.assertEqual(os.listdir(self.tmp.name), [])


class Rate(Workdir):
    def test_the_rate_goes_into_the_header(self):
        for args, rate in ((["--rate=44100"], 44100), (["--rate", "1"], 1), (["--rate", "1000000"], 1000000),
                           (["--rate=8000"], 8000), (["--rate", "7", "--rate=22050"], 22050),
                           (["--rate", "000016000"], 16000), (["--", "x"], 8000)):
            with self.subTest(args=args):
                out = args[-1] if args[0] == "--" else self.out
                result = run(args if args[0] == "--" else args + [out], b"1 -1 300", cwd=self.tmp.name)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                with open(os.path.join(self.tmp.name, out), "rb") as f:
                    self.assertEqual(f.read(), wav([1, 255, 44], rate))

    def test_a_rate_out_of_range_or_malformed_is_refused_before_anything_is_written(self):
        with open(self.out, "wb") as f:
            f.write(wav([9]))
        usage = sjis("使い方　sonifex [--rate N] [--] 出力ファイル名\n")
        for value in ("0", "1000001", "-5", "+5", " 5", "5 ", "12a", "", "1e3", "99999999999999999999999"):
            with self.subTest(value=value):
                result = run(["--rate", value, self.out], b"1 2", cwd=self.tmp.name)
                message = sjis("エラー　オプション--rateの値") + value.encode() + sjis("は使えません。1から1000000までの整数です\n")
                self.assertEqual((result.returncode, result.stderr), (1, message + usage))
                self.assertEqual(self.written(), wav([9]))
        result = run([self.out, "--rate"], b"1 2", cwd=self.tmp.name)
        self.assertEqual((result.returncode, result.stderr),
                         (1, sjis("エラー　オプション--rateには値が要ります。使い方は sonifex --help で出ます\n") + usage))
        self.assertEqual(self.written(), wav([9]))


class BadInput(Workdir):
    # (input, samples before the fault, line, column of the failed value,
    # the bytes it met as the message shows them)
    CASES = [
        (b"1 2 x 3", [1, 2], 1, 5, "x"),
        (b"1,2", [1], 1, 2, ","),
        (b"1.5", [1], 1, 2, "."),
        (b"10\n20\n 3a", [10, 20, 3], 3, 3, "a"),
        (b"1\r\n2\r\n-x", [1, 2], 3, 1, "-x"),
        (b"5 - 6", [5], 1, 3, "- "),
        (b"5 -\n6", [5], 1, 3, "-\\x0A"),
        (b"++5", [], 1, 1, "++"),
        (b"1 \x82\x50", [1], 1, 3, "\\x82"),          # a full-width digit
        (b"\x81\x40" b"1", [], 1, 1, "\\x81"),        # a full-width space is no white space
        (b"7\x00", [7], 1, 2, "\\x00"),
        (b"1 2\x1A3", [1, 2], 1, 4, "\\x1A"),          # no end of input, on Windows too
        (b"1 \\", [1], 1, 3, "\\"),                   # a backslash as it is
    ]

    def test_the_samples_before_the_fault_and_an_error(self):
        for data, samples, line, column, met in self.CASES:
            with self.subTest(data=data):
                result = self.convert(data)
                self.assertEqual((result.returncode, result.stderr), (1, bad_value(line, column, met)))
                self.assertEqual(self.written(), wav(samples))

    @posix_only
    def test_unreadable_input(self):
        result = common.run_reading_a_directory([self.out])
        self.assertEqual((result.returncode, result.stderr), (1, READ_ERROR))
        self.assertEqual(self.written(), wav([]))

    @posix_only
    def test_output_that_cannot_be_written(self):
        # the samples go out after the header, in a write of their own: both must be checked
        for data in (b"1 2 3", b"7\n" * 100000):
            with self.subTest(samples=data.count(b"\n")):
                result = self.convert(data, "/dev/full")
                self.assertEqual((result.returncode, result.stderr), (1, write_error("/dev/full")))

    # (what comes before, the bad stretch): a fault deep inside long plain
    # input, where values are read a block at a time
    DEEP = [
        ("a bad byte after thousands of plain values", b"1 " * 5000 + b"23 " * 3000, b"x 4", "x"),
        ("after a line end deep in plain input", b"1 " * 5000 + b"\n" + b"22 " * 3333, b"-x", "-x"),
        ("after CR LF line ends", b"9\r\n" * 20000, b"9,9", ","),
        ("a full-width digit after long numbers", b"123456789012345 " * 2000, b"\x82\x50", "\\x82"),
    ]

    def test_a_fault_deep_inside_plain_input(self):
        for name, before, bad, met in self.DEEP:
            with self.subTest(name):
                values = [int(v) % 256 for v in before.split()]
                if bad.startswith(b"9,"):
                    values.append(9)  # the 9 before the comma is a value of its own
                lines = before.split(b"\n")
                line, column = len(lines), len(lines[-1]) + 1 + (1 if bad.startswith(b"9,") else 0)
                result = self.convert(before + bad)
                self.assertEqual((result.returncode, result.stderr), (1, bad_value(line, column, met)))
                self.assertEqual(self.written(), wav(values))


class Faults(Workdir):

    @posix_only
    def test_pipes_that_do_not_wait_are_waited_on(self):
        values = list(range(-300, 300)) * 100
        status, out, err = common.run_not_waiting(["-"], " ".join(map(str, values)).encode())
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, wav([v % 256 for v in values]))

    @posix_only
    def test_a_closed_standard_stream_never_becomes_the_file(self):
        # (closed descriptor, input, status, samples, message)
        cases = [
            (2, LIMIT_INPUT, 0, [1] * MAX_SAMPLES, b""),
            (2, b"1 2 x", 1, [1, 2], b""),
            (1, b"1 2 3", 0, [1, 2, 3], b""),
            (0, None, 1, [], READ_ERROR),
        ]
        for fd, data, status, samples, message in cases:
            with self.subTest(fd=fd, data=(data or b"")[:8]):
                result = run_with_closed(fd, [self.out], data)
                self.assertEqual((result.returncode, result.stderr), (status, message))
                self.assertEqual(self.written(), wav(samples))

    @posix_only
    def test_output_that_goes_nowhere_is_no_success(self):
        # /dev/stdout with standard output closed must not reach a stand-in
        # for it; a file-size limit and a failing close are write errors
        result = run_with_closed(1, ["/dev/stdout"], b"1 2 3")
        self.assertEqual((result.returncode, result.stderr), (1, open_error("/dev/stdout")))

        def set_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))
        result = run([self.out], b"1\n" * 20000, preexec_fn=set_limit)
        self.assertEqual((result.returncode, result.stderr), (1, write_error(self.out)))

        result = run_with_faults([self.out], ["close:error=EIO:when=1"], self.out, input=b"1 2 3")
        if result is None:
            self.skipTest("strace is not installed")
        self.assertEqual((result.returncode, result.stderr), (1, write_error(self.out)))

    @posix_only
    def test_a_number_cut_short_by_a_read_error_is_no_sample(self):
        # The third read of the input fails: the number that the end of the
        # second read cuts in two must not become a sample, a value that is
        # not in the input; the values before it stay.
        data = b"".join(b"%d\n" % v for v in range(1, 300001))
        path = os.path.join(self.tmp.name, "numbers.txt")
        with open(path, "wb") as f:
            f.write(data)
        with open(path, "rb") as numbers:
            result = run_with_faults([self.out], ["read:error=EIO:when=3"], path, stdin=numbers)
        if result is None:
            self.skipTest("strace is not installed")
        read = data[:2 * common.FACTS["read_block"]]
        self.assertNotEqual(read[-1:], b"\n", "the test needs a number across the edge")
        values = read.split()[:-1]
        self.assertEqual((result.returncode, result.stderr), (1, READ_ERROR))
        self.assertEqual(self.written(), wav([int(v) % 256 for v in values]))

    @posix_only
    def test_stopped_while_it_reads_it_keeps_what_it_read(self):
        # Ctrl-C, SIGTERM or SIGHUP while it waits for more input: the file
        # holds the samples read, and the run ends as the signal ends it. A
        # number that the wait may yet go on is no sample.
        cases = [(signal.SIGINT, b"".join(b"%d\n" % v for v in range(1, 5001)), list(range(1, 5001))),
                 (signal.SIGTERM, b"7 -1 300 12", [7, -1, 300]),
                 (signal.SIGHUP, b"", [])]
        for sig, data, values in cases:
            with self.subTest(signal=sig.name):
                proc = subprocess.Popen(common.program_copy(self.tmp.name) + [self.out], stdin=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=self.tmp.name)
                proc.stdin.write(data)
                proc.stdin.flush()
                common.wait_until(lambda: common.waits_to_read(proc), "sonifex waits for more input")
                proc.send_signal(sig)
                proc.wait(timeout=60)  # the input stays open: the signal alone ends the wait
                proc.stdin.close()
                stderr = proc.stderr.read()
                proc.stderr.close()
                self.assertEqual((proc.returncode, stderr), (-sig, b""))
                self.assertEqual(self.written(), wav([v % 256 for v in values]))

    @posix_only
    def test_a_signal_ends_it_when_another_reader_takes_the_input(self):
        # Another process reads the same pipe: sonifex's wait sees input, and
        # before its read the other takes it. sonifex is held there, just out
        # of its wait; the signal that comes then must end it, not leave it
        # in a read that waits, signals blocked, for more input.
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed")
        r, w = os.pipe()
        try:
            def make(delay):
                return common.HeldFault([self.out], f"pselect6:delay_exit={delay}:when=1", "/dev/null",
                                        stdin=r, cwd=self.tmp.name, trace_all=True)
            faults = []

            def out_of_its_wait():
                # stopped for the test in the exit of its wait, which the input ended
                if not faults:
                    os.write(w, b"1 2 3\n")
                    faults.append(True)
                return common.traced_stop(self.current.pid_file)

            def take_the_input_and_signal():
                self.assertEqual(os.read(r, 100), b"1 2 3\n")
                os.kill(self.current.pid_of(), signal.SIGTERM)

            def scene(delay):
                faults.clear()
                self.current = make(delay)
                return self.current
            _, (status, out, err) = common.while_held(self, scene, out_of_its_wait, "sonifex out of its wait",
                                                      take_the_input_and_signal)
        finally:
            os.close(w)
            os.close(r)
        self.assertEqual((status, err), (-signal.SIGTERM, b""))
        self.assertEqual(self.written(), wav([]))

    @posix_only
    def test_a_signal_that_it_was_started_ignoring_stays_ignored(self):
        proc = subprocess.Popen(common.program_copy(self.tmp.name) + [self.out], stdin=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=self.tmp.name,
                                preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
        proc.stdin.write(b"1 2 ")
        proc.stdin.flush()
        common.wait_until(lambda: common.waits_to_read(proc), "sonifex waits for more input")
        proc.send_signal(signal.SIGINT)
        stderr = proc.communicate(b"3 ", timeout=60)[1]
        self.assertEqual((proc.returncode, stderr), (0, b""))
        self.assertEqual(self.written(), wav([1, 2, 3]))

    @posix_only
    def test_a_message_with_a_long_file_name_fits_one_write_to_a_pipe(self):
        # a pipe keeps a write of 4096 bytes whole beside other writers: the
        # name is shortened in its middle, between two characters, marked
        # with …; a file gets the whole name
        path = os.path.join(self.tmp.name, "音" * 2500, "x.wav")
        writes = writes_to_stderr([path], b"1")
        if writes is None:
            self.skipTest("strace is not installed")
        self.assertEqual(len(writes), 1)
        line = writes[0]
        self.assertLessEqual(len(line), 4096)
        head, tail = line.split(sjis("…"))
        whole = open_error(sjis(path).decode("latin-1"))  # the name's Shift-JIS bytes in the message
        self.assertTrue(whole.startswith(head) and whole.endswith(tail), line[:80])
        self.assertGreater(len(line), 4000)
        line.decode("cp932")  # cut between two characters
        with open(os.path.join(self.tmp.name, "err"), "w+b") as err:
            subprocess.run([common.PROGRAM, path], input=b"1", stderr=err, timeout=60)
            err.seek(0)
            self.assertEqual(common.fold(err.read()), whole)

    @posix_only
    def test_each_message_is_one_write(self):
        missing = os.path.join(self.tmp.name, "no", "x.wav")
        cases = [
            ([self.out], b"1 2 x", bad_value(1, 5, "x")),
            ([self.out], LIMIT_INPUT, LIMIT_WARNING),
            ([missing], b"", open_error(missing)),
            ([], b"", USAGE),
            (["/dev/full"], b"1", write_error("/dev/full")),
        ]
        for args, data, message in cases:
            with self.subTest(message=message):
                writes = writes_to_stderr(args, data)
                if writes is None:
                    self.skipTest("strace is not installed")
                self.assertEqual(writes, [message])


class Options(Workdir):
    def test_help_names_what_works_on_the_host(self):
        common.check_help_names_the_host(self)

    def test_the_fast_path_can_be_narrowed_and_never_widened(self):
        common.check_fast_path_narrows(self, "words")

    def test_suite_simd_takes_every_name_and_warns_of_others(self):
        common.check_simd_values(self)

    @posix_only
    def test_help_and_version_touch_no_file_and_read_no_input(self):
        version = f"sonifex {os.environ['SUITE_VERSION']}\nfast path: {common.fast_path()}\n".encode()
        source = os.path.join(self.tmp.name, "in.txt")
        with open(source, "wb") as f:
            f.write(b"1 2 3\n")
        common.check_options_read_nothing(self, "sonifex [--rate N] [--] FILE", version, b"1 2 3\n", stdin_file=source,
                                          cwd=self.tmp.name)
        self.assertEqual(sorted(os.listdir(self.tmp.name)), ["in.txt"])

    @posix_only
    def test_help_and_version_to_a_full_device(self):
        common.check_options_to_a_full_device(self, OUTPUT_ERROR)

    def test_a_file_named_like_an_option_is_still_reachable(self):
        result = run(["./--help"], b"5", cwd=self.tmp.name)
        self.assertEqual(result.returncode, 0)
        with open(os.path.join(self.tmp.name, "--help"), "rb") as f:
            self.assertEqual(f.read(), wav([5]))


if __name__ == "__main__":
    common.main()
