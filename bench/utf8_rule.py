"""The rule that tells a line of UTF-8 from Shift-JIS, measured on three
named sets:
  1. the Shift-JIS lines of the Japanese man pages and message catalogs of
     Debian's packages (apt-get download needs no root for the package
     files), each line converted from UTF-8 as iconv -c would: none should
     be taken for UTF-8;
  2. every string of two or of three code page 932 kana or kanji whose
     bytes are also valid UTF-8, made by utf8_rule --generated: at least
     99% should be taken for Shift-JIS;
  3. the UTF-8 lines of the same texts that hold a Japanese character
     (kana, kanji, half-width katakana): at least 99% should be caught.

Usage: utf8_rule.py BIN_DIR (the folder of utf8_rule, built by the bench
preset)."""
import gettext
import glob
import gzip
import os
import subprocess
import sys
import tempfile

PACKAGES = ["manpages-ja", "manpages-ja-dev", "coreutils", "tar", "grep", "sed", "findutils", "diffutils",
            "bash", "apt", "dpkg", "gettext-base", "util-linux", "procps", "wget", "make", "binutils"]


def japanese(line):
    return sum(1 for c in line if 0x3000 <= ord(c) <= 0x9FFF or 0xF900 <= ord(c) <= 0xFAFF or
               0xFF61 <= ord(c) <= 0xFF9F)


def shift_jis(line):
    """The line in code page 932, what has no form left out (iconv -c)."""
    return b"".join(c.encode("cp932") for c in line if c.encode("cp932", errors="ignore"))


def texts(folder):
    """The Japanese lines of the packages' man pages and message catalogs."""
    subprocess.run(["apt-get", "download", *PACKAGES], cwd=folder, capture_output=True)
    for deb in glob.glob(os.path.join(folder, "*.deb")):
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(folder, "root")], check=True)
    lines = []
    for page in glob.glob(os.path.join(folder, "root/usr/share/man/ja/**/*.gz"), recursive=True):
        try:
            lines += gzip.open(page).read().decode("utf-8").split("\n")
        except (OSError, UnicodeDecodeError):
            pass
    for catalog in glob.glob(os.path.join(folder, "root/usr/share/locale/ja/LC_MESSAGES/*.mo")):
        with open(catalog, "rb") as f:
            for text in gettext.GNUTranslations(f)._catalog.values():
                lines += text.split("\n")
    return [line for line in lines if japanese(line) > 0]


def measure(rule, name, data, show=False):
    """The rule on the lines of `data`; with `show`, the first few lines it
    takes, which it should not."""
    out = subprocess.run([rule], input=data, capture_output=True, check=True).stdout.decode()
    print(f"{name}: {out.splitlines()[-1]}")
    for line in out.splitlines()[:-1] if show else []:
        print(f"  {line}")


def main():
    rule = os.path.join(sys.argv[1], "utf8_rule")
    with tempfile.TemporaryDirectory() as folder:
        lines = texts(folder)
    if not lines:
        sys.exit("no Japanese text: apt-get download found none of " + " ".join(PACKAGES))
    measure(rule, "1. the texts' lines in Shift-JIS (none should be taken)",
            b"\n".join(shift_jis(line) for line in lines) + b"\n", show=True)
    print("2. generated kana and kanji in Shift-JIS that are valid UTF-8 (at least 99% should not be taken):")
    subprocess.run([rule, "--generated"], check=True)
    measure(rule, "3. the texts' lines in UTF-8 (at least 99% should be taken)",
            "\n".join(lines).encode("utf-8") + b"\n")


if __name__ == "__main__":
    main()
