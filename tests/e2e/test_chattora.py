"""chattora end to end: whole transcripts and whole corpus files."""
import os
import resource
import shutil
import subprocess
import tempfile
import time
import unittest

import common
from common import fold, fold_file, posix_only, run_with_closed, sjis, writes_to_stderr
from morphemes import append_bytes

PERSONA = sjis("ぽにの：")
FAREWELL = sjis("ぽにの：ばいば～い\n")
SEED = sjis("人工無能を人工人格に昇華させよう．")
SEED_LINES = sjis("人工無能\nを\n人工人格\nに\n昇華\nさせよう\n．\n")
FILE_ERROR = "エラー　ファイルmorph.txt"
APPEND_OPEN_ERROR = sjis(FILE_ERROR + "のオープンに失敗しました\n")
APPEND_WRITE_ERROR = sjis(FILE_ERROR + "に書き込めません\n")
READ_OPEN_ERROR = sjis(FILE_ERROR + "がありません\n")
OUTPUT_ERROR = sjis("エラー　標準出力に書き込めません\n")
LIMIT_WARNING = sjis("警告　形態素数を10000個に制限します\n")
ENDLESS_WARNING = sjis("警告　文が終わらないので打ち切ります\n")
HELP = sjis("使い方　chattora [--help | --version]\n"
            "作業ディレクトリのmorph.txtから学んで自分と20回話し、21行の会話を標準出力に書きます。\n")

FIRST_TRANSCRIPT = sjis(
    "ぽにの：させよう．\n"
    + "ぽにの：人工知能人工人格に昇華させよう．\n" * 2
    + "ぽにの：させよう．\n" * 17
    + "ぽにの：ばいば～い\n")
FIRST_CORPUS = (SEED_LINES + sjis("させよう\n．\n")
                + sjis("人工知能人工人格\nに\n昇華\nさせよう\n．\n") * 2
                + sjis("させよう\n．\n") * 16)


class Run(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.corpus = os.path.join(self.dir, "morph.txt")

    def tearDown(self):
        self.tmp.cleanup()

    def run_in(self, directory=None, args=(), **kwargs):
        result = subprocess.run([common.PROGRAM, *args], cwd=directory or self.dir, capture_output=True,
                                timeout=60, **kwargs)
        result.stdout = fold(result.stdout)
        result.stderr = fold(result.stderr)
        return result

    def corpus_bytes(self):
        with open(self.corpus, "rb") as f:
            return fold_file(f.read())

    def write_corpus(self, data):
        with open(self.corpus, "wb") as f:
            f.write(data)

    def run_limited(self, limit, directory=None):
        """A run whose files may not grow past `limit` bytes."""
        def set_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        return self.run_in(directory, preexec_fn=set_limit)

    def assert_complete(self, out):
        lines = out.split(b"\n")
        self.assertEqual(len(lines), 22, out)  # 21 lines and nothing after the last line end
        self.assertEqual(lines[21], b"")
        self.assertEqual(lines[20] + b"\n", FAREWELL)
        for line in lines[:20]:
            self.assertTrue(line.startswith(PERSONA), line)
            self.assertIn(line[-2:], (sjis("．"), sjis("。")), line)


class FirstRuns(Run):
    def test_first_run_in_an_empty_directory(self):
        result = self.run_in()
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout, FIRST_TRANSCRIPT)
        self.assertEqual(self.corpus_bytes(), FIRST_CORPUS)
        self.assertEqual(self.corpus_bytes().count(b"\n"), 51)

    def test_a_second_run_appends_the_seed_sentence_again(self):
        self.run_in()
        result = self.run_in()
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assert_complete(result.stdout)
        corpus = self.corpus_bytes()
        self.assertTrue(corpus.startswith(FIRST_CORPUS + SEED_LINES))
        # the rest is utterances 1 to 19 of the second run, split into morphemes
        utterances = [line[len(PERSONA):] for line in result.stdout.split(b"\n")[:19]]
        self.assertEqual(corpus, FIRST_CORPUS + SEED_LINES + b"".join(map(append_bytes, utterances)))

    def test_identical_corpora_give_identical_runs(self):
        for _ in range(3):
            self.run_in()
        copy = os.path.join(self.dir, "copy")
        os.mkdir(copy)
        shutil.copy(self.corpus, copy)
        first = self.run_in()
        second = self.run_in(copy)
        self.assertEqual(first.stdout, second.stdout)
        with open(os.path.join(copy, "morph.txt"), "rb") as f:
            self.assertEqual(self.corpus_bytes(), fold_file(f.read()))

    def test_a_corpus_over_the_limit_warns_before_every_utterance(self):
        self.write_corpus(SEED_LINES * 1500)  # 10500 words
        result = self.run_in()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, LIMIT_WARNING * 20)
        self.assert_complete(result.stdout)
        self.assertTrue(self.corpus_bytes().startswith(SEED_LINES * 1500 + SEED_LINES))


