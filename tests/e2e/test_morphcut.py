"""morphcut end to end: its output against chattora's own appends and
against the splitter applied to each whole line."""
import os
import random
import resource
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import common
from common import fold, fold_file, posix_only, run, run_with_faults, sjis, traced_writes
from morphemes import stored_bytes

CHATTORA = None
READ_ERROR = sjis("エラー　標準入力を読み込めません\n")
WRITE_ERROR = sjis("エラー　標準出力に書き込めません\n")
LOCK_ERROR = sjis("エラー　標準出力をロックできません\n")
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


class Failures(unittest.TestCase):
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
        common.check_options_read_nothing(self, "morphcut [FILE]...", version, sjis("漢字"))

    def test_the_fast_path_can_be_narrowed_and_never_widened(self):
        common.check_fast_path_narrows(self, "words")


TEXT = sjis("漢字カナ、ひらがなコーヒー。東京タワーです\n") * 3000  # 150 kB of output, its lines of every kind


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
        proc = subprocess.Popen([common.PROGRAM], stdin=subprocess.PIPE, stdout=out, stderr=subprocess.PIPE)
        proc.stdin.write(data)
        proc.stdin.close()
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
        self.assertEqual((proc.wait(timeout=60), proc.stderr.read()), (0, b""))
        self.assertEqual(self.corpus_bytes(), SEED_LINES + expected(TEXT))

    @posix_only
    def test_a_lock_kept_by_another_program_ends_it_without_a_write(self):
        self.write_corpus(SEED_LINES)
        with open(self.corpus, "ab") as out, common.corpus_lock_held(self.corpus):
            proc = self.start(out)
            status = proc.wait(timeout=60)
        self.assertEqual((status, proc.stderr.read()), (1, LOCK_ERROR))
        self.assertEqual(self.corpus_bytes(), SEED_LINES)

    @posix_only
    def test_it_never_writes_while_a_failed_chattora_write_is_undone(self):
        # chattora's first text does not fit, and its undo is slow (a run
        # descheduled or stopped there): morphcut, which cannot get the lock
        # in time, must write nothing, or the undo would cut its lines
        start = SEED_LINES * 10
        self.write_corpus(start)

        def set_limit():
            limit = len(start) + 5
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        results = []
        chattora = threading.Thread(target=lambda: results.append(run_with_faults(
            [], ["ftruncate:delay_enter=3000000"], self.corpus, program=CHATTORA, cwd=self.tmp.name,
            preexec_fn=set_limit)))
        chattora.start()
        for _ in range(3000):
            if os.path.getsize(self.corpus) > len(start):
                break
            time.sleep(0.01)
        with open(self.corpus, "ab") as out:
            proc = self.start(out)
            status = proc.wait(timeout=60)
        chattora.join()
        if results[0] is None:
            self.skipTest("strace is not installed")
        self.assertEqual((results[0].returncode, results[0].stderr), (1, CHATTORA_WRITE_ERROR))
        self.assertEqual((status, proc.stderr.read()), (1, LOCK_ERROR))
        self.assertEqual(self.corpus_bytes(), start)

    @posix_only
    def test_a_file_size_limit_stops_it_on_a_line_end(self):
        limit = 100000  # inside the output, which leaves in blocks of some 64 kB

        def set_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        with open(self.corpus, "wb") as out:
            result = subprocess.run([common.PROGRAM], input=TEXT, stdout=out, stderr=subprocess.PIPE,
                                    preexec_fn=set_limit, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (1, WRITE_ERROR))
        written = self.corpus_bytes()
        self.assertTrue(0 < len(written) < limit)
        self.assertTrue(expected(TEXT).startswith(written))
        self.assertTrue(written.endswith(b"\n"))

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
