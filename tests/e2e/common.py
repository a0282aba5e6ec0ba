"""Helpers for the end-to-end tests: the program under test is the path given
as the first command-line argument; expected texts are written readably and
encoded to Shift-JIS here, so the program must emit the bytes itself."""
import atexit
import contextlib
import os
import re
import resource
import shlex
import shutil
import signal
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


def end_left_children():
    """Kills what a failed test left running: a program stuck in a wait
    would otherwise outlive the tests and keep the run that started them
    waiting for it."""
    if not os.path.isdir("/proc"):
        return
    me = str(os.getpid())
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = f.read().rsplit(")", 1)[1].split()[1]
            if parent == me:
                os.kill(int(entry), signal.SIGKILL)
        except (OSError, IndexError):
            pass


atexit.register(end_left_children)


def shown_on(master):
    """What a pseudo-terminal shows, read from its master side until the
    other side has gone, each CR LF as a line end."""
    shown = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal's other end has gone
            break
        if not chunk:
            break
        shown += chunk
    return shown.replace(b"\r\n", b"\n")


def output_at_a_terminal(args, env, cwd=None):
    """A run whose standard output is a pseudo-terminal: (status, standard
    error, what the terminal showed)."""
    import pty
    master, slave = pty.openpty()
    try:
        proc = subprocess.run(args, stdout=slave, stderr=subprocess.PIPE, env=env, cwd=cwd, timeout=60)
        os.close(slave)
        shown = shown_on(master)
    finally:
        os.close(master)
    return proc.returncode, proc.stderr, shown


def first_difference(a, b):
    """Where two values first differ, told briefly: for bytes or text, the
    offset and a little of each around it."""
    if isinstance(a, (bytes, str)) and isinstance(b, type(a)):
        at = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
        return f"lengths {len(a)} and {len(b)}, first difference at {at}: {a[max(0, at - 20):at + 40]!r} != {b[max(0, at - 20):at + 40]!r}"
    if isinstance(a, (tuple, list)) and isinstance(b, (tuple, list)):
        for k, (x, y) in enumerate(zip(a, b)):
            if x != y:
                return f"element {k}: " + first_difference(x, y)
        return f"lengths {len(a)} and {len(b)}"
    return f"{a!r:.200} != {b!r:.200}"


def size_of(value):
    if isinstance(value, (tuple, list)):
        return sum(size_of(v) for v in value)
    return len(value) if isinstance(value, (bytes, str)) else 1


def brief_when_large(assert_equal):
    """unittest's comparison, but for large values a brief account of the
    first difference: a full diff of megabytes takes minutes to compute."""
    def compare(self, first, second, msg=None, *args, **kwargs):
        if first == second or size_of(first) + size_of(second) < 20000:
            return assert_equal(self, first, second, msg, *args, **kwargs)
        self.fail(self._formatMessage(msg, first_difference(first, second)))
    return compare


for name in ("assertTupleEqual", "assertListEqual", "assertMultiLineEqual"):
    setattr(unittest.TestCase, name, brief_when_large(getattr(unittest.TestCase, name)))


