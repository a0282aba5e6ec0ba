"""Helpers for the end-to-end tests: the program under test is the path given
as the first command-line argument; expected texts are written readably and
encoded to Shift-JIS here, so the program must emit the bytes itself."""
import os
import subprocess
import sys
import unittest

PROGRAM = None


def sjis(text):
    return text.encode("cp932")


def run(args, stdin=b"", **kwargs):
    return subprocess.run([PROGRAM, *args], input=stdin, capture_output=True,
                          timeout=60, **kwargs)


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
