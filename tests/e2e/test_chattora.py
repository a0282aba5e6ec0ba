"""chattora end to end: whole transcripts and whole corpus files."""
import os
import resource
import shutil
import subprocess
import tempfile
import time
import unittest

import common
from common import fold, fold_file, posix_only, run_with_closed, run_with_faults, sjis, writes_to_stderr
from morphemes import stored_bytes

PERSONA = sjis("ぽにの：")
FAREWELL = sjis("ぽにの：ばいば～い\n")
SEED = sjis("人工無能を人工人格に昇華させよう．")
SEED_LINES = sjis("人工無能\nを\n人工人格\nに\n昇華\nさせよう\n．\n")
FILE_ERROR = "エラー　ファイルmorph.txt"
APPEND_OPEN_ERROR = sjis(FILE_ERROR + "のオープンに失敗しました\n")
APPEND_WRITE_ERROR = sjis(FILE_ERROR + "に書き込めません\n")
MISSING_ERROR = sjis(FILE_ERROR + "がありません\n")
READ_ERROR = sjis(FILE_ERROR + "を読み込めません\n")
LOCK_ERROR = sjis(FILE_ERROR + "をロックできません\n")
OUTPUT_ERROR = sjis("エラー　標準出力に書き込めません\n")
LIMIT_WARNING = sjis("警告　形態素数を10000個に制限します\n")
ENDLESS_WARNING = sjis("警告　文が終わらないので打ち切ります\n")

USAGE = "使い方　chattora [--corpus FILE] [--turns N] [--seed N] [--first TEXT] [--utf8 | --sjis] [--no-utf8-check]"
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

    def stored_by(self, out, first=SEED):
        """What a complete run with this transcript stored: its first
        utterance and all it said but the last."""
        utterances = [line[len(PERSONA):] for line in out.split(b"\n")[:-3]]
        return b"".join(map(stored_bytes, [first] + utterances))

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
        self.assertEqual(corpus, FIRST_CORPUS + SEED_LINES + b"".join(map(stored_bytes, utterances)))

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

    def test_a_corpus_over_the_limit_warns_once(self):
        # every load uses the same first pairs: one warning says it all
        self.write_corpus(SEED_LINES * 1500)  # 10500 words
        result = self.run_in()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, LIMIT_WARNING)
        self.assert_complete(result.stdout)
        self.assertTrue(self.corpus_bytes().startswith(SEED_LINES * 1500 + SEED_LINES))


class NotWaiting(Run):
    @posix_only
    def test_an_output_pipe_that_does_not_wait_is_waited_on(self):
        import fcntl
        read, write = os.pipe()
        fcntl.fcntl(write, fcntl.F_SETFL, fcntl.fcntl(write, fcntl.F_GETFL) | os.O_NONBLOCK)
        filled = 0
        try:  # the pipe full before chattora writes: its first write finds no room
            while True:
                filled += os.write(write, b"x" * 4096)
        except BlockingIOError:
            pass
        self.write_corpus(SEED_LINES * 3000)
        proc = subprocess.Popen([common.PROGRAM], cwd=self.dir, stdout=write, stderr=subprocess.PIPE)
        os.close(write)
        out = b""
        while True:
            chunk = os.read(read, 512)
            if not chunk:
                break
            out += chunk
            time.sleep(0.001)
        os.close(read)
        err = proc.stderr.read()
        proc.stderr.close()
        self.assertEqual((proc.wait(timeout=60), err), (0, LIMIT_WARNING))
        self.assertEqual(out[:filled], b"x" * filled)
        self.assert_complete(fold(out[filled:]))


