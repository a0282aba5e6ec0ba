"""The Windows programs as a Windows user runs them, with cmd making the
pipes and the redirections (under Wine, a pipe is a file that cmd makes):
every byte arrives, in order, far past 64 KiB, with the host's CR LF."""
import os
import subprocess
import sys
import tempfile
import unittest

import common
from common import sjis
from morphemes import stored_bytes
from test_chattora import FIRST_TRANSCRIPT
from test_runsift import reference_runs

PROGRAMS = {}
HOLD_FILE = None  # the helper that holds a file without sharing it
# 3000 lines of every kind of morpheme: 150 kB of them
TEXT = sjis("漢字カナ、ひらがなコーヒー。東京タワーです\r\n") * 3000


def crlf(text):
    return text.replace(b"\n", b"\r\n")


def morphemes_of(data):
    return b"".join(stored_bytes(line) for line in data.replace(b"\r", b"").split(b"\n") if line)


class CmdPipes(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.wine = None
        for name, path in PROGRAMS.items():
            command = common.program_copy(self.dir, path)
            self.wine = command[:-1]
            os.rename(command[-1], os.path.join(self.dir, name + ".exe"))
        with open(os.path.join(self.dir, "in.txt"), "wb") as f:
            f.write(TEXT)

    def tearDown(self):
        self.tmp.cleanup()

    def cmd(self, line):
        """What cmd makes of `line` in the test's folder."""
        result = subprocess.run([*self.wine, "cmd", "/c", line], cwd=self.dir, capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def file(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def test_output_through_a_pipe(self):
        cut = morphemes_of(TEXT)
        self.assertGreater(len(cut), 1 << 17)
        cases = [
            ("morphcut.exe in.txt | runsift.exe > out.txt", reference_runs(cut)),
            ("morphcut.exe in.txt | morphcut.exe > out.txt", morphemes_of(cut)),
            ("type in.txt | morphcut.exe | runsift.exe > out.txt", reference_runs(cut)),
        ]
        for line, expected in cases:
            with self.subTest(line):
                self.cmd(line)
                self.assertEqual(self.file("out.txt"), crlf(expected))

    def test_output_to_a_file_new_or_appended_to(self):
        cut = crlf(morphemes_of(TEXT))
        self.cmd("morphcut.exe in.txt > new.txt")
        self.assertEqual(self.file("new.txt"), cut)
        self.cmd("morphcut.exe in.txt >> new.txt")
        self.assertEqual(self.file("new.txt"), cut * 2)

    def test_a_large_file_on_several_threads_into_a_file(self):
        # in pieces on several threads, byte for byte what one thread writes
        big = TEXT * 8
        with open(os.path.join(self.dir, "big.txt"), "wb") as f:
            f.write(big)
        cut = crlf(morphemes_of(big))
        for threads in ("1", "4"):
            with self.subTest(threads=threads):
                self.cmd(f"set SUITE_THREADS={threads}&& morphcut.exe big.txt > new.txt && morphcut.exe big.txt >> new.txt")
                self.assertEqual(self.file("new.txt"), cut * 2)

    def test_a_message_comes_between_the_outputs_of_the_files(self):
        # the C runtime would hold standard error back when it is a file
        with open(os.path.join(self.dir, "k.txt"), "wb") as f:
            f.write(sjis("漢字カナ。\r\n人工知能\r\n"))
        error = crlf(sjis("エラー　ファイルnosuchをオープンできません\n"))
        cases = [("morphcut.exe", crlf(sjis("漢字\nカナ\n。\n人工知能\n"))), ("runsift.exe", sjis("漢字カ\r\nナ\r\n人工知能"))]
        for program, output in cases:
            with self.subTest(program):
                line = f"{program} k.txt nosuch k.txt > mix.txt 2>&1"
                result = subprocess.run([*self.wine, "cmd", "/c", line], cwd=self.dir, capture_output=True, timeout=120)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(self.file("mix.txt"), output + error + output)

    def test_a_corpus_that_another_program_holds_is_waited_for(self):
        # held without sharing, as an editor or the >> of cmd may hold it:
        # chattora waits as it waits for the lock, and past that wait gives
        # the lock's message, the corpus untouched
        corpus = os.path.join(self.dir, "morph.txt")
        with open(corpus, "wb") as f:
            f.write(sjis("漢字\r\n"))
        for let_go in (True, False):
            with self.subTest(let_go=let_go):
                before = self.file("morph.txt")
                hold = subprocess.Popen([*self.wine, HOLD_FILE, "morph.txt"], cwd=self.dir, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
                self.assertEqual(hold.stdout.readline().strip(), b"held")
                chattora = subprocess.Popen([*self.wine, "chattora.exe"], cwd=self.dir, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE)
                if let_go:
                    hold.communicate(b"\n", timeout=60)
                out, err = chattora.communicate(timeout=120)
                if not let_go:
                    hold.communicate(b"\n", timeout=60)
                if let_go:
                    self.assertEqual((chattora.returncode, err), (0, b""))
                    self.assertEqual(out.count(b"\r\n"), 21)
                else:
                    self.assertEqual((chattora.returncode, out), (1, b""))
                    self.assertEqual(err, crlf(sjis("エラー　ファイルmorph.txtをロックできません\n")))
                    self.assertEqual(self.file("morph.txt"), before)

    def test_the_transcript_through_a_pipe(self):
        self.cmd("chattora.exe | runsift.exe > out.txt")
        self.assertEqual(self.file("out.txt"), crlf(reference_runs(FIRST_TRANSCRIPT)))


if __name__ == "__main__":
    for name, path in zip(("morphcut", "runsift", "chattora"), sys.argv[1:4]):
        PROGRAMS[name] = os.path.abspath(path)
    HOLD_FILE = os.path.abspath(sys.argv[4])
    del sys.argv[1:5]
    unittest.main(verbosity=1)
