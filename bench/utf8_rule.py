"""The rule that tells a line of UTF-8 from Shift-JIS, measured on real
Japanese text: the Japanese man pages and message catalogs of Debian's
packages (apt-get download needs no root for the package files), each
line as it is (UTF-8) and converted with iconv -c -f UTF-8 -t CP932; and
generated Shift-JIS, every pair that a level-1 or level-2 kanji can be
followed by each of 、 。 ア ン ヴ ー Ａ ｚ ０ ９, one a line. The rule should
take no Shift-JIS line for UTF-8, and every UTF-8 line of two or more
Japanese characters.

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
    return sum(1 for c in line if 0x3000 <= ord(c) <= 0x9FFF)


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


def generated():
    after = [c.encode("cp932") for c in "、。アンヴーＡｚ０９"]
    for a in list(range(0x88, 0xA0)) + list(range(0xE0, 0xEB)):
        for b in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                kanji = bytes([a, b]).decode("cp932")
            except UnicodeDecodeError:
                continue
            if 0x4E00 <= ord(kanji) <= 0x9FFF:
                for x in after:
                    yield bytes([a, b]) + x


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
    utf8 = "\n".join(lines).encode("utf-8") + b"\n"
    two = "\n".join(line for line in lines if japanese(line) >= 2).encode("utf-8") + b"\n"
    converted = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", "CP932"], input=utf8, capture_output=True).stdout
    measure(rule, "the texts in Shift-JIS (none should be taken)", converted, show=True)
    measure(rule, "generated kanji pairs in Shift-JIS (none should be)", b"\n".join(generated()) + b"\n", show=True)
    measure(rule, "the texts' lines of two or more Japanese characters in UTF-8 (all should be)", two)
    measure(rule, "all their lines in UTF-8", utf8)


if __name__ == "__main__":
    main()