class WrongEncoding(Run):
    """A corpus that holds a line of UTF-8 among the lines its model reads is
    spoiled, and is refused before anything is appended to it, unless the
    user says that it is all Shift-JIS."""

    def test_a_line_of_utf8_in_the_corpus_is_refused_before_anything_is_appended(self):
        corpus = SEED_LINES * 3 + "人工知能\n".encode("utf-8") + SEED_LINES
        self.write_corpus(corpus)
        result = self.run_in()
        if common.WINDOWS:
            advice = common.to_sjis("morph.txt")
        else:
            advice = "iconv -f UTF-8 -t CP932 でShift-JISにしてください"
        message = sjis("エラー　ファイルmorph.txtの22行目はUTF-8のテキストです。" + advice +
                       "（Shift-JISのままなら --no-utf8-check で使えます）\n")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", message))
        self.assertEqual(self.corpus_bytes(), corpus)

    def test_no_utf8_check_takes_every_line_as_shift_jis(self):
        corpus = SEED_LINES * 3 + "人工知能\n".encode("utf-8") + SEED_LINES
        self.write_corpus(corpus)
        result = self.run_in(args=["--no-utf8-check"])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assert_complete(result.stdout)
        self.assertEqual(self.corpus_bytes(), corpus + self.stored_by(result.stdout))
        # the same run as on a corpus of Shift-JIS that looks like nothing else
        os.mkdir(os.path.join(self.dir, "sjis"))
        with open(os.path.join(self.dir, "sjis", "morph.txt"), "wb") as f:
            f.write(SEED_LINES * 3 + sjis("人工知能\n") + SEED_LINES)
        plain = self.run_in(os.path.join(self.dir, "sjis"))
        self.assertEqual((plain.returncode, plain.stderr), (0, b""))

    def test_shift_jis_that_is_valid_utf8_is_no_utf8_line(self):
        # the hiragana ゅゆょよらりる have second bytes E3-E9, and a kanji pair
        # can read as kanji in UTF-8: real Shift-JIS all the same
        corpus = SEED_LINES + sjis("辷らす\n莉子,莉絵\n閾値 閾値\n羚羊 茫洋\n") + SEED_LINES
        self.write_corpus(corpus)
        result = self.run_in()
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.corpus_bytes(), corpus + self.stored_by(result.stdout))


class OwnCorpus(Run):
    """Standard output or error that is the corpus would spoil it: the
    transcript learned from, or written over the appends."""

    @posix_only
    def test_standard_output_that_is_the_corpus_is_refused(self):
        for mode, before in (("wb", b""), ("ab", SEED_LINES)):
            with self.subTest(mode=mode):
                self.write_corpus(before)
                with open(self.corpus, mode) as out:
                    result = subprocess.run([common.PROGRAM], cwd=self.dir, stdout=out, stderr=subprocess.PIPE,
                                            timeout=60)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, sjis("エラー　標準出力がファイルmorph.txtです。会話でmorph.txtを壊さないよう、何も書きません\n")))
                self.assertEqual(self.corpus_bytes(), before)

    @posix_only
    def test_standard_error_that_is_the_corpus_gets_nothing(self):
        self.write_corpus(SEED_LINES)
        with open(self.corpus, "ab") as err:
            result = subprocess.run([common.PROGRAM], cwd=self.dir, stdout=subprocess.PIPE, stderr=err, timeout=60)
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertEqual(self.corpus_bytes(), SEED_LINES)

    @posix_only
    def test_a_corpus_that_can_be_written_but_not_read_is_left_as_it_is(self):
        # mode 0200: its text could never be learned from; root reads any
        # file, so the run is another user's
        if os.geteuid() != 0:
            self.skipTest("needs root, to run as another user")
        os.chmod(self.dir, 0o777)
        self.write_corpus(SEED_LINES)
        os.chmod(self.corpus, 0o222)
        # a copy the other user can reach, whatever the folders above the build allow
        program = common.program_copy(self.dir)
        result = subprocess.run(program, cwd=self.dir, capture_output=True, timeout=60, user=65534)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (1, b"", sjis("エラー　ファイルmorph.txtを読み込めません\n")))
        self.assertEqual(self.corpus_bytes(), SEED_LINES)