class EndlessWalks(Run):
    def test_no_full_stop_in_the_loaded_pairs(self):
        self.write_corpus(sjis("漢字\nカナ\nひらがな\n") * 3400)  # 10200 words, no full stop
        start = time.monotonic()
        result = self.run_in()
        if not os.environ.get("SUITE_EMULATED"):  # no walk may run on for long; emulators start slowly
            self.assertLess(time.monotonic() - start, 2)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, (LIMIT_WARNING + ENDLESS_WARNING) * 20)
        self.assert_complete(result.stdout)

    @posix_only
    def test_a_corpus_that_is_a_link_to_dev_null(self):
        os.symlink("/dev/null", self.corpus)
        start = time.monotonic()
        result = self.run_in()
        if not os.environ.get("SUITE_EMULATED"):  # no walk may run on for long; emulators start slowly
            self.assertLess(time.monotonic() - start, 2)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, ENDLESS_WARNING * 20)
        self.assert_complete(result.stdout)
        # each walk closes at once, after its start word
        self.assertEqual(result.stdout.split(b"\n")[0], PERSONA + sjis("させよう．"))

    def test_a_corpus_written_with_cr_lf_reads_as_with_lf(self):
        for _ in range(2):
            self.run_in()
        unix = self.corpus_bytes()
        copy = os.path.join(self.dir, "copy")
        os.mkdir(copy)
        with open(os.path.join(copy, "morph.txt"), "wb") as f:
            f.write(unix.replace(b"\n", b"\r\n"))
        self.assertEqual(self.run_in(copy).stdout, self.run_in().stdout)

    def test_a_hand_written_corpus_of_anything(self):
        junk = (b"\x00\xff\x80\r\n" + sjis("漢字") * 40 + b"\r\n" + bytes(range(256)) + b"\n\n"
                + sjis("、，") + b"\x83")
        self.write_corpus(junk * 50)
        result = self.run_in()
        self.assertEqual(result.returncode, 0)
        self.assert_complete(result.stdout)
        with open(self.corpus, "rb") as f:
            self.assertTrue(f.read().startswith(junk * 50))


class Failures(Run):
    @unittest.skipIf(os.environ.get("SUITE_EMULATED"), "the emulator's start-up script cannot start in a removed directory")
    @posix_only
    def test_a_corpus_that_cannot_be_created(self):
        gone = os.path.join(self.dir, "gone")
        os.mkdir(gone)
        result = subprocess.run(["sh", "-c", 'cd "$1" && rmdir "$1" && exec "$2"', "sh", gone, common.PROGRAM],
                                capture_output=True, timeout=60)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", APPEND_OPEN_ERROR))

    def test_a_corpus_that_is_a_directory(self):
        os.mkdir(self.corpus)
        result = self.run_in()
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", APPEND_OPEN_ERROR))

    @posix_only
    def test_a_corpus_that_cannot_be_read(self):
        # Appending works, reading does not: a write-only file, for a user
        # whom the file's permissions bind.
        self.write_corpus(SEED_LINES)
        os.chmod(self.corpus, 0o200)
        program = common.PROGRAM
        kwargs = {}
        if os.geteuid() == 0:
            # root reads any file: run as nobody, from a copy that nobody can reach
            nobody = 65534
            os.chown(self.corpus, nobody, nobody)
            os.chmod(self.dir, 0o777)
            program = shutil.copy(common.PROGRAM, os.path.join(self.dir, "chattora"))
            kwargs["user"] = nobody
        result = subprocess.run([program], cwd=self.dir, capture_output=True, timeout=60, **kwargs)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", READ_OPEN_ERROR))
        os.chmod(self.corpus, 0o600)
        self.assertEqual(self.corpus_bytes(), SEED_LINES + SEED_LINES)

    @posix_only
    def test_a_corpus_that_cannot_be_written(self):
        os.symlink("/dev/full", self.corpus)
        result = self.run_in()
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", APPEND_WRITE_ERROR))

    @posix_only
    def test_output_that_cannot_be_written(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([common.PROGRAM], cwd=self.dir, stdout=full, stderr=subprocess.PIPE,
                                    timeout=60)
        self.assertEqual((result.returncode, result.stderr), (1, OUTPUT_ERROR))
        # the run stopped at its first line: the corpus holds only the seed sentence
        self.assertEqual(self.corpus_bytes(), SEED_LINES)


class Faults(Run):
    @posix_only
    def test_a_failed_append_leaves_the_corpus_as_it_was(self):
        start = SEED_LINES * 10
        # (room left in the file, lines written, corpus afterwards)
        cases = [
            (len(SEED_LINES) - 1, b"", start),  # the first text does not fit
            (len(SEED_LINES) + 5, FIRST_TRANSCRIPT.split(b"\n")[0] + b"\n", start + SEED_LINES),
        ]
        for room, lines, corpus in cases:
            with self.subTest(room=room):
                self.write_corpus(start)
                result = self.run_limited(len(start) + room)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, lines, APPEND_WRITE_ERROR))
                self.assertEqual(self.corpus_bytes(), corpus)

    @posix_only
    def test_a_lock_that_another_program_keeps_never_hangs_a_run(self):
        import fcntl
        self.write_corpus(SEED_LINES)
        with open(self.corpus, "ab") as held:
            fcntl.lockf(held, fcntl.LOCK_EX)
            result = self.run_in()
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assert_complete(result.stdout)
        self.assertTrue(self.corpus_bytes().startswith(SEED_LINES + SEED_LINES))

    @posix_only
    def test_a_fifo_is_no_corpus(self):
        os.mkfifo(self.corpus)
        # with nobody at the other end, and with a reader there
        result = self.run_in()
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", APPEND_OPEN_ERROR))
        reader = os.open(self.corpus, os.O_RDONLY | os.O_NONBLOCK)
        try:
            result = self.run_in()
        finally:
            os.close(reader)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", APPEND_OPEN_ERROR))

    @posix_only
    def test_a_closed_standard_stream(self):
        self.write_corpus(SEED_LINES * 1500)  # over the limit: a warning before every utterance
        for fd in (0, 1, 2):
            with self.subTest(fd=fd):
                self.write_corpus(SEED_LINES * 1500)
                result = run_with_closed(fd, cwd=self.dir)
                corpus = self.corpus_bytes()
                if fd == 1:  # the first line cannot be written: the run stops there
                    self.assertEqual((result.returncode, result.stderr), (1, LIMIT_WARNING + OUTPUT_ERROR))
                    self.assertEqual(corpus, SEED_LINES * 1501)
                    continue
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, LIMIT_WARNING * 20 if fd == 0 else b"")
                self.assert_complete(result.stdout)
                utterances = [line[len(PERSONA):] for line in result.stdout.split(b"\n")[:19]]
                self.assertEqual(corpus, SEED_LINES * 1501 + b"".join(map(append_bytes, utterances)))

    @posix_only
    def test_each_message_is_one_write(self):
        self.write_corpus(SEED_LINES * 1500)
        writes = writes_to_stderr([], cwd=self.dir)
        if writes is None:
            self.skipTest("strace is not installed")
        self.assertEqual(writes, [LIMIT_WARNING] * 20)
        os.remove(self.corpus)
        os.mkdir(self.corpus)
        self.assertEqual(writes_to_stderr([], cwd=self.dir), [APPEND_OPEN_ERROR])


