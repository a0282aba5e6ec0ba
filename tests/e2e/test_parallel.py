"""runsift and morphcut split over processors by GNU parallel, as the README
shows: --pipepart cuts the file at line ends, -k keeps the outputs in order.
morphcut's output is byte for byte one run's, every line being a text of
its own; runsift's is too, but where a kanji or katakana run ends a block's
last line and the next block begins with a run of the other class, or with
no run, which one run would have parted with a line end. Skipped where
parallel is not installed. Arguments: morphcut, runsift."""
import os
import shutil
import subprocess
import sys
import unittest

import common
from common import sjis

PROGRAMS = {}
BLOCK = 100 * 1000


def split_by_parallel(program, path):
    result = subprocess.run(["parallel", "--will-cite", "--pipepart", "-a", path, "-k", "--block", str(BLOCK),
                             PROGRAMS[program]], capture_output=True, timeout=300)
    return result.returncode, result.stdout, result.stderr


def one_run(program, path):
    return subprocess.run([PROGRAMS[program], path], capture_output=True, timeout=300).stdout


@unittest.skipIf(shutil.which("parallel") is None, "GNU parallel is not installed")
class Parallel(common.InTempFolder):
    # lines that end in a mark, and lines that end in a run of kanji before
    # one of katakana
    MARKS = sjis("漢字カナ、ひらがなコーヒー。東京タワーです。\n") * 20000
    RUNS = sjis("漢字\nカナ\n") * 100000

    def test_morphcut_is_one_run_whatever_the_lines(self):
        for text in (self.MARKS, self.RUNS):
            path = self.file("in", text)
            status, out, err = split_by_parallel("morphcut", path)
            # GNU parallel keeps each job's output in a file of its own,
            # which comes to hold more words than chattora reads: each says so
            words = sjis("警告　出力先のファイルは10001語を超えました。chattoraが読むのは最初の10001語だけです\n")
            self.assertEqual((status, err.replace(words, b"")), (0, b""))
            self.assertEqual(out, one_run("morphcut", path))

    def test_runsift_is_one_run_where_no_run_ends_a_block(self):
        path = self.file("in", self.MARKS)
        status, out, err = split_by_parallel("runsift", path)
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, one_run("runsift", path))

    def test_runsift_parts_the_runs_that_meet_at_a_block_edge(self):
        # one run writes 漢字カ, a line end, ナ漢, a line end...; parallel
        # ends a block with 漢字 and begins the next with カナ: the line end
        # between the blocks' runs is missing, and nothing else differs
        path = self.file("in", self.RUNS)
        status, out, err = split_by_parallel("runsift", path)
        self.assertEqual((status, err), (0, b""))
        whole = one_run("runsift", path)
        self.assertNotEqual(out, whole)
        self.assertEqual(out.replace(b"\n", b""), whole.replace(b"\n", b""))
        self.assertLess(len(out), len(whole))


if __name__ == "__main__":
    for name, path in zip(("morphcut", "runsift"), sys.argv[1:3]):
        PROGRAMS[name] = os.path.abspath(path)
    del sys.argv[1:3]
    unittest.main(verbosity=1)