class EndlessWalks(Run):
    def test_no_full_stop_in_the_loaded_pairs(self):
        self.write_corpus(sjis("漢字\nカナ\nひらがな\n") * 3400)  # 10200 words, no full stop
        result = self.run_in()
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, LIMIT_WARNING + ENDLESS_WARNING * 20)
        self.assert_complete(result.stdout)

    @posix_only
    def test_a_corpus_that_is_a_link_to_dev_null(self):
        os.symlink("/dev/null", self.corpus)
        result = self.run_in()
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
        command = [common.PROGRAM]
        kwargs = {}
        if os.geteuid() == 0:
            # root reads any file: run as nobody, from a copy of the program
            # (under an emulator, of the binary it runs) in a folder that
            # nobody may enter, wherever the build is
            nobody = 65534
            os.chown(self.corpus, nobody, nobody)
            os.chmod(self.dir, 0o777)
            copies = os.path.join(self.dir, "bin")
            os.mkdir(copies)
            command = common.program_copy(copies)
            kwargs["user"] = nobody
        # a corpus that cannot be learned from is never grown, run after
        # run; it is there, and is not called missing
        for _ in range(3):
            result = subprocess.run(command, cwd=self.dir, capture_output=True, timeout=60, **kwargs)
            self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", READ_ERROR))
        os.chmod(self.corpus, 0o600)
        self.assertEqual(self.corpus_bytes(), SEED_LINES)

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
                if fd == 1:  # no transcript can be written: the run stops before it touches the corpus
                    self.assertEqual((result.returncode, result.stderr), (1, OUTPUT_ERROR))
                    self.assertEqual(corpus, SEED_LINES * 1500)
                    continue
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, LIMIT_WARNING if fd == 0 else b"")
                self.assert_complete(result.stdout)
                utterances = [line[len(PERSONA):] for line in result.stdout.split(b"\n")[:19]]
                self.assertEqual(corpus, SEED_LINES * 1501 + b"".join(map(stored_bytes, utterances)))

    @posix_only
    def test_each_message_is_one_write(self):
        self.write_corpus(SEED_LINES * 1500)
        writes = writes_to_stderr([], cwd=self.dir)
        if writes is None:
            self.skipTest("strace is not installed")
        self.assertEqual(writes, [LIMIT_WARNING])
        os.remove(self.corpus)
        os.mkdir(self.corpus)
        self.assertEqual(writes_to_stderr([], cwd=self.dir), [APPEND_OPEN_ERROR])


class Lines(Run):
    """Every append starts on a line of its own and ends with a line end."""

    def test_a_walk_that_ends_in_a_full_stop_with_more_after_it(self):
        # the walk goes 人工知能 -> 。」, a hand-written line that the stop
        # mark begins; its last morpheme 」 must still be closed
        self.write_corpus(sjis("人工知能\n。」\n") * 100)
        result = self.run_in()
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.count(b"\n"), 21)
        self.assertIn(sjis("ぽにの：人工知能。」\n"), result.stdout)
        corpus = self.corpus_bytes()
        self.assertEqual(corpus, sjis("人工知能\n。」\n") * 100 + self.stored_by(result.stdout))
        self.assertNotIn(sjis("」人工知能"), corpus)

    def test_a_last_line_without_its_line_end(self):
        for name, start in (("written by hand", SEED_LINES + sjis("人工")), ("a torn character", SEED_LINES + b"\x90")):
            with self.subTest(name):
                self.write_corpus(start)
                result = self.run_in()
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.corpus_bytes(), start + b"\n" + self.stored_by(result.stdout))