class Options(Run):
    def test_help_and_version_touch_no_corpus(self):
        version = os.environ["SUITE_VERSION"]
        for option, expected in (("--help", HELP), ("--version", f"chattora {version}\n".encode())):
            with self.subTest(option):
                result = self.run_in(args=[option])
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, expected, b""))
                self.assertEqual(os.listdir(self.dir), [])

    def test_other_arguments_are_still_ignored(self):
        result = self.run_in(args=["-h"])
        self.assertEqual(result.stdout, FIRST_TRANSCRIPT)


class Concurrent(Run):
    RUNS = 8

    @posix_only
    def test_texts_of_runs_at_once_never_tear(self):
        # a corpus large enough that the runs overlap; half the runs may not
        # let the file grow by more than a run of its own appends, so that
        # their appends fail, however the runs are scheduled, while the
        # others' go on, and must leave no trace
        start = SEED_LINES * 1000
        self.write_corpus(start)
        limit = len(start) + 150  # one run alone appends some 270 bytes

        def set_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        procs = [subprocess.Popen([common.PROGRAM], cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  preexec_fn=set_limit if k % 2 else None) for k in range(self.RUNS)]
        outputs = [(p.communicate(timeout=60), p.returncode) for p in procs]
        texts = {append_bytes(SEED)}
        failed = 0
        for (out, err), status in outputs:
            if status == 1:
                self.assertEqual(err, APPEND_WRITE_ERROR)
                failed += 1
            else:
                self.assertEqual((status, err), (0, b""))
                self.assert_complete(out)
            for line in out.split(b"\n")[:19]:
                if line:
                    texts.add(append_bytes(line[len(PERSONA):]))
        self.assertGreater(failed, 0)
        corpus = self.corpus_bytes()
        self.assertTrue(corpus.startswith(start))
        rest = corpus[len(start):]
        # every stretch of the rest is one whole text that some run appended
        reachable = [False] * (len(rest) + 1)
        reachable[0] = True
        for pos in range(len(rest)):
            if reachable[pos]:
                for text in texts:
                    if rest.startswith(text, pos):
                        reachable[pos + len(text)] = True
        self.assertTrue(reachable[len(rest)])
        self.assertGreaterEqual(rest.count(SEED_LINES), self.RUNS // 2)


if __name__ == "__main__":
    common.main()
