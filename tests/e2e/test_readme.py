"""The README's examples of the programs, run as written: every sh block of
the sections on the programs, in bash, from a folder that holds what the
top of a clone holds for them (samples/), with a home directory of its own
and the built programs on PATH. Players are replaced by stand-ins that
check the WAV they are given."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BIN = None
SECTIONS = ("sonifex", "chattora", "morphcut", "runsift")

# A player that takes a WAV file or standard input and fails unless it
# begins like one of sonifex's.
PLAYER = """#!/bin/sh
if [ $# -gt 0 ]; then exec < "$1"; fi
head -c 12 | od -A n -c | tr -d ' \\n' | grep -q '^RIFF.*WAVE$'
"""


def examples():
    """(section, code) for each sh block of the program sections."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = []
    for part in re.split(r"^## ", text, flags=re.M)[1:]:
        name = part.split("\n", 1)[0].strip()
        if name in SECTIONS:
            found += [(name, code) for code in re.findall(r"^```sh\n(.*?)^```", part, flags=re.M | re.S)]
    return found


class Examples(unittest.TestCase):
    @unittest.skipIf(os.environ.get("SUITE_WINDOWS") == "1", "the examples are for a POSIX shell")
    def test_every_example_runs_as_written(self):
        found = examples()
        self.assertEqual(sorted({name for name, _ in found}), sorted(SECTIONS))
        for name, code in found:
            with self.subTest(section=name), tempfile.TemporaryDirectory() as tmp:
                home, clone, stubs = (os.path.join(tmp, d) for d in ("home", "clone", "stubs"))
                for d in (home, stubs):
                    os.mkdir(d)
                shutil.copytree(os.path.join(ROOT, "samples"), os.path.join(clone, "samples"))
                for player in ("aplay", "play"):
                    path = os.path.join(stubs, player)
                    with open(path, "w") as f:
                        f.write(PLAYER)
                    os.chmod(path, 0o755)
                env = dict(os.environ, HOME=home, PATH=os.pathsep.join([BIN, stubs, os.environ["PATH"]]))
                result = subprocess.run(["bash", "-euo", "pipefail", "-c", code], cwd=clone, env=env,
                                        capture_output=True, timeout=120)
                self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
                self.assertNotEqual(result.stdout if name != "sonifex" else b"x", b"")
                self.assertEqual(result.stderr, b"")


if __name__ == "__main__":
    BIN = os.path.dirname(os.path.abspath(sys.argv.pop(1)))
    unittest.main(verbosity=1)
