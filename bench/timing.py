"""Wall times of whole commands, each started directly (no shell), the rows
run in turn so that the machine's drift falls on all of them alike; the
median of each row is printed with its spread, beside the first row, the
floor (a static program that does only the input and output that the
measured program cannot do without), and beside the second, cat."""
import os
import resource
import statistics
import subprocess
import time



def facts(program):
    """The suite's own sizes and lists, as the facts program beside the
    program prints them from their owners: {name: [values]}."""
    facts_program = os.path.join(os.path.dirname(program), "facts")
    out = subprocess.run([facts_program], capture_output=True, check=True).stdout.decode("ascii")
    return {line.split()[0]: line.split()[1:] for line in out.splitlines()}


class Row:
    def __init__(self, name, argv, stdin=None, cwd=None, before=None, runs=None, env=None):
        self.name, self.argv, self.stdin, self.cwd, self.before, self.runs = name, argv, stdin, cwd, before, runs
        self.env = dict(os.environ, **env) if env else None
        self.times = []
        self.cpu = []  # user and system time of the run

    def run_once(self):
        if self.before:
            self.before()
        stdin = open(self.stdin, "rb") if self.stdin else subprocess.DEVNULL
        try:
            used = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run(self.argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           cwd=self.cwd, env=self.env, check=False)
            self.times.append(time.perf_counter() - start)
            now = resource.getrusage(resource.RUSAGE_CHILDREN)
            self.cpu.append(now.ru_utime + now.ru_stime - used.ru_utime - used.ru_stime)
        finally:
            if self.stdin:
                stdin.close()


def fast_paths(program):
    """(level, way) for each way of the program that this host can run, as
    the program's --version names it; none for a program without ways."""
    found = []
    for level in reversed(facts(program)["levels"]):  # widest first
        out = subprocess.run([program, "--version"], capture_output=True, env=dict(os.environ, SUITE_SIMD=level)).stdout
        way = [line.split(b": ")[1].decode() for line in out.splitlines() if line.startswith(b"fast path: ")]
        if way and way[0] not in [w for _, w in found]:
            found.append((level, way[0]))
    return found


def way_rows(name, program, make_row):
    """A row for each way of the program: make_row(name, env)."""
    ways = fast_paths(program)
    if not ways:
        return [make_row(name, None)]
    return [make_row(f"{name} [{way}]", {"SUITE_SIMD": level}) for level, way in ways]


def thread_rows(name, program, make_row):
    """way_rows on as many threads as the program takes, then on one
    (SUITE_THREADS=1): a regular file is cut in pieces on every processor
    that the run may use, which taskset limits."""
    return (way_rows(name, program, make_row) +
            way_rows(f"{name}, one thread", program, lambda row_name, env: make_row(
                row_name, dict(env or {}, SUITE_THREADS="1"))))


def compare(title, rows, runs):
    """Runs every row `runs` times (or its own number), alternating, and
    prints median, spread and the ratios to rows 0 and 1. Returns the
    medians."""
    for k in range(runs):
        for row in rows:
            if row.runs is None or k < row.runs:
                row.run_once()
    medians = [statistics.median(row.times) for row in rows]
    print(f"{title}: median of {runs} runs each, started directly, in turn")
    for row, m in zip(rows, medians):
        spread = f"{min(row.times) * 1e3:.2f}-{max(row.times) * 1e3:.2f} ms"
        print(f"  {row.name:46s} {m * 1e3:9.3f} ms  ({spread:>20s})  {m / medians[0]:6.2f} x floor"
              f"  {m / medians[1]:6.2f} x cat")
    return medians