class InTempFolder(unittest.TestCase):
    """Each test with a temporary folder of its own, self.tmp, for the files
    it makes."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def file(self, name, data):
        """A file of these bytes in the folder; its path."""
        path = os.path.join(self.tmp.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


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


def wait_until(condition, what, seconds=60):
    """Waits for something that the test has set going to happen; the bound
    is a guard against a hang, far past what any machine needs."""
    for _ in range(int(seconds * 100)):
        if condition():
            return
        time.sleep(0.01)
    raise AssertionError(f"{what} within {seconds} s")


def lock_is_free(path):
    """Whether the test can take the corpus lock at once, as another writer
    would; it lets go of it again."""
    import fcntl
    with open(path, "a+b") as probe:
        try:
            fcntl.lockf(probe, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            return False
        fcntl.lockf(probe, fcntl.LOCK_UN)
        return True


# The system calls that wait for standard input, by their numbers on
# x86-64, the host that runs every test (an emulator makes the host's calls
# for its program): read of descriptor 0, and the waits on it (pselect6 of
# one descriptor, ppoll).
WAITS_FOR_INPUT = (["0", "0x0"], ["270", "0x1"], ["271"])


def waits_to_read(proc):
    """Whether the process has taken everything that waits in the pipe to
    its standard input and is blocked waiting on it for more: whatever it
    does with what it has read, before it reads on, is done. (Linux, whose
    /proc tells which system call a process waits in.)"""
    import fcntl
    import struct
    import termios
    waiting = fcntl.ioctl(proc.stdin.fileno(), termios.FIONREAD, b"\0\0\0\0")
    if struct.unpack("i", waiting)[0] != 0:
        return False
    with open(f"/proc/{proc.pid}/syscall") as f:
        call = f.read().split()
    return any(call[:len(wait)] == wait for wait in WAITS_FOR_INPUT)


def program_copy(directory, program=None):
    """The command that runs a copy of the program placed in `directory`,
    for a user who may not enter the folders of the build. Under an
    emulator the program is a start-up script: the binary that it names is
    copied, and run by the emulator."""
    program = program or PROGRAM
    with open(program, "rb") as f:
        start = f.read(2)
    if start != b"#!":
        return [shutil.copy(program, directory)]
    with open(program) as f:
        line = [l for l in f.read().splitlines() if l.startswith("exec ")][0]
    words = shlex.split(line)[1:-1]  # exec EMULATOR... BINARY "$@"
    return words[:-1] + [shutil.copy(words[-1], directory)]


def check_an_input_that_is_the_output(test, directory, output_of, told_after=b""):
    """`prog a c >> a` would read back its own output for ever (a file-size
    limit bounds that here): the input that is the output is named in a
    message and skipped, the others go through (`told_after` said after
    them: morphcut's count of the file's words), and the status is 1. One
    that the shell emptied for the output (`prog a > a`) is no error.
    output_of(data) is what the program writes for the input data."""
    text = sjis("漢字カナ、ひらがな。\n") * 30000
    a, c = os.path.join(directory, "a"), os.path.join(directory, "c")
    with open(c, "wb") as f:
        f.write(sjis("東京"))

    def set_limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 22, 1 << 22))
    file_error = sjis("エラー　ファイル") + a.encode() + sjis("は出力先と同じファイルです\n")
    stdin_error = sjis("エラー　標準入力は出力先と同じファイルです\n")
    # (operands, standard input is a, message)
    for args, from_stdin, message in (([a, c], False, file_error), ([c, "-"], True, stdin_error)):
        with test.subTest(args=[os.path.basename(x) for x in args]):
            with open(a, "wb") as f:
                f.write(text)
            with open(a, "ab") as out, open(a if from_stdin else os.devnull, "rb") as stdin:
                result = subprocess.run([PROGRAM, *args], stdin=stdin, stdout=out, stderr=subprocess.PIPE,
                                        preexec_fn=set_limit, timeout=60)
            test.assertEqual((result.returncode, result.stderr), (1, message + told_after))
            with open(a, "rb") as f:
                test.assertEqual(f.read(), text + output_of(sjis("東京")))
    with open(a, "wb") as out:
        result = subprocess.run([PROGRAM, a], stdout=out, stderr=subprocess.PIPE, timeout=60)
    test.assertEqual((result.returncode, result.stderr), (0, b""))
    test.assertEqual(os.path.getsize(a), 0)


@contextlib.contextmanager
def small_file_systems(count):
    """`count` new tmpfs mounts of 1 MiB, whose first files share their inode
    number; skips the test where they cannot be had (root is needed)."""
    if os.geteuid() != 0 or shutil.which("mount") is None:
        raise unittest.SkipTest("mounting a small file system needs root")
    with tempfile.TemporaryDirectory() as tmp:
        mounted = []
        try:
            for k in range(count):
                folder = os.path.join(tmp, str(k))
                os.mkdir(folder)
                if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", folder],
                                  capture_output=True).returncode != 0:
                    raise unittest.SkipTest("this system cannot mount a tmpfs here")
                mounted.append(folder)
            yield mounted
        finally:
            for folder in mounted:
                subprocess.run(["umount", folder], check=True)


def check_a_file_of_another_file_system(test, output_of):
    """An input on one file system and the output on another, the two files
    of the same inode number: they are two files, and the input is read."""
    text = sjis("漢字カナ、ひらがな。\n") * 100
    with small_file_systems(2) as (one, other):
        source, target = os.path.join(one, "in"), os.path.join(other, "out")
        with open(source, "wb") as f:
            f.write(text)
        with open(target, "wb") as f:
            f.write(text)
        if os.stat(source).st_ino != os.stat(target).st_ino:
            test.skipTest("the two files have inode numbers of their own")
        with open(target, "r+b") as out:  # bytes left to read, as a file read back would have
            result = subprocess.run([PROGRAM, source], stdout=out, stderr=subprocess.PIPE, timeout=60)
        test.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(target, "rb") as f:
            test.assertIn(output_of(text), f.read())


def check_little_memory(test, output_of):
    """With the address space so small that the buffers of four threads, or
    the threads themselves, cannot be had, a large file goes through on as
    many as can, down to one: the same bytes, status 0, no message."""
    once_for_every_way(test)
    text = sjis("漢字カナ、ひらがな。東京タワーです\n") * 100000  # 3.5 MB
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "in")
        with open(path, "wb") as f:
            f.write(text)
        env = dict(os.environ, SUITE_THREADS="4")
        for kib in (6000, 8000, 12000):
            def limit(kib=kib):
                resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))
            starts = subprocess.run([PROGRAM, "--version"], capture_output=True, preexec_fn=limit, timeout=60)
            if starts.returncode != 0:
                test.skipTest("the program cannot start in so little memory (a sanitizer's, say)")
            with test.subTest(kib=kib):
                result = subprocess.run([PROGRAM, path], capture_output=True, preexec_fn=limit, env=env, timeout=60)
                test.assertEqual((result.returncode, result.stderr), (0, b""))
                test.assertEqual(result.stdout, output_of(text))


# A text of many pieces, with stretches in which no piece can start: a long
# line, and for runsift, lead bytes without a byte between them that ends a
# character, which the writer reads on alone.
def pieces_text(times=1):
    lines = sjis("漢字カナ、ひらがな。東京タワーです\n") * 40000
    return lines * times + sjis("漢") * 300000 + b"\n" + b"\x88" * 300000 + sjis("カナ。\n") * 100000 + lines * times


def once_for_every_way(test):
    """Skips a test of what the threads do under faults in the runs of the
    suite that force a vector way or one thread: it sets its own threads,
    and what it tests is the same in every way."""
    if os.environ.get("SUITE_EXPECT_LEVEL") or os.environ.get("SUITE_THREADS") == "1":
        test.skipTest("the same in every way and thread count: run once, in the plain run")


def needs_threads(test):
    """Skips a test of what happens in the pieces where the program may run
    on one processor only, and so never cuts a file in pieces."""
    allowed = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    if (allowed or 1) < 2:
        test.skipTest("one processor: the program works on one thread, with no pieces")


def check_a_read_error_in_the_pieces(test, output_of, faults, times=1, closes_runs=False):
    """A read of the file that fails (EIO) in a piece or in a stretch that
    the writer reads alone, wherever it falls (`faults`, as strace injects
    them: the nth call of each thread, and every one after it): the file's
    message and status 1, and before it what one thread gives of the file
    up to some point (with `closes_runs`, and a line end after it when it
    ends in a run). `times` makes the text longer, for pieces enough that
    every thread reads several."""
    once_for_every_way(test)
    needs_threads(test)
    if shutil.which("strace") is None:
        test.skipTest("strace is not installed")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "in")
        text = pieces_text(times)
        with open(path, "wb") as f:
            f.write(text)
        whole = output_of(text)
        message = sjis("エラー　ファイル") + path.encode() + sjis("を読み込めません\n")
        env = dict(os.environ, SUITE_THREADS="4")
        for fault in faults:
            with test.subTest(fault=fault):
                result = run_with_faults([path], [fault], path, env=env)
                test.assertEqual((result.returncode, result.stderr), (1, message))
                out = result.stdout
                if closes_runs and out.endswith(b"\n") and not whole[:len(out) - 1].endswith(b"\n"):
                    out = out[:-1]
                test.assertLess(len(out), len(whole))
                test.assertEqual(out, whole[:len(out)])


def in_a_read(pid_file):
    """Whether a thread of the process whose number is in pid_file waits in a
    pread(2) (x86-64's call 17, as /proc tells)."""
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        tasks = os.listdir(f"/proc/{pid}/task")
    except (OSError, ValueError):
        return False
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/syscall") as f:
                if f.read().split()[:1] == ["17"]:
                    return True
        except OSError:
            pass  # a thread that ended since the list was read
    return False


def check_a_file_that_changes_under_the_pieces(test, output_of):
    """A file that shrinks or grows while a piece's read is held: status 0,
    no message, and what one thread gives of the file as it was read: the
    bytes before the cut, or all of them with what was added."""
    once_for_every_way(test)
    needs_threads(test)
    added = sjis("追加です。\n") * 1000
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "in")
        text = pieces_text()
        cut_at = text.index(b"\n", len(text) // 3) + 1
        faults = []

        def make(delay):
            with open(path, "wb") as f:
                f.write(text)
            faults[:] = [HeldFault([path], f"pread64:delay_exit={delay}:when=3", path,
                                   env=dict(os.environ, SUITE_THREADS="4"))]
            return faults[0]

        def shrink():
            os.truncate(path, cut_at)

        def grow():
            with open(path, "ab") as f:
                f.write(added)

        for name, act in (("shrinks", shrink), ("grows", grow)):
            with test.subTest(name):
                _, (status, out, err) = while_held(test, make, lambda: in_a_read(faults[0].pid_file),
                                                   "a read of a piece", act, delays=(1, 5, 30))
                test.assertEqual((status, err), (0, b""))
                if act is grow:
                    test.assertEqual(out, output_of(text + added))
                    continue
                # the pieces read before the cut have the bytes after it
                whole = output_of(text)
                test.assertGreaterEqual(len(out), len(output_of(text[:cut_at])))
                test.assertEqual(out, whole[:len(out)])


def run_not_waiting(args, stdin, **kwargs):
    """The program with standard input and output pipes that another
    program has set not to wait (O_NONBLOCK, which the program shares): its
    input comes late, and its output is read slowly, so that reads find
    nothing and writes find the pipe full. (status, stdout, stderr)."""
    import fcntl
    import threading
    in_read, in_write = os.pipe()
    out_read, out_write = os.pipe()
    for fd in (in_read, out_write):
        fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
    filled = 0
    try:  # the output pipe full before the program writes: its first write finds no room
        while True:
            filled += os.write(out_write, b"x" * 4096)
    except BlockingIOError:
        pass
    proc = subprocess.Popen([PROGRAM, *args], stdin=in_read, stdout=out_write, stderr=subprocess.PIPE, **kwargs)
    os.close(in_read)
    os.close(out_write)

    def feed():
        time.sleep(0.2)  # the program finds its input empty first
        for k in range(0, len(stdin), 65536):
            os.write(in_write, stdin[k:k + 65536])
        os.close(in_write)
    feeder = threading.Thread(target=feed)
    feeder.start()
    out = b""
    while True:
        chunk = os.read(out_read, 4096)
        if not chunk:
            break
        out += chunk
        time.sleep(0.001)
    os.close(out_read)
    feeder.join()
    err = proc.stderr.read()
    proc.stderr.close()
    assert out[:filled] == b"x" * filled
    return proc.wait(timeout=60), fold(out[filled:]), fold(err)


def sjis(text):
    return text.encode("cp932")


def content(path):
    """The bytes of the file."""
    with open(path, "rb") as f:
        return f.read()


def to_sjis(file):
    """How chattora tells the user to make a UTF-8 file Shift-JIS, losing
    nothing: with iconv, or on Windows, which has none, with a line of
    PowerShell."""
    if WINDOWS:
        return ("PowerShellの [IO.File]::WriteAllText(\"$PWD\\sjis.txt\", (Get-Content -Raw -Encoding UTF8 " + file +
                "), [Text.Encoding]::GetEncoding(932)) でShift-JISにしてください")
    return "iconv -f UTF-8 -t CP932 でShift-JISにしてください"


def refused(name, argument, usage):
    """What a program says of an argument that it does not take, in one
    write: the argument named, where help is, and its usage line; of
    --help or --version beside another argument, that they stand alone."""
    if argument in ("--help", "--version"):
        return sjis("エラー　") + argument.encode() + sjis("はほかの引数なしで使ってください\n") + sjis(usage + "\n")
    return (sjis("エラー　引数") + argument.encode() + sjis(f"は使えません。使い方は {name} --help で出ます\n") +
            sjis(usage + "\n"))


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
    first, and how to read the program's Shift-JIS: through iconv, or on
    Windows after cmd's chcp 932."""
    test.assertTrue(all(b < 0x80 for b in text), text)
    test.assertTrue(text.startswith(f"Usage: {name}".encode()), text)
    test.assertIn(b"Shift-JIS", text)
    test.assertIn(b"chcp 932" if WINDOWS else b"iconv -f CP932 -t UTF-8", text)
    test.assertTrue(text.endswith(b"\n"))


def check_help_names_the_host(test):
    """--help points to what works where the program runs: on Windows cmd's
    chcp 932 and the README beside the programs, elsewhere iconv and the
    man page; never to what the host has not."""
    text = run(["--help"]).stdout
    if WINDOWS:
        test.assertIn(b"chcp 932", text)
        test.assertIn(b"README.txt", text)
        for unix in (b"iconv", b"(1)", b"/dev/stdout", b"./-", b"Ctrl-D"):
            test.assertNotIn(unix, text)
    else:
        test.assertIn(b"iconv -f CP932 -t UTF-8", text)
        test.assertIn(b"(1)", text)
        test.assertNotIn(b"chcp", text)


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


def check_file_operands(test, name, sift):
    """A filter's options: "--" ends them, and every argument after it is a
    file, "-" still standard input; any other argument before it that starts
    with "-" is refused, named before the usage line, with the status 1, and
    nothing is read: a file of that name is not even opened. `sift` is what
    the filter makes of a text."""
    usage = {"runsift": "使い方　runsift [--whole] [--kanji] [--katakana] [--utf8 | --sjis] [--] [ファイル名...]",
             "morphcut": "使い方　morphcut [--sjis | --utf8 | --check] [--] [ファイル名...]"}[name]
    text = sjis("漢字カナ。\n")
    with tempfile.TemporaryDirectory() as tmp:
        for file in ("-h", "--", "a", "--help"):
            with open(os.path.join(tmp, file), "wb") as f:
                f.write(text)
        for args in (["-h"], ["-x", "a"], ["a", "-h"], ["--help", "a"], ["--version", "--help"], ["-", "--x"]):
            with test.subTest(args=args):
                result = run(args, text, cwd=tmp)
                alone = [a for a in args if a in ("--help", "--version")]
                first = alone[0] if alone else [a for a in args if a.startswith("-") and a != "-"][0]
                test.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", refused(name, first, usage)))
        for args, files in ((["--", "-h", "--", "-"], 3), (["a", "--", "--help"], 2), (["--"], 1), (["./-h"], 1)):
            with test.subTest(args=args):
                result = run(args, text, cwd=tmp)
                test.assertEqual((result.returncode, result.stdout, result.stderr), (0, sift(text * files), b""))


def check_fast_path_narrows(test, narrowest):
    """SUITE_SIMD narrows the fast path and never widens it."""
    def taken(level):
        return fast_path(dict(os.environ, SUITE_SIMD=level))
    widest = taken("avx512")
    test.assertIn(widest, LEVEL_OF)
    test.assertEqual(taken("none"), narrowest)
    for level in LEVELS:
        test.assertLessEqual(LEVEL_OF[taken(level)], LEVEL_OF[level])
        test.assertLessEqual(LEVEL_OF[taken(level)], LEVEL_OF[widest])


def check_simd_values(test):
    """Every name that a program's --version prints means its level in every
    program; an empty SUITE_SIMD is none set; a value that names nothing
    gets one warning line, which names the values, and the default."""
    def version(value):
        env = dict(os.environ)
        env.pop("SUITE_SIMD", None)
        if value is not None:
            env["SUITE_SIMD"] = value
        result = subprocess.run([PROGRAM, "--version"], capture_output=True, timeout=60, env=env)
        found = re.search(rb"^fast path: (\w+)\r?$", result.stdout, flags=re.M)
        return result.returncode, found.group(1).decode() if found else None, fold(result.stderr)
    default = version(None)
    test.assertEqual(default[0::2], (0, b""))
    for name, level in LEVEL_OF.items():
        with test.subTest(name=name):
            test.assertEqual(version(name), version(LEVELS[level]))
    test.assertEqual(version(""), default)
    for unknown in ("AVX2", "avx-2", "sse", "fast"):
        with test.subTest(unknown=unknown):
            warning = sjis(f"警告　SUITE_SIMDの値「{unknown}」は使えないので無視します"
                           "（使える値：avx512 avx2 baseline sse2 neon none bytes words）\n")
            test.assertEqual(version(unknown), (0, default[1], warning))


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


def traced_writes(args, fd, stdin=b"", stdout=subprocess.PIPE, program=None, **kwargs):
    """Each write(2) the program (or another) makes to descriptor fd, as
    bytes, under strace; None when strace is missing."""
    if shutil.which("strace") is None:
        return None
    env = dict(kwargs.pop("env", os.environ), ASAN_OPTIONS="detect_leaks=0")  # no leak checker under ptrace
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=write", "-e", "signal=none", "-xx", "-s", "1000000",
                        "-o", log, program or PROGRAM, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                       timeout=60, env=env, **kwargs)
        with open(log) as f:
            trace = f.read()
    found = re.findall(r'write\(%d, "((?:\\x[0-9a-f]{2})*)"' % fd, trace)
    return [bytes.fromhex(s.replace("\\x", "")) for s in found]


