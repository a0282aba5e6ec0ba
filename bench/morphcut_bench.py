"""morphcut on 64 MiB of varied Shift-JIS text, beside cat of the same file."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import japanese_text  # noqa: E402
import timing  # noqa: E402

TOTAL = 64 * 1024 * 1024


def main():
    morphcut = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "text.sjis")
        japanese_text.write_file(path, TOTAL)
        size = os.path.getsize(path)
        rows = [timing.Row("cat FILE", ["cat", path]), timing.Row("morphcut < FILE", [morphcut], stdin=path)]
        times = timing.compare(f"morphcut: {size / 1e6:.0f} MB of Shift-JIS text", rows, runs=7)
        print(f"  morphcut: {size / times[1] / 1e6:.0f} MB/s")


if __name__ == "__main__":
    main()
