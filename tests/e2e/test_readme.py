"""The README's examples, run as written and in the order it gives them:
every sh block after the Install section, one after another in one bash,
started at the top of a folder that holds what a clone holds for them
(samples/), with a home directory of its own and the built programs on
PATH, as after an install. Players are replaced by stand-ins that check the
WAV they are given. The examples leave nothing in the clone."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BIN = None
PROGRAMS = ("sonifex", "chattora", "morphcut", "runsift")

# A player that takes a WAV file or standard input and fails unless it
# begins like one of sonifex's.
PLAYER = """#!/bin/sh
if [ $# -gt 0 ]; then exec < "$1"; fi
head -c 12 | od -A n -c | tr -d ' \\n' | grep -q '^RIFF.*WAVE$'
"""


def examples():
    """(section, code) for each sh block after the Install section, in order."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = []
    parts = re.split(r"^## ", text, flags=re.M)[1:]
    names = [part.split("\n", 1)[0].strip() for part in parts]
    for name, part in list(zip(names, parts))[names.index("Install") + 1:]:
        found += [(name, code) for code in re.findall(r"^```sh\n(.*?)^```", part, flags=re.M | re.S)]
    return found


# Tools that an example needs and a machine may lack: its examples are
# left out there, with the reason.
OPTIONAL = ("parallel",)


def runnable(found):
    """The examples whose tools this machine has; prints those left out."""
    kept = []
    for name, code in found:
        missing = [tool for tool in OPTIONAL if re.search(r"\b%s\b" % tool, code) and shutil.which(tool) is None]
        if missing:
            print(f"left out: the example of {name}, which needs {', '.join(missing)}")
        else:
            kept.append((name, code))
    return kept


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)


class Examples(unittest.TestCase):
    @unittest.skipIf(os.environ.get("SUITE_WINDOWS") == "1", "the examples are for a POSIX shell")
    def test_every_example_runs_as_written_in_order(self):
        found = examples()
        self.assertTrue(set(PROGRAMS) <= {name for name, _ in found}, [name for name, _ in found])
        found = runnable(found)
        with tempfile.TemporaryDirectory() as tmp:
            home, clone, stubs = (os.path.join(tmp, d) for d in ("home", "clone", "stubs"))
            for d in (home, stubs):
                os.mkdir(d)
            shutil.copytree(os.path.join(ROOT, "samples"), os.path.join(clone, "samples"))
            before = files_under(clone)
            for player in ("aplay", "play"):
                path = os.path.join(stubs, player)
                with open(path, "w") as f:
                    f.write(PLAYER)
                os.chmod(path, 0o755)
            env = dict(os.environ, HOME=home, PATH=os.pathsep.join([BIN, stubs, os.environ["PATH"]]))
            script = "".join(f"echo '== {name}' >&2\n{code}echo '== {name}, done' >&2\n" for name, code in found)
            result = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=clone, env=env,
                                    capture_output=True, timeout=300)
            progress = result.stderr.decode(errors="replace")
            self.assertEqual(result.returncode, 0, progress)
            marks = "".join(f"== {name}\n== {name}, done\n" for name, _ in found)
            self.assertEqual(progress, marks)  # nothing else on standard error
            self.assertNotEqual(result.stdout, b"")
            self.assertEqual(files_under(clone), before)


if __name__ == "__main__":
    BIN = os.path.dirname(os.path.abspath(sys.argv.pop(1)))
    unittest.main(verbosity=1)
