"""What the programs say to a person, end to end: at a terminal whose locale
is UTF-8, UTF-8 with the program's name and the system's reason; in a pipe
or a file, the Shift-JIS bytes that scripts read; SUITE_MESSAGES choosing
either anywhere; and each message after the output of what was read before
it. The four programs are the arguments, in the order sonifex, chattora,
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


def at_a_terminal(program, args, stdin=b"", env=None, cwd=None):
    """The program with standard error on a pseudo-terminal, under
    LANG=C.UTF-8 unless `env` says otherwise: (status, what the terminal
    shows, standard output)."""
    import pty
    master, slave = pty.openpty()
    environment = dict(os.environ, LANG="C.UTF-8")
    environment.pop("LC_ALL", None)
    environment.pop("SUITE_MESSAGES", None)
    environment.update(env or {})
    try:
        proc = subprocess.Popen([PROGRAMS[program], *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=slave, env=environment, cwd=cwd)
        os.close(slave)
        out, _ = proc.communicate(stdin, timeout=60)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other end has gone
                break
            if not chunk:
                break
            shown += chunk
    finally:
        os.close(master)
    # the terminal shows each line end as CR LF
    return proc.returncode, shown.replace(b"\r\n", b"\n"), out


def through_a_pipe(program, args, stdin=b"", env=None, cwd=None):
    environment = dict(os.environ)
    environment.pop("SUITE_MESSAGES", None)
    environment.update(env or {})
    result = subprocess.run([PROGRAMS[program], *args], input=stdin, capture_output=True, timeout=60,
                            env=environment, cwd=cwd)
    return result.returncode, common.fold(result.stderr), common.fold(result.stdout)


class Forms(common.InTempFolder):
    """Each kind of message in both forms: a person's at a UTF-8 terminal,
    the Shift-JIS of today through a pipe."""

    def cases(self):
        missing = os.path.join(self.tmp.name, "無い.txt")  # a name's own bytes, UTF-8 on this system
        story = self.file("story.txt", utf8("人工知能です。\n"))
        corpus = os.path.join(self.tmp.name, "chat")
        os.mkdir(corpus)
        with open(os.path.join(corpus, "morph.txt"), "wb") as f:
            f.write(utf8("人工知能\n") + sjis("。\n"))
        usage = "使い方　runsift [--] [ファイル名...]"
        advice = "iconv -c -f UTF-8 -t CP932 でShift-JISにしてください"
        whole_advice = "iconv -f UTF-8 -t CP932 でShift-JISにしてください"
        # (program, arguments, where it runs, the terminal's line, the pipe's line)
        return [
            ("runsift", [missing], None,
             utf8("runsift: エラー　ファイル") + missing.encode() + utf8(f"をオープンできません: {ENOENT}\n"),
             sjis("エラー　ファイル") + missing.encode() + sjis("をオープンできません\n")),
            ("runsift", [self.tmp.name], None,
             utf8("runsift: エラー　ファイル") + self.tmp.name.encode() + utf8(f"を読み込めません: {EISDIR}\n"),
             sjis("エラー　ファイル") + self.tmp.name.encode() + sjis("を読み込めません\n")),
            ("runsift", ["--hlep"], None,
             utf8(f"runsift: エラー　引数--hlepは使えません。使い方は runsift --help で出ます\n{usage}\n"),
             common.refused("runsift", "--hlep", usage)),
            ("sonifex", [], None, utf8("使い方　sonifex [--] 出力ファイル名\n"), sjis("使い方　sonifex [--] 出力ファイル名\n")),
            ("morphcut", [story], None,
             utf8("morphcut: エラー　ファイル") + story.encode() +
             utf8(f"の1行目はUTF-8のテキストです。{advice}（Shift-JISのままなら --sjis で切れます）\n"),
             sjis("エラー　ファイル") + story.encode() +
             sjis(f"の1行目はUTF-8のテキストです。{advice}（Shift-JISのままなら --sjis で切れます）\n")),
            ("chattora", [], corpus,
             utf8("chattora: エラー　ファイルmorph.txtの1行目はUTF-8のテキストです。"
                  f"{whole_advice}（Shift-JISのままなら --no-utf8-check で使えます）\n"),
             sjis("エラー　ファイルmorph.txtの1行目はUTF-8のテキストです。"
                  f"{whole_advice}（Shift-JISのままなら --no-utf8-check で使えます）\n")),
        ]

    @posix_only
    def test_a_utf8_terminal_reads_them_and_a_pipe_gets_the_bytes_of_today(self):
        for program, args, cwd, terminal, pipe in self.cases():
            with self.subTest(program=program, args=args):
                status, shown, _ = at_a_terminal(program, args, cwd=cwd)
                self.assertEqual(shown, terminal)
                status_in_a_pipe, said, _ = through_a_pipe(program, args, cwd=cwd)
                self.assertEqual(said, pipe)
                self.assertEqual(status, status_in_a_pipe)

    @posix_only
    def test_the_setting_chooses_the_form_anywhere(self):
        for program, args, cwd, terminal, pipe in self.cases():
            for value in ("utf-8", "UTF8", "Utf-8"):
                with self.subTest(program=program, args=args, value=value):
                    self.assertEqual(through_a_pipe(program, args, env={"SUITE_MESSAGES": value}, cwd=cwd)[1], terminal)
            for value in ("sjis", "Shift_JIS", "CP932"):
                with self.subTest(program=program, args=args, value=value):
                    self.assertEqual(at_a_terminal(program, args, env={"SUITE_MESSAGES": value}, cwd=cwd)[1], pipe)
            with self.subTest(program=program, args=args, value=""):
                self.assertEqual(at_a_terminal(program, args, env={"SUITE_MESSAGES": ""}, cwd=cwd)[1], terminal)

    @posix_only
    def test_a_terminal_of_another_locale_gets_shift_jis(self):
        for program, args, cwd, _, pipe in self.cases():
            for lang in ("C", "ja_JP.SJIS"):
                with self.subTest(program=program, args=args, lang=lang):
                    self.assertEqual(at_a_terminal(program, args, env={"LANG": lang}, cwd=cwd)[1], pipe)

    @posix_only
    def test_a_message_longer_than_the_writer_holds_leaves_in_one_write(self):
        # a file name of some 1,400 bytes, and a refused argument as long
        # with its usage line after it: more than the writer's own buffer
        name = os.path.join(self.tmp.name, *["名前" * 40] * 5, "無い.txt")
        argument = "--" + "x" * 1400
        usage = "使い方　runsift [--] [ファイル名...]\n"
        cases = [
            ([name], "utf-8", utf8("runsift: エラー　ファイル") + name.encode() + utf8(f"をオープンできません: {ENOENT}\n")),
            ([name], "sjis", sjis("エラー　ファイル") + name.encode() + sjis("をオープンできません\n")),
            ([argument], "utf-8",
             utf8(f"runsift: エラー　引数{argument}は使えません。使い方は runsift --help で出ます\n{usage}")),
            ([argument], "sjis", common.refused("runsift", argument, usage[:-1])),
        ]
        for args, form, line in cases:
            with self.subTest(args=args[0][:10], form=form):
                env = dict(os.environ, SUITE_MESSAGES=form, LANG="C.UTF-8")
                writes = common.traced_writes(args, 2, program=PROGRAMS["runsift"], env=env)
                if writes is None:
                    self.skipTest("strace is not installed")
                self.assertEqual(writes, [line])

    def test_a_value_that_the_setting_does_not_take(self):
        warning = "警告　SUITE_MESSAGESの値「%s」は使えないので無視します（使える値：utf-8 sjis）\n"
        for value in ("shift-jis", "auto", "utf16"):
            with self.subTest(value=value):
                status, said, out = through_a_pipe("runsift", [], sjis("漢字"), env={"SUITE_MESSAGES": value})
                self.assertEqual((status, said, out), (0, sjis(warning % value), sjis("漢字")))
        if not common.WINDOWS:
            status, shown, _ = at_a_terminal("runsift", [], env={"SUITE_MESSAGES": "auto"})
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


def main():
    for name in ("sonifex", "chattora", "morphcut", "runsift"):
        PROGRAMS[name] = os.path.abspath(sys.argv.pop(1))
    common.PROGRAM = PROGRAMS["runsift"]
    unittest.main(verbosity=1)


if __name__ == "__main__":
    main()
