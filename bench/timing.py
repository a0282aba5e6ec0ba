"""Wall times of whole commands, each started directly (no shell), the rows
run in turn so that the machine's drift falls on all of them alike; the
median of each row is printed with its spread, beside the first row, the
floor."""
import statistics
import subprocess
import time


class Row:
    def __init__(self, name, argv, stdin=None, cwd=None, before=None, runs=None):
        self.name, self.argv, self.stdin, self.cwd, self.before, self.runs = name, argv, stdin, cwd, before, runs
        self.times = []

    def run_once(self):
        if self.before:
            self.before()
        stdin = open(self.stdin, "rb") if self.stdin else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            subprocess.run(self.argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           cwd=self.cwd, check=False)
            self.times.append(time.perf_counter() - start)
        finally:
            if self.stdin:
                stdin.close()


def compare(title, rows, runs):
    """Runs every row `runs` times (or its own number), alternating, and
    prints median, spread and the ratio to row 0. Returns the medians."""
    for k in range(runs):
        for row in rows:
            if row.runs is None or k < row.runs:
                row.run_once()
    medians = [statistics.median(row.times) for row in rows]
    print(f"{title}: median of {runs} runs each, started directly, in turn")
    for row, m in zip(rows, medians):
        spread = f"{min(row.times) * 1e3:.2f}-{max(row.times) * 1e3:.2f} ms"
        print(f"  {row.name:44s} {m * 1e3:9.3f} ms  ({spread:>20s})  {m / medians[0]:6.2f} x floor")
    return medians
