"""What the programs say to a person, end to end: at a terminal, the
locale's language and encoding with the program's name and the system's
reason; in a pipe or a file, the Shift-JIS bytes that scripts read;
SUITE_MESSAGES choosing a form anywhere; names made safe and readable in
every form; and each message after the output of what was read before it.
The four programs are the arguments, in the order sonifex, chattora,
morphcut, runsift."""
import os
import subprocess
import sys
import unittest

import common
from common import posix_only, sjis

PROGRAMS = {}
ENOENT = "No such file or directory"  # the C library's reasons in C.UTF-8
EISDIR = "Is a directory"


def utf8(text):
    return text.encode("utf-8")


def at_a_terminal(program, args, stdin=b"", env=None, cwd=None, clear=False):
    """The program with standard error on a pseudo-terminal, under
    LANG=ja_JP.UTF-8 unless `env` says otherwise (`clear`: `env` alone):
    (status, what the terminal shows, standard output)."""
    import pty
    master, slave = pty.openpty()
    environment = dict(os.environ, LANG="ja_JP.UTF-8")
    environment.pop("LC_ALL", None)
    environment.pop("SUITE_MESSAGES", None)
    environment.update(env or {})
    if clear:
        environment = dict(env)
    try:
        proc = subprocess.Popen([PROGRAMS[program], *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=slave, env=environment, cwd=cwd)
        os.close(slave)
        out, _ = proc.communicate(stdin, timeout=60)
        shown = common.shown_on(master)
    finally:
        os.close(master)
    return proc.returncode, shown, out


def through_a_pipe(program, args, stdin=b"", env=None, cwd=None, clear=False):
    environment = dict(os.environ)
    environment.pop("SUITE_MESSAGES", None)
    environment.update(env or {})
    if clear:
        environment = dict(env)
    result = subprocess.run([PROGRAMS[program], *args], input=stdin, capture_output=True, timeout=60,
                            env=environment, cwd=cwd)
    return result.returncode, common.fold(result.stderr), common.fold(result.stdout)


# Where a message goes, and the environment there: (name, at a terminal,
# the variables set). The variables of the locale are cleared first.
PLACES = {
    "a pipe": (False, {}),
    "ja_JP.UTF-8": (True, {"LANG": "ja_JP.UTF-8"}),  # not installed here: judged by its name
    "C.UTF-8": (True, {"LANG": "C.UTF-8"}),
    "en_US.UTF-8": (True, {"LANG": "en_US.UTF-8"}),
    "C": (True, {"LANG": "C"}),
    "no LANG": (True, {}),
    "ja_JP.eucJP": (True, {"LANG": "ja_JP.eucJP"}),
    "ja_JP.SJIS": (True, {"LANG": "ja_JP.SJIS"}),
    "LANGUAGE=ja under C.UTF-8": (True, {"LANG": "C.UTF-8", "LANGUAGE": "ja"}),
    "LANGUAGE=ja under en_US.UTF-8": (True, {"LANG": "en_US.UTF-8", "LANGUAGE": "ja:en"}),
    "LC_ALL=ja_JP.UTF-8 over LANG=C": (True, {"LANG": "C", "LC_ALL": "ja_JP.UTF-8"}),
    "SUITE_MESSAGES=utf-8 in a pipe": (False, {"SUITE_MESSAGES": "utf-8"}),
    "SUITE_MESSAGES=UTF8 in a pipe": (False, {"SUITE_MESSAGES": "UTF8"}),
    "SUITE_MESSAGES=sjis at ja_JP.UTF-8": (True, {"LANG": "ja_JP.UTF-8", "SUITE_MESSAGES": "sjis"}),
    "SUITE_MESSAGES=Shift_JIS at C.UTF-8": (True, {"LANG": "C.UTF-8", "SUITE_MESSAGES": "Shift_JIS"}),
    "SUITE_MESSAGES=en in a pipe": (False, {"SUITE_MESSAGES": "en"}),
    "SUITE_MESSAGES=en at ja_JP.UTF-8": (True, {"LANG": "ja_JP.UTF-8", "SUITE_MESSAGES": "en"}),
    "SUITE_MESSAGES empty at ja_JP.UTF-8": (True, {"LANG": "ja_JP.UTF-8", "SUITE_MESSAGES": ""}),
}
# The form that each place gets.
FORM_OF = {
    "a pipe": "sjis", "ja_JP.UTF-8": "ja", "C.UTF-8": "en", "en_US.UTF-8": "en", "C": "ascii", "no LANG": "ascii",
    "ja_JP.eucJP": "ascii", "ja_JP.SJIS": "sjis terminal", "LANGUAGE=ja under C.UTF-8": "en",
    "LANGUAGE=ja under en_US.UTF-8": "ja", "LC_ALL=ja_JP.UTF-8 over LANG=C": "ja",
    "SUITE_MESSAGES=utf-8 in a pipe": "ja", "SUITE_MESSAGES=UTF8 in a pipe": "ja",
    "SUITE_MESSAGES=sjis at ja_JP.UTF-8": "sjis", "SUITE_MESSAGES=Shift_JIS at C.UTF-8": "sjis",
    "SUITE_MESSAGES=en in a pipe": "ascii", "SUITE_MESSAGES=en at ja_JP.UTF-8": "en",
    "SUITE_MESSAGES empty at ja_JP.UTF-8": "ja",
}
LOCALE_VARIABLES = ("LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "SUITE_MESSAGES")


def said_at(place, program, args, cwd=None):
    terminal, variables = PLACES[place]
    env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
    env.update(variables)
    if terminal:
        return at_a_terminal(program, args, env=env, cwd=cwd, clear=True)[1]
    return through_a_pipe(program, args, env=env, cwd=cwd, clear=True)[1]


def reason(text):
    """The system's reason, as a pattern: the C library's English, or its
    own words where it has the user's language."""
    return rb": [^\n]+\n$" if text is None else (": " + text + "\n").encode()


class Forms(common.InTempFolder):
    """Each kind of message in each form: Shift-JIS alone in a pipe; at a
    terminal the locale's language and encoding, the program's name first,
    the system's reason after, the user's text set apart; a name converted
    and escaped so that every form is valid text that shows nothing but
    text."""

    def cases(self):
        missing = os.path.join(self.tmp.name, "無い.txt")  # a name in UTF-8, the locale's encoding here
        sjis_name = os.path.join(self.tmp.name.encode(), sjis("漢字.txt"))  # no UTF-8: Shift-JIS
        control = os.path.join(self.tmp.name, "\x1b[2Jgone")  # would clear the screen
        invalid = os.path.join(self.tmp.name.encode(), b"\xff\xfe.txt")  # text in neither
        usage = "使い方　runsift [--whole] [--kanji] [--katakana] [--utf8 | --sjis] [--] [ファイル名...]"
        usage_en = "Usage: runsift [--whole] [--kanji] [--katakana] [--utf8 | --sjis] [--] [file...]"
        tmp = self.tmp.name
        # (what, program, args, cwd, {form: the line, or (the line up to the reason, the reason)})
        return [
            ("a UTF-8 name", "runsift", [missing], None, {
                "sjis": sjis("エラー　ファイル") + sjis(missing) + sjis("をオープンできません\n"),
                "sjis terminal": sjis("エラー　ファイル「") + sjis(missing) + sjis("」をオープンできません\n"),
                "ja": (utf8(f"runsift: エラー　ファイル「{missing}」をオープンできません"), None),
                "en": (utf8(f'runsift: Error: cannot open the file "{missing}"'), ENOENT),
                "ascii": (f'runsift: Error: cannot open the file "{tmp}/\\xE7\\x84\\xA1\\xE3\\x81\\x84.txt"'.encode(),
                          ENOENT)}),
            ("a Shift-JIS name", "runsift", [sjis_name], None, {
                "sjis": sjis("エラー　ファイル") + sjis_name + sjis("をオープンできません\n"),
                "ja": (utf8(f"runsift: エラー　ファイル「{tmp}/\\x8A\\xBF\\x8E\\x9A.txt」をオープンできません"), None),
                "ascii": (f'runsift: Error: cannot open the file "{tmp}/\\x8A\\xBF\\x8E\\x9A.txt"'.encode(), ENOENT)}),
            ("a name of control bytes", "runsift", [control], None, {
                "sjis": sjis(f"エラー　ファイル{tmp}/\\x1B[2Jgoneをオープンできません\n"),
                "ja": (utf8(f"runsift: エラー　ファイル「{tmp}/\\x1B[2Jgone」をオープンできません"), None),
                "en": (utf8(f'runsift: Error: cannot open the file "{tmp}/\\x1B[2Jgone"'), ENOENT)}),
            ("a name of bytes that are no text", "runsift", [invalid], None, {
                "sjis": sjis(f"エラー　ファイル{tmp}/\\xFF\\xFE.txtをオープンできません\n"),
                "ja": (utf8(f"runsift: エラー　ファイル「{tmp}/\\xFF\\xFE.txt」をオープンできません"), None)}),
            ("an empty name", "runsift", [""], None, {
                "sjis": sjis("エラー　ファイルをオープンできません\n"),
                "ja": (utf8("runsift: エラー　ファイル「」をオープンできません"), None),
                "en": (b'runsift: Error: cannot open the file ""', ENOENT)}),
            ("a directory", "runsift", [tmp], None, {
                "sjis": sjis(f"エラー　ファイル{tmp}を読み込めません\n"),
                "ja": (utf8(f"runsift: エラー　ファイル「{tmp}」を読み込めません"), None),
                "ascii": (f'runsift: Error: cannot read the file "{tmp}"'.encode(), EISDIR)}),
            ("a refused argument", "runsift", ["--hlep"], None, {
                "sjis": common.refused("runsift", "--hlep", usage),
                "ja": utf8(f"runsift: エラー　引数「--hlep」は使えません。使い方は runsift --help で出ます\n{usage}\n"),
                "en": utf8(f'runsift: Error: the argument "--hlep" cannot be used; runsift --help shows the usage\n'
                           f"{usage_en}\n")}),
            ("a usage line", "sonifex", [], None, {
                "sjis": sjis("使い方　sonifex [--rate N] [--] 出力ファイル名\n"),
                "ja": utf8("使い方　sonifex [--rate N] [--] 出力ファイル名\n"),
                "ascii": b"Usage: sonifex [--rate N] [--] output-file\n"}),
        ]

    def check(self, shown, expected):
        if isinstance(expected, tuple):
            start, text = expected
            self.assertTrue(shown.startswith(start), (shown, start))
            self.assertRegex(shown[len(start):], reason(text))
        else:
            self.assertEqual(shown, expected)

    @posix_only
    def test_each_place_gets_its_form(self):
        for what, program, args, cwd, forms in self.cases():
            for place, form in FORM_OF.items():
                if form not in forms:
                    continue
                with self.subTest(what, place=place):
                    self.check(said_at(place, program, args, cwd), forms[form])

    @posix_only
    def test_the_status_is_the_same_in_every_form(self):
        for what, program, args, cwd, _ in self.cases():
            with self.subTest(what):
                statuses = set()
                for place in ("a pipe", "ja_JP.UTF-8", "C"):
                    terminal, variables = PLACES[place]
                    env = dict(os.environ, **variables)
                    run = at_a_terminal if terminal else through_a_pipe
                    statuses.add(run(program, args, env=env, cwd=cwd)[0])
                self.assertEqual(len(statuses), 1)

    @posix_only
    def test_a_long_name_fits_one_write_to_a_pipe_or_a_terminal_and_a_file_gets_it_whole(self):
        name = os.path.join(self.tmp.name, *["名前" * 40] * 20, "無い.txt")  # some 3200 bytes of Shift-JIS
        for form, mark in (("sjis", sjis("…")), ("utf-8", utf8("…")), ("en", b"...")):
            with self.subTest(form=form):
                env = dict(os.environ, SUITE_MESSAGES=form, LANG="C")
                writes = common.traced_writes([name * 2], 2, program=PROGRAMS["runsift"], env=env)
                if writes is None:
                    self.skipTest("strace is not installed")
                self.assertEqual(len(writes), 1)
                self.assertLessEqual(len(writes[0]), 4096)
                self.assertEqual(writes[0].count(mark), 1)
                self.assertTrue(writes[0].endswith(b"\n"))
                writes[0].decode("cp932" if form == "sjis" else "utf-8")  # cut between two characters
                with open(os.path.join(self.tmp.name, "err"), "w+b") as err:
                    subprocess.run([PROGRAMS["runsift"], name * 2], stderr=err, env=env, timeout=60)
                    err.seek(0)
                    whole = err.read()
                self.assertGreater(len(whole), 5000)
                self.assertNotIn(mark, whole)

    @posix_only
    def test_runs_that_share_a_pipe_never_tear_a_line(self):
        # 40 runs at once, each naming a file of 4060 bytes: every line whole
        name = os.path.join(self.tmp.name, "x" * (4060 - len(self.tmp.name) - 1))
        read, write = os.pipe()
        procs = [subprocess.Popen([PROGRAMS["runsift"], name], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=write) for _ in range(40)]
        os.close(write)
        got = b""
        while True:
            chunk = os.read(read, 65536)
            if not chunk:
                break
            got += chunk
        os.close(read)
        for proc in procs:
            proc.wait(timeout=60)
        lines = got.split(b"\n")[:-1]
        self.assertEqual(len(lines), 40)
        self.assertEqual(len(set(lines)), 1, "every line the same, whole")
        self.assertTrue(lines[0].startswith(sjis("エラー　ファイル")) and lines[0].endswith(sjis("をオープンできません")))

    def test_a_value_that_the_setting_does_not_take(self):
        warning = "警告　SUITE_MESSAGESの値「%s」は使えないので無視します（使える値：utf-8 sjis en）\n"
        for value in ("shift-jis", "auto", "utf16", "utf-8x", "sjis2", "eng"):
            with self.subTest(value=value):
                status, said, out = through_a_pipe("runsift", [], sjis("漢字"), env={"SUITE_MESSAGES": value})
                self.assertEqual((status, said, out), (0, sjis(warning % value), sjis("漢字")))
        if not common.WINDOWS:
            status, shown, _ = at_a_terminal("runsift", [], env={"SUITE_MESSAGES": "auto", "LANG": "ja_JP.UTF-8"})
            self.assertEqual((status, shown), (0, utf8("runsift: " + warning % "auto")))


@posix_only  # on Windows, cmd makes the redirections: test_cmd_pipes.py
class Placement(common.InTempFolder):
    """With standard output and standard error in one file, a message sits
    after the output of what was read before it."""

    def run_into_one_file(self, program, args):
        mixed = os.path.join(self.tmp.name, "mix.txt")
        with open(mixed, "wb") as out:
            status = subprocess.run([PROGRAMS[program], *args], stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=60).returncode
        with open(mixed, "rb") as f:
            return status, common.fold(f.read())

    def test_a_message_comes_between_the_outputs_of_the_files(self):
        k = self.file("k.sjis", sjis("漢字カナ。\n人工知能\n"))
        missing = os.path.join(self.tmp.name, "nosuch")
        error = sjis("エラー　ファイル") + missing.encode() + sjis("をオープンできません\n")
        cases = [("morphcut", sjis("漢字\nカナ\n。\n人工知能\n")), ("runsift", sjis("漢字カ\nナ\n人工知能"))]
        for program, output in cases:
            with self.subTest(program):
                status, mixed = self.run_into_one_file(program, [k, missing, k])
                self.assertEqual((status, mixed), (1, output + error + output))

    def test_a_warning_comes_after_the_output_of_what_was_read_before_it(self):
        big = sjis("漢字カナ、ひらがな。\n") * 30000  # more than a read's buffer
        tail = utf8("人工知能です。\n")
        a = self.file("a.sjis", big)
        u = self.file("u.txt", tail)
        status, mixed = self.run_into_one_file("runsift", [a, u])
        apart = subprocess.run([PROGRAMS["runsift"], a, u], capture_output=True, timeout=60)
        self.assertEqual((status, apart.returncode), (0, 0))
        self.assertTrue(apart.stderr.startswith(sjis("警告　ファイル") + u.encode()))
        self.assertEqual(mixed, common.fold(apart.stdout + apart.stderr))


@posix_only
class PlacementOnThreads(common.InTempFolder):
    """The warning of runsift's look at a large file's start sits where one
    thread puts it in the combined stream, whatever the threads."""

    def test_the_same_stream_on_every_thread_count(self):
        lines = sjis("漢字カナ、ひらがな。東京タワーです\n") * 3000
        text = lines + utf8("人工知能です。\n") + lines * 200  # the line of UTF-8 inside the first buffer
        path = self.file("big.sjis", text)
        mixed = os.path.join(self.tmp.name, "mix.txt")
        streams = []
        for threads in ("1", "2", "3", "4"):
            with open(mixed, "wb") as out:
                status = subprocess.run([PROGRAMS["runsift"], path], stdout=out, stderr=subprocess.STDOUT,
                                        env=dict(os.environ, SUITE_THREADS=threads), timeout=60).returncode
            self.assertEqual(status, 0)
            streams.append(common.content(mixed))
        warning = sjis("警告　ファイル") + path.encode() + sjis("の3001行目はUTF-8のテキストです。")
        self.assertIn(warning, streams[0])
        for threads, stream in zip((2, 3, 4), streams[1:]):
            self.assertEqual(stream.index(warning), streams[0].index(warning), f"{threads} threads")
            self.assertEqual(stream, streams[0])


def main():
    for name in ("sonifex", "chattora", "morphcut", "runsift"):
        PROGRAMS[name] = os.path.abspath(sys.argv.pop(1))
    common.PROGRAM = PROGRAMS["runsift"]
    unittest.main(verbosity=1)


if __name__ == "__main__":
    main()