class InjectedFaults(Run):
    """What only an injected fault shows, each injected into the system calls
    on morph.txt alone."""

    def faulty_run(self, faults, limit=None):
        def set_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        result = run_with_faults([], faults, self.corpus, cwd=self.dir, preexec_fn=set_limit if limit else None)
        if result is None:
            self.skipTest("strace is not installed")
        return result

    @posix_only
    def test_a_read_error_is_never_taken_for_the_end_of_the_corpus(self):
        # 150 kB in 3300 words: a load needs three reads. A corpus that
        # cannot be read is never grown, not even by the seed sentence.
        start = (sjis("人工知能" * 5 + "人工無") + b"\n") * 3200 + SEED_LINES * 14
        for when in (1, 3):
            with self.subTest(read=when):
                self.write_corpus(start)
                result = self.faulty_run([f"read:error=EIO:when={when}"])
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", READ_ERROR))
                self.assertEqual(self.corpus_bytes(), start)

    @posix_only
    def test_a_size_that_cannot_be_asked_is_a_failed_append(self):
        # The corpus ends inside a line, as one edited by hand. Every call
        # that asks a size or moves to the end fails once, in turn: each
        # run either completes with its appends on lines of their own, or
        # fails with a message, having appended only whole texts.
        start = SEED_LINES * 3 + sjis("人工")
        complete = self.reference_corpus(start)
        for call in ("newfstatat", "fstat", "statx", "lseek"):
            for when in (1, 2, 3, 4):
                with self.subTest(call=call, when=when):
                    self.write_corpus(start)
                    result = self.faulty_run([f"{call}:error=EIO:when={when}"])
                    corpus = self.corpus_bytes()
                    if result.returncode == 0:
                        self.assertEqual((result.stderr, corpus), (b"", complete))
                        continue
                    self.assertEqual(result.returncode, 1)
                    self.assertIn(result.stderr, (APPEND_OPEN_ERROR, APPEND_WRITE_ERROR, MISSING_ERROR, READ_ERROR))
                    self.assertTrue(complete.startswith(corpus), corpus[len(start):])
                    self.assertTrue(corpus == start or corpus.endswith(b"\n"))

    def reference_corpus(self, start):
        """The corpus after a complete run from `start`, in a folder of its own."""
        with tempfile.TemporaryDirectory() as copy:
            with open(os.path.join(copy, "morph.txt"), "wb") as f:
                f.write(start)
            self.assertEqual(self.run_in(copy).returncode, 0)
            with open(os.path.join(copy, "morph.txt"), "rb") as f:
                return fold_file(f.read())

    @posix_only
    def test_a_failing_close_is_a_failed_write(self):
        self.write_corpus(SEED_LINES)
        result = self.faulty_run(["close:error=EIO"])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", APPEND_WRITE_ERROR))

    @posix_only
    def test_an_undo_that_fails_leaves_one_torn_line(self):
        # the text does not fit, and the cut that should undo it fails too
        # (as on a file that may only be appended to)
        start = SEED_LINES * 10
        self.write_corpus(start)
        result = self.faulty_run(["ftruncate:error=EPERM"], limit=len(start) + 5)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", APPEND_WRITE_ERROR))
        torn = start + SEED_LINES[:5]
        self.assertEqual(self.corpus_bytes(), torn)
        # the next run starts on a line of its own: only that line is lost
        result = self.run_in()
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.corpus_bytes(), torn + b"\n" + self.stored_by(result.stdout))

    @posix_only
    def test_a_short_write_after_a_line_of_another_writer_is_undone_whole(self):
        # The corpus ends inside a line: the append's line end goes first,
        # in the same write. Whatever part of the two the file takes, the
        # write is cut back to where it began.
        start = SEED_LINES * 10 + sjis("人工")
        for fits in (0, 1, 3):
            with self.subTest(fits=fits):
                self.write_corpus(start)
                result = self.faulty_run([], limit=len(start) + fits)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", APPEND_WRITE_ERROR))
                self.assertEqual(self.corpus_bytes(), start)

    def held_after_its_short_write(self, start, act):
        """A run whose first text does not fit after `start`, stopped after
        its short write and before its undo, with the lock held, while
        act() runs; returns what act returned and how the run ended."""
        def set_limit():
            limit = len(start) + 5
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        def make(delay):
            self.write_corpus(start)
            return common.HeldFault([], f"write:delay_exit={delay}:when=1", self.corpus, cwd=self.dir,
                                    preexec_fn=set_limit)
        return common.while_held(self, make, lambda: os.path.getsize(self.corpus) > len(start),
                                 "the run's short write", act)

    @posix_only
    def test_an_undo_never_cuts_what_another_writer_appended(self):
        # while the failed write returns, someone who takes no lock appends
        start = SEED_LINES * 10
        other = sjis("人工\n．\n")

        def append_without_the_lock():
            with open(self.corpus, "ab") as f:
                f.write(other)
        _, (status, _, err) = self.held_after_its_short_write(start, append_without_the_lock)
        self.assertEqual((status, err), (1, APPEND_WRITE_ERROR))
        self.assertEqual(self.corpus_bytes(), start + SEED_LINES[:5] + other)

    @posix_only
    def test_a_run_that_finds_the_lock_held_while_a_write_is_undone_writes_nothing(self):
        # one run's failed write is being undone, slowly (a run descheduled
        # or stopped there); another that cannot get the lock in time must
        # write nothing at all, or the undo would cut its text
        start = SEED_LINES * 10
        other, (status, _, err) = self.held_after_its_short_write(start, self.run_in)
        self.assertEqual((status, err), (1, APPEND_WRITE_ERROR))
        self.assertEqual((other.returncode, other.stdout, other.stderr), (1, b"", LOCK_ERROR))
        self.assertEqual(self.corpus_bytes(), start)


