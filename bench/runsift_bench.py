"""runsift against the floor (cat) and the pipeline a user would otherwise
write, on at least 200 MB of Shift-JIS text. Prints the best of three wall
times of each, side by side."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import japanese_text  # noqa: E402

TOTAL = 200 * 1024 * 1024
UNIQUE = 8 * 1024 * 1024  # far more than a branch predictor can learn
RUNS = 3


def best_time(command):
    best = None
    for _ in range(RUNS):
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    runsift = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "text.sjis")
        chunk = japanese_text.text(UNIQUE)
        with open(path, "wb") as f:
            for _ in range(-(-TOTAL // len(chunk))):
                f.write(chunk)
        size = os.path.getsize(path)
        subprocess.run(f"cat {path} > /dev/null", shell=True, check=True)  # warm the cache
        rows = [
            ("cat FILE > /dev/null", f"cat {path} > /dev/null"),
            ("runsift < FILE > /dev/null", f"{runsift} < {path} > /dev/null"),
            ("iconv | grep -oP | iconv", f"iconv -f CP932 -t UTF-8 < {path} | "
             "grep -oP '[\\p{Han}\\p{Katakana}ー]+' | iconv -f UTF-8 -t CP932 > /dev/null"),
        ]
        times = {name: best_time(command) for name, command in rows}
        floor = times[rows[0][0]]
        print(f"runsift benchmark: {size / 1e6:.0f} MB of Shift-JIS text, best of {RUNS}")
        for name, _ in rows:
            t = times[name]
            print(f"  {name:28s} {t:8.3f} s  {size / t / 1e6:8.0f} MB/s  {t / floor:6.1f} x cat")
        pipeline = times[rows[2][0]] / times[rows[1][0]]
        print(f"  runsift is {pipeline:.1f} times faster than the pipeline")


if __name__ == "__main__":
    main()
