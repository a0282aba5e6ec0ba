"""morphcut on 10 MB of varied Shift-JIS text, each way that the host has,
on every processor it may use and on one thread, beside the floor (a static
program that reads the input and writes as much to standard output) and cat
of the same file; then each way in memory."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import japanese_text  # noqa: E402
import timing  # noqa: E402

TOTAL = 10 * 1000 * 1000


def main():
    morphcut, cut_paths, floor = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "text.sjis")
        japanese_text.write_file(path, TOTAL, unique=TOTAL)
        size = os.path.getsize(path)
        ways = timing.thread_rows("morphcut < FILE", morphcut,
                                  lambda name, env: timing.Row(name, [morphcut], stdin=path, env=env))
        rows = [timing.Row("floor: read FILE, write as much", [floor, "copy"], stdin=path),
                timing.Row("cat FILE", ["cat", path]),
                *ways]
        times = timing.compare(f"morphcut: {size / 1e6:.1f} MB of Shift-JIS text", rows, runs=11)
        for row, t in zip(rows[2:], times[2:]):
            print(f"  {row.name}: {size / t / 1e6:.0f} MB/s")
        sys.stdout.flush()
        subprocess.run([cut_paths, path], check=True)


if __name__ == "__main__":
    main()