def traced_calls(args, call, path, faults=(), **kwargs):
    """How many times the program made system call `call` on the file at
    `path`, under strace, with the faults injected; (result, count), or
    None when strace is missing."""
    if shutil.which("strace") is None:
        return None
    env = dict(kwargs.pop("env", os.environ), ASAN_OPTIONS="detect_leaks=0")
    injections = [arg for fault in faults for arg in ("-e", "inject=" + fault)]
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "trace")
        result = subprocess.run(["strace", "-f", "-qq", "-o", log, "-e", "trace=" + call, "-P", path, *injections,
                                 PROGRAM, *args], capture_output=True, timeout=120, env=env, **kwargs)
        with open(log) as f:
            count = sum(1 for line in f if re.search(r"\b%s\(" % call, line))
    result.stdout = fold(result.stdout)
    result.stderr = fold(result.stderr)
    return result, count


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


class HeldFault:
    """The program (or another) under strace, held in the system call on the
    file at `path` that the fault (strace -e inject=...:delay_exit=...) slows,
    and stopped there by the test, so that the test makes its moves while
    the program cannot: the order of events is the test's, not the
    scheduler's. A stopped program stays stopped, however long the test
    takes, until release()."""

    def __init__(self, args, fault, path, program=None, trace_all=False, **kwargs):
        """`path` limits the fault to the calls on that file; `trace_all`
        puts it on every call of its kind (those on standard input, say)."""
        self.strace = None
        self.pid = None
        if shutil.which("strace") is None:
            return
        env = dict(kwargs.pop("env", os.environ), ASAN_OPTIONS="detect_leaks=0")
        self.tmp = tempfile.TemporaryDirectory()
        self.pid_file = os.path.join(self.tmp.name, "pid")
        only = [] if trace_all else ["-P", path]
        # the shell tells its process's number and becomes the program
        self.strace = subprocess.Popen(["strace", "-f", "-qq", "-o", "/dev/null", *only, "-e", "inject=" + fault,
                                        "sh", "-c", 'echo $$ > "$0"; exec "$@"', self.pid_file, program or PROGRAM,
                                        *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, **kwargs)

    def pid_of(self):
        with open(self.pid_file) as f:
            return int(f.read())

    def hold(self, condition, what):
        """Stops the program once `condition` holds and still holds with the
        program stopped: it was stopped while the fault held it there, not
        after it went on. A moment that only looked like it (a call of the
        same kind passing through, seen by a test that ran late) is let go,
        and the test waits for the next. Returns whether the program was
        held before it ended."""
        while True:
            wait_until(lambda: condition() or self.strace.poll() is not None, what)
            if self.strace.poll() is not None:
                return False
            with open(self.pid_file) as f:
                self.pid = int(f.read())
            os.kill(self.pid, signal.SIGSTOP)
            if self.strace.poll() is None and condition():
                return True
            os.kill(self.pid, signal.SIGCONT)

    def release(self):
        """Lets the program go on, and waits for its end: (status, stdout, stderr)."""
        if self.pid is not None:
            os.kill(self.pid, signal.SIGCONT)
        try:
            out, err = self.strace.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            os.kill(self.pid_of(), signal.SIGKILL)
            self.strace.communicate()
            raise AssertionError("the program did not end")
        finally:
            self.tmp.cleanup()
        return self.strace.returncode, fold(out), fold(err)


def traced_stop(pid_file, call="270"):
    """Whether the process whose number is in pid_file is held by its tracer
    in the exit of system call `call` (pselect6 on x86-64): stopped, and in
    that call, as /proc tells."""
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        with open(f"/proc/{pid}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        with open(f"/proc/{pid}/syscall") as f:
            return state == "t" and f.read().split()[:1] == [call]
    except (OSError, ValueError, IndexError):
        return False


def while_held(test, make, condition, what, act, delays=(3, 10, 30)):
    """make(delay) sets the scene afresh and starts a HeldFault whose fault
    delays by `delay` microseconds; once the program is seen held there
    (condition), act() runs, and then the program goes on. Returns what act
    returned and how the program ended. A machine so slow that the program
    went on before the test could stop it gets the scene again, with a
    longer delay: the test judges only an order it has seen."""
    runs = []
    for seconds in delays:
        fault = make(seconds * 1000000)
        if fault.strace is None:
            test.skipTest("strace is not installed")
        held = fault.hold(condition, what)
        acted = act() if held else None
        ended = fault.release()
        if held:
            return acted, ended
        runs.append(f"delay {seconds} s: status {ended[0]}, stderr {ended[2][:300]!r}")
    test.fail(f"never saw {what} held; the runs ended so: " + "; ".join(runs))


def read_facts(program):
    """The suite's own sizes and lists for this target, as the facts program
    (tests/facts.cpp) prints them from their owners: {name: value}, an int
    where the value is one, `level_of` gathered into a dict."""
    out = subprocess.run([program], capture_output=True, check=True, timeout=120).stdout.decode("ascii")
    facts = {"level_of": {}}
    for line in out.splitlines():
        name, *values = line.split()
        if name == "level_of":
            facts["level_of"][values[0]] = int(values[1])
        elif name == "levels":
            facts[name] = values
        else:
            facts[name] = int(values[0])
    return facts


FACTS = read_facts(os.environ["SUITE_FACTS"])
# The values of SUITE_SIMD: its levels, from the narrowest, and the names of
# the ways that the programs' --version prints, each meaning its level in
# every program, as the README says.
LEVELS = FACTS["levels"]
LEVEL_OF = FACTS["level_of"]
SKIPPED = 77  # the status that tells CTest a test was skipped


def fast_path(env=None):
    """The fast path that the program takes, as its --version names it."""
    out = subprocess.run([PROGRAM, "--version"], capture_output=True, timeout=60, env=env).stdout
    found = re.search(rb"^fast path: (\w+)\r?$", out, flags=re.M)
    return found.group(1).decode() if found else None


def check_forced_way():
    """When SUITE_SIMD narrows the fast path to a level (SUITE_EXPECT_LEVEL),
    the tests run only if the program really takes a way of that level: a
    build or host without one skips them, and a wider way fails them."""
    wanted = os.environ.get("SUITE_EXPECT_LEVEL")
    if not wanted:
        return
    taken = fast_path()
    if taken in LEVEL_OF and LEVEL_OF[taken] == LEVEL_OF[wanted]:
        print(f"fast path forced: {taken}")
        return
    if taken in LEVEL_OF and LEVEL_OF[taken] < LEVEL_OF[wanted]:
        print(f"skipped: no way of level {wanted} here, only {taken}")
        sys.exit(SKIPPED)
    sys.exit(f"SUITE_SIMD={os.environ.get('SUITE_SIMD')} asked for {wanted}, but the program took {taken}")


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    check_forced_way()
    unittest.main(verbosity=1)
