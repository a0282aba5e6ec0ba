"""Helpers for the end-to-end tests: the program under test is the path given
as the first command-line argument; expected texts are written readably and
encoded to Shift-JIS here, so the program must emit the bytes itself."""
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
# Under Wine the programs are Windows programs, whose text streams end their
# lines with CR LF.
WINDOWS = os.environ.get("SUITE_WINDOWS") == "1"
posix_only = unittest.skipIf(WINDOWS, "needs what only POSIX systems have: devices, FIFOs, limits, sh or strace")


@contextlib.contextmanager
def corpus_lock_held(path):
    """The lock that every writer of the corpus takes, held here for as long
    as the block runs, as another writer would hold it. A process's locks on
    a file go with any of its descriptors of that file that it closes: the
    test reads the file through the one yielded."""
    import fcntl
    with open(path, "a+b") as held:
        fcntl.lockf(held, fcntl.LOCK_EX)
        yield held


def expect_waiting(test, proc, held, content):
    """The writer `proc` is still waiting for the lock, well inside its wait,
    and has written nothing: the file still holds `content`."""
    time.sleep(0.3)
    test.assertIsNone(proc.poll())
    test.assertEqual(os.pread(held.fileno(), 1 << 20, 0), content)


def sjis(text):
    return text.encode("cp932")


def fold(data):
    """A text stream as the programs write it on Linux: on Windows each of
    its line ends must be CR LF, and is folded to LF."""
    if not WINDOWS or data is None:
        return data
    assert b"\n" not in data.replace(b"\r\n", b""), "a line end without its CR"
    return data.replace(b"\r\n", b"\n")


def fold_file(data):
    """A text file that the program appends to: what it wrote has CR LF on
    Windows, what was there before is left as it was."""
    return data.replace(b"\r\n", b"\n") if WINDOWS else data


def run(args, stdin=b"", **kwargs):
    """The program's standard output and error are text streams, folded."""
    result = subprocess.run([PROGRAM, *args], input=stdin, capture_output=True, timeout=60, **kwargs)
    result.stdout = fold(result.stdout)
    result.stderr = fold(result.stderr)
    return result


def check_help(test, text, name):
    """What --help prints: plain ASCII that every terminal shows, the usage
    first, and how to read the program's Shift-JIS through iconv."""
    test.assertTrue(all(b < 0x80 for b in text), text)
    test.assertTrue(text.startswith(f"Usage: {name}".encode()), text)
    test.assertIn(b"Shift-JIS", text)
    test.assertIn(b"iconv -f CP932 -t UTF-8", text)
    test.assertTrue(text.endswith(b"\n"))


def check_options_read_nothing(test, usage, version_text, stdin_bytes, **kwargs):
    """--help and --version print their text, with the status 0, and leave
    standard input unread for whoever reads on."""
    for option in ("--help", "--version"):
        with test.subTest(option):
            if "stdin_file" in kwargs:
                with open(kwargs["stdin_file"], "rb") as f:
                    out = run_then_cat(option, stdin=f, cwd=kwargs.get("cwd"))
            else:
                out = run_then_cat(option, input=stdin_bytes)
            text, rest = out.split(b"status 0\n")
            test.assertEqual(rest, stdin_bytes)
            if option == "--help":
                check_help(test, text, usage)
            else:
                test.assertEqual(text, version_text)


def check_fast_path_narrows(test, narrowest):
    """SUITE_SIMD narrows the fast path and never widens it."""
    def taken(level):
        return fast_path(dict(os.environ, SUITE_SIMD=level))
    widest = taken("avx512")
    test.assertIn(widest, WAYS)
    test.assertEqual(taken("none"), narrowest)
    for level in ("avx2", "baseline"):
        test.assertLessEqual(WAYS.index(taken(level)), WAYS.index(widest))
    test.assertLessEqual(WAYS.index(taken("avx2")), WAYS.index("avx2"))


def check_options_to_a_full_device(test, message):
    """--help and --version with nowhere to write: the write error, status 1."""
    for option in ("--help", "--version"):
        with test.subTest(option), open("/dev/full", "wb") as full:
            result = subprocess.run([PROGRAM, option], stdout=full, stderr=subprocess.PIPE, timeout=60)
            test.assertEqual((result.returncode, result.stderr), (1, message))