class Lock(Run):
    @posix_only
    def test_a_run_waits_for_the_lock_and_appends_once_it_is_free(self):
        self.write_corpus(SEED_LINES)
        with common.corpus_lock_held(self.corpus) as held:
            proc = subprocess.Popen([common.PROGRAM], cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            common.expect_waiting(self, proc, held, SEED_LINES)
        out, err = proc.communicate(timeout=60)
        self.assertEqual((proc.returncode, err), (0, b""))
        self.assertEqual(self.corpus_bytes(), SEED_LINES + self.stored_by(out))

    @posix_only
    def test_a_lock_kept_by_another_program_ends_the_run_without_a_write(self):
        self.write_corpus(SEED_LINES)
        with common.corpus_lock_held(self.corpus):
            result = self.run_in()
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", LOCK_ERROR))
        self.assertEqual(self.corpus_bytes(), SEED_LINES)

    @posix_only
    def test_the_lock_is_waited_for_by_the_clock(self):
        # Each try for the lock made slow (4 ms): the wait of two seconds
        # takes far fewer tries than the 2000 of one millisecond each that
        # a count of tries would make.
        self.write_corpus(SEED_LINES)
        with common.corpus_lock_held(self.corpus):
            traced = common.traced_calls([], "fcntl", self.corpus, ["fcntl:delay_exit=4000"], cwd=self.dir)
        if traced is None:
            self.skipTest("strace is not installed")
        result, tries = traced
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", LOCK_ERROR))
        self.assertGreater(tries, 1)
        self.assertLess(tries, 1000)
        self.assertEqual(self.corpus_bytes(), SEED_LINES)


class Options(Run):
    def test_help_names_what_works_on_the_host(self):
        common.check_help_names_the_host(self)

    def test_help_and_version_touch_no_corpus(self):
        version = os.environ["SUITE_VERSION"]
        for option in ("--help", "--version"):
            with self.subTest(option):
                result = self.run_in(args=[option])
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                if option == "--help":
                    common.check_help(self, result.stdout, "chattora")
                else:
                    self.assertEqual(result.stdout, f"chattora {version}\n".encode())
                self.assertEqual(os.listdir(self.dir), [])

    def test_any_other_argument_is_refused_and_touches_nothing(self):
        # a typo must not change the corpus, nor make one
        for args in (["-h"], ["--help", "extra"], ["--version", "--help"], ["morph.txt"], [""], ["--no-utf8-check=x"],
                     ["--no-utf8"], ["--turn=3"], ["--corpus=x", "y"]):
            for corpus in (None, SEED_LINES):
                with self.subTest(args=args, corpus=corpus is not None):
                    if corpus is None:
                        if os.path.exists(self.corpus):
                            os.remove(self.corpus)
                    else:
                        self.write_corpus(corpus)
                    result = self.run_in(args=args)
                    message = common.refused("chattora", args[-1] if args[0].startswith("--corpus") else args[0], USAGE)
                    self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", message))
                    self.assertEqual(os.listdir(self.dir), [] if corpus is None else ["morph.txt"])
                    if corpus is not None:
                        self.assertEqual(self.corpus_bytes(), corpus)


def transcript_lines(out):
    return out.split(b"\n")[:-1]


class ChosenRuns(Run):
    """The options change the run as they say and nothing else: a run of N
    turns is the first N turns of a longer one, the default seed given is
    the default run, and a corpus of another name grows as morph.txt would."""

    def test_turns_are_the_first_turns_of_the_default_run(self):
        for turns in (1, 3, 20):
            with self.subTest(turns=turns):
                if os.path.exists(self.corpus):
                    os.remove(self.corpus)
                result = self.run_in(args=["--turns", str(turns)])
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                expected = b"\n".join(transcript_lines(FIRST_TRANSCRIPT)[:turns]) + b"\n" + FAREWELL
                self.assertEqual(result.stdout, expected)
                self.assertEqual(self.corpus_bytes(), self.stored_by(result.stdout))
        os.remove(self.corpus)
        result = self.run_in(args=["--turns=10000"])
        lines = transcript_lines(result.stdout)
        self.assertEqual((result.returncode, result.stderr, len(lines)), (0, LIMIT_WARNING, 10001))
        self.assertEqual(lines[:20], transcript_lines(FIRST_TRANSCRIPT)[:20])
        self.assertEqual(lines[-1] + b"\n", FAREWELL)

    def test_the_seed_gives_one_transcript_for_one_corpus(self):
        result = self.run_in(args=["--seed", "32768"])
        self.assertEqual((result.returncode, result.stdout, self.corpus_bytes()), (0, FIRST_TRANSCRIPT, FIRST_CORPUS))
        for seed in ("0", "1", "4294967295"):
            with self.subTest(seed=seed):
                runs = []
                for _ in range(2):
                    self.write_corpus(FIRST_CORPUS)
                    result = self.run_in(args=["--seed=" + seed])
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assert_complete(result.stdout)
                    self.assertEqual(self.corpus_bytes(), FIRST_CORPUS + self.stored_by(result.stdout))
                    runs.append(result.stdout)
                self.assertEqual(runs[0], runs[1])
        self.write_corpus(FIRST_CORPUS)
        other = self.run_in(args=["--seed", "1"]).stdout
        self.write_corpus(FIRST_CORPUS)
        self.assertNotEqual(other, self.run_in().stdout)  # the seed is used

    def test_a_corpus_of_another_name_grows_as_morph_txt_would(self):
        name = "my corpus.txt"
        result = self.run_in(args=["--corpus", name])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, FIRST_TRANSCRIPT, b""))
        self.assertEqual(os.listdir(self.dir), [name])
        with open(os.path.join(self.dir, name), "rb") as f:
            self.assertEqual(fold_file(f.read()), FIRST_CORPUS)

    def test_the_messages_name_the_corpus_given(self):
        name = os.path.join(self.dir, "会話.txt")
        with open(name, "wb") as f:
            f.write(SEED_LINES + "人工知能\n".encode("utf-8"))
        result = self.run_in(args=["--corpus=" + name])
        if common.WINDOWS:
            advice = common.to_sjis(name)
        else:
            advice = "iconv -f UTF-8 -t CP932 でShift-JISにしてください"
        message = (sjis("エラー　ファイル") + sjis(name) + sjis("の8行目はUTF-8のテキストです。" + advice +
                   "（Shift-JISのままなら --no-utf8-check で使えます）\n"))
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", message))
        missing = os.path.join(self.dir, "no", "such.txt")
        result = self.run_in(args=["--corpus", missing])
        self.assertEqual((result.returncode, result.stderr),
                         (1, sjis("エラー　ファイル") + missing.encode() + sjis("のオープンに失敗しました\n")))

    @posix_only
    def test_standard_output_that_is_the_corpus_given_is_refused(self):
        name = os.path.join(self.dir, "c.txt")
        self.write_corpus(SEED_LINES)
        with open(name, "wb") as f:
            f.write(SEED_LINES)
        with open(name, "ab") as out:
            result = subprocess.run([common.PROGRAM, "--corpus", name], cwd=self.dir, stdout=out,
                                    stderr=subprocess.PIPE, timeout=60)
        message = sjis("エラー　標準出力がファイル") + name.encode() + sjis("です。会話で") + name.encode() + \
            sjis("を壊さないよう、何も書きません\n")
        self.assertEqual((result.returncode, result.stderr), (1, message))
        with open(name, "rb") as f:
            self.assertEqual(f.read(), SEED_LINES)

    @posix_only
    def test_the_first_text_comes_in_the_locales_encoding(self):
        text = "今日は良い天気ですね。"
        morphcut = os.path.join(os.path.dirname(common.PROGRAM), "morphcut")
        cut = subprocess.run([morphcut, "--sjis"], input=sjis(text + "\n"), capture_output=True, check=True).stdout
        runs = {}
        for locale, argument in (("C.UTF-8", text.encode("utf-8")), ("ja_JP.SJIS", sjis(text)),
                                 ("C", text.encode("utf-8")), ("C", sjis(text)),
                                 ("C.UTF-8", "今日は良い天気て\u3099すね。".encode("utf-8"))):
            with self.subTest(locale=locale, argument=argument):
                if os.path.exists(self.corpus):
                    os.remove(self.corpus)
                env = dict(os.environ, LC_ALL=locale)
                result = self.run_in(args=[b"--first", argument], env=env)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assert_complete(result.stdout)
                stored = self.corpus_bytes()
                self.assertEqual(stored[:len(cut)], cut)
                self.assertEqual(stored, self.stored_by(result.stdout, sjis(text)))
                runs[locale, argument] = result.stdout
        self.assertEqual(len(set(runs.values())), 1)  # a combining voiced mark too makes で

    @posix_only
    def test_a_first_text_of_the_longest_length_is_taken(self):
        text = "漢" * 255 + "。"  # 512 bytes: one too many
        result = self.run_in(args=["--first", text], env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual((result.returncode, result.stderr),
                         (1, sjis("エラー　--firstの文が長すぎます。Shift-JISで511バイトまでです\n")))
        text = "漢" * 254 + "。" + "a"  # 511 bytes
        result = self.run_in(args=["--first", text], env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.corpus_bytes()[:10], sjis("漢漢漢漢漢"))

    def test_values_that_are_refused_touch_nothing(self):
        no_walk = sjis("エラー　--firstの文では会話が始まりません。コーパスに語の組がなく、文の形態素は二つ未満です\n")
        cases = [
            (["--turns", "0"], None, sjis("エラー　オプション--turnsの値0は使えません。1から10000までの整数です\n") + sjis(USAGE + "\n")),
            (["--turns=10001"], None, sjis("エラー　オプション--turnsの値10001は使えません。1から10000までの整数です\n") + sjis(USAGE + "\n")),
            (["--turns", "two"], None, sjis("エラー　オプション--turnsの値twoは使えません。1から10000までの整数です\n") + sjis(USAGE + "\n")),
            (["--seed", "-1"], None, sjis("エラー　オプション--seedの値-1は使えません。0から4294967295までの整数です\n") + sjis(USAGE + "\n")),
            (["--seed=4294967296"], None, sjis("エラー　オプション--seedの値4294967296は使えません。0から4294967295までの整数です\n") + sjis(USAGE + "\n")),
            (["--seed"], None, sjis("エラー　オプション--seedには値が要ります。使い方は chattora --help で出ます\n") + sjis(USAGE + "\n")),
            (["--corpus", "-"], None, sjis("エラー　--corpusに-は使えません。コーパスはファイルの名前で指定してください\n") + sjis(USAGE + "\n")),
            (["--first", "あ"], None, no_walk),
            (["--first="], None, no_walk),
            (["--first", "漢字"], sjis("漢字\n"), no_walk),  # one line and one morpheme: the lines are not pairs yet
        ]
        if not common.WINDOWS:
            cases += [(["--first", "a\U0001F600"], None, sjis("エラー　--firstの文の2文字目はShift-JISにできません\n")),
                      ([b"--first", b"\x82\xa0\xff"], None, sjis("エラー　--firstの文の1文字目はShift-JISにできません\n"))]
        for args, corpus, message in cases:
            with self.subTest(args=args, corpus=corpus):
                if os.path.exists(self.corpus):
                    os.remove(self.corpus)
                if corpus is not None:
                    self.write_corpus(corpus)
                result = self.run_in(args=args, env=dict(os.environ, LC_ALL="C.UTF-8"))
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", message))
                self.assertEqual(os.listdir(self.dir), [] if corpus is None else ["morph.txt"])
                if corpus is not None:
                    self.assertEqual(self.corpus_bytes(), corpus)
        self.write_corpus(SEED_LINES)  # with pairs to walk, one morpheme is enough
        result = self.run_in(args=["--first", "あ"], env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(self.corpus_bytes(), SEED_LINES + self.stored_by(result.stdout, sjis("あ")))


def utf8_of(transcript):
    return transcript.decode("cp932").encode("utf-8")


class TranscriptEncoding(Run):
    """The transcript goes in UTF-8 where it is asked for or read at a
    UTF-8 terminal; the corpus stays Shift-JIS, and files and pipes get the
    Shift-JIS bytes of before."""

    def test_the_option_or_the_setting_names_the_transcripts_encoding(self):
        cases = [
            ([], {}, FIRST_TRANSCRIPT, b""),
            (["--utf8"], {}, utf8_of(FIRST_TRANSCRIPT), b""),
            (["--utf8", "--sjis"], {}, FIRST_TRANSCRIPT, b""),
            (["--sjis", "--utf8"], {}, utf8_of(FIRST_TRANSCRIPT), b""),
            ([], {"SUITE_TEXT": "UTF-8"}, utf8_of(FIRST_TRANSCRIPT), b""),
            (["--sjis"], {"SUITE_TEXT": "utf8"}, FIRST_TRANSCRIPT, b""),
            ([], {"SUITE_TEXT": "latin1"}, FIRST_TRANSCRIPT,
             sjis("警告　SUITE_TEXTの値「latin1」は使えないので無視します（使える値：utf-8 sjis）\n")),
        ]
        for args, env, transcript, message in cases:
            with self.subTest(args=args, env=env):
                if os.path.exists(self.corpus):
                    os.remove(self.corpus)
                result = self.run_in(args=args, env=dict(os.environ, **env))
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, transcript, message))
                self.assertEqual(self.corpus_bytes(), FIRST_CORPUS)

    @posix_only
    def test_bytes_with_no_unicode_form_are_counted_once(self):
        # an unassigned pair, twice in the first utterance: each walk says it
        first = b"\x85\x40\x85\x40" + sjis("。")
        result = self.run_in(args=["--utf8", "--turns", "2", "--first", first], env=dict(os.environ, LC_ALL="C"))
        self.assertEqual(result.stdout, utf8_of(PERSONA) + "\ufffd\ufffd。\n".encode() + utf8_of(PERSONA) +
                         "\ufffd\ufffd。\n".encode() + utf8_of(FAREWELL))
        self.assertEqual((result.returncode, result.stderr),
                         (0, sjis("警告　出力の4文字はUnicodeにないのでU+FFFDにしました。最初は1行目の9バイト目です\n")))
        self.assertEqual(self.corpus_bytes(), stored_bytes(first) * 2)

    @posix_only
    def test_a_terminal_of_a_utf8_locale_reads_utf8(self):
        for locale, transcript in (("C.UTF-8", utf8_of(FIRST_TRANSCRIPT)), ("ja_JP.UTF-8", utf8_of(FIRST_TRANSCRIPT)),
                                   ("C", FIRST_TRANSCRIPT), (None, FIRST_TRANSCRIPT)):
            with self.subTest(locale=locale):
                if os.path.exists(self.corpus):
                    os.remove(self.corpus)
                env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_CTYPE", "LANG", "SUITE_TEXT")}
                if locale is not None:
                    env["LC_ALL"] = locale
                status, err, shown = common.output_at_a_terminal([common.PROGRAM], env, cwd=self.dir)
                self.assertEqual((status, err, shown), (0, b"", transcript))
                self.assertEqual(self.corpus_bytes(), FIRST_CORPUS)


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
        texts = {stored_bytes(SEED)}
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
                    texts.add(stored_bytes(line[len(PERSONA):]))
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
