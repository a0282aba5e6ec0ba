"""The message catalog against what tells of it: each man page's
DIAGNOSTICS lists the messages of its program, each with its English; the
README has a line for every option that a usage line names. (Every
character of the texts has a form in code page 932, or the programs do not
build.)

Arguments: the C++ compiler (its preprocessor reads the catalog as the
build does), the top of the source tree."""
import ast
import os
import re
import subprocess
import sys
import unittest

COMPILER = None
SOURCE = None
PROGRAMS = ("sonifex", "chattora", "morphcut", "runsift")
GAP = "…"  # where an argument goes, in every kind of text


def catalog(windows=False):
    """The messages as the build of one kind of host reads them: a list of
    (name, kind, programs, text, english)."""
    marker = '#define MESSAGE(name, kind, programs, text, english) @@ name @|@ kind @|@ programs @|@ text @|@ english @@\n'
    source = marker + '#include "messages/catalog.def"\n'
    args = [COMPILER, "-E", "-P", "-x", "c++", "-I", SOURCE, "-"] + (["-D_WIN32"] if windows else ["-U_WIN32"])
    out = subprocess.run(args, input=source.encode(), capture_output=True, check=True).stdout.decode("utf-8")
    messages = []
    for entry in re.findall(r"@@(.*?)@@", out, flags=re.S):
        name, kind, programs, text, english = [part.strip() for part in entry.split("@|@")]
        # adjacent C string literals join as Python's do, with the same escapes
        messages.append((name, kind, ast.literal_eval(programs).split(), ast.literal_eval(text),
                         ast.literal_eval(english)))
    return messages


def with_gaps(text):
    return re.sub(r"%[1-9]", GAP, text)


def pattern(text):
    """A catalog text as the docs may show it: each argument a gap, or what
    the program puts there (morph.txt, 10000)."""
    return "".join(re.escape(part) if k % 2 == 0 else ".+?" for k, part in enumerate(re.split(r"(%[1-9])", text)))


def matching(texts, shown):
    """The catalog texts that none of the lines shown matches, and the lines
    shown that match none of the texts."""
    unmatched = [t for t in texts if not any(re.fullmatch(pattern(t), line) for line in shown)]
    strays = [line for line in shown if not any(re.fullmatch(pattern(t), line) for t in texts)]
    return unmatched, strays


def roff_text(line):
    """A line of a man page as it reads, arguments as gaps."""
    line = re.sub(r"\\f[IB](.*?)\\f[PR]", lambda m: GAP if "\\fI" in m.group(0) else m.group(1), line)
    return (line.replace("\\-", "-").replace("\\(lq", "\u201c").replace("\\(rq", "\u201d").replace("\\e", "\\")
            .replace("\\(em", "\u2014"))


def man_diagnostics(program):
    """The messages that the man page's DIAGNOSTICS lists, each the line
    after a .TP, and the whole section as it reads."""
    with open(os.path.join(SOURCE, program, program + ".1"), encoding="utf-8") as f:
        page = f.read()
    section = page.split(".SH DIAGNOSTICS\n", 1)[1].split("\n.SH ", 1)[0]
    lines = section.split("\n")
    listed = [roff_text(lines[k + 1]) for k, line in enumerate(lines) if line == ".TP"]
    return listed, roff_text(" ".join(lines))


class ManPages(unittest.TestCase):
    def test_each_page_lists_the_messages_of_its_program_with_their_english(self):
        messages = catalog()
        for program in PROGRAMS:
            with self.subTest(program):
                listed, section = man_diagnostics(program)
                own = [m for m in messages if program in m[2]]
                self.assertEqual(matching([m[3] for m in own], listed), ([], []))
                for name, _, _, _, english in own:
                    self.assertRegex(section, "\u201c" + pattern(english) + "\u201d", name)


class Readme(unittest.TestCase):
    def test_every_option_of_a_usage_line_has_a_line_of_the_readme(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for name, kind, programs, text, _ in catalog():
            if kind != "USAGE":
                continue
            for option in re.findall(r"--[a-z0-9][a-z0-9-]*", text):
                with self.subTest(program=programs[0], option=option):
                    self.assertIn(f"`{option}", readme, name)


def main():
    global COMPILER, SOURCE
    COMPILER = sys.argv.pop(1)
    SOURCE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)


if __name__ == "__main__":
    main()