def run_then_cat(option, **kwargs):
    """The program with one option, then cat on the same standard input: what
    both wrote, with the program's status between them, shows what it left
    unread. POSIX only (sh)."""
    shell = f'"{PROGRAM}" {option}; echo "status $?"; cat'
    return subprocess.run(["sh", "-c", shell], capture_output=True, timeout=60, **kwargs).stdout


def run_reading_a_directory(args=()):
    """The program with a directory as its standard input, which no read can
    take anything from."""
    directory = os.open(tempfile.gettempdir(), os.O_RDONLY)
    try:
        return subprocess.run([PROGRAM, *args], stdin=directory, capture_output=True, timeout=60)
    finally:
        os.close(directory)


def run_with_closed(fd, args=(), stdin=b"", **kwargs):
    """The program started with descriptor fd (0, 1 or 2) closed, the others
    captured as usual."""
    shell = f'exec "$0" "$@" {fd}<&-'
    return subprocess.run(["sh", "-c", shell, PROGRAM, *args], input=stdin if fd != 0 else None,
                          stdin=subprocess.DEVNULL if fd == 0 else None,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, **kwargs)


def traced_writes(args, fd, stdin=b"", stdout=subprocess.PIPE, **kwargs):
    """Each write(2) the program makes to descriptor fd, as bytes, under
    strace; None when strace is missing."""
    if shutil.which("strace") is None:
        return None
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")  # the leak checker cannot run under ptrace
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=write", "-e", "signal=none", "-xx", "-s", "1000000",
                        "-o", log, PROGRAM, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                       timeout=60, env=env, **kwargs)
        with open(log) as f:
            trace = f.read()
    found = re.findall(r'write\(%d, "((?:\\x[0-9a-f]{2})*)"' % fd, trace)
    return [bytes.fromhex(s.replace("\\x", "")) for s in found]


def writes_to_stderr(args, stdin=b"", stdout=subprocess.PIPE, **kwargs):
    """Each write(2) the program makes to standard error, as bytes."""
    return traced_writes(args, 2, stdin, stdout, **kwargs)


def run_with_faults(args, faults, path, program=None, **kwargs):
    """The program (or another) under strace, with the faults (strace -e
    inject=... specs) injected into its system calls on the file at `path`
    only; None when strace is missing."""
    if shutil.which("strace") is None:
        return None
    env = dict(kwargs.pop("env", os.environ), ASAN_OPTIONS="detect_leaks=0")  # no leak checker under ptrace
    injections = [arg for fault in faults for arg in ("-e", "inject=" + fault)]
    kwargs.setdefault("stdout", subprocess.PIPE)
    result = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-P", path, *injections, program or PROGRAM, *args],
                            stderr=subprocess.PIPE, timeout=60, env=env, **kwargs)
    result.stdout = fold(result.stdout)
    return result


# The ways of the fast paths, from the narrowest.
WAYS = ["bytes", "words", "sse2", "neon", "avx2", "avx512"]
SKIPPED = 77  # the status that tells CTest a test was skipped


def fast_path(env=None):
    """The fast path that the program takes, as its --version names it."""
    out = subprocess.run([PROGRAM, "--version"], capture_output=True, timeout=60, env=env).stdout
    found = re.search(rb"^fast path: (\w+)\r?$", out, flags=re.M)
    return found.group(1).decode() if found else None


def check_forced_way():
    """When SUITE_SIMD narrows the fast path, the tests run only if the
    program really takes the way that SUITE_EXPECT_WAY names: a host without
    it skips them, and a way wider than asked for fails them."""
    wanted = os.environ.get("SUITE_EXPECT_WAY")
    if not wanted:
        return
    taken = fast_path()
    if taken == wanted:
        print(f"fast path forced: {taken}")
        return
    if taken in WAYS and WAYS.index(taken) < WAYS.index(wanted):
        print(f"skipped: this host has no {wanted}, only {taken}")
        sys.exit(SKIPPED)
    sys.exit(f"SUITE_SIMD={os.environ.get('SUITE_SIMD')} asked for {wanted}, but the program took {taken}")


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    check_forced_way()
    unittest.main(verbosity=1)
