"""Wall times of whole commands, best of several runs, printed side by side."""
import subprocess
import time


def best_time(command, runs):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def compare(title, rows, runs, baseline=0):
    """Times each (name, shell command[, runs]) row, best of `runs` unless the
    row says otherwise, and prints it against row `baseline`."""
    times = [best_time(row[1], row[2] if len(row) > 2 else runs) for row in rows]
    print(f"{title}, best of {runs}")
    for row, t in zip(rows, times):
        note = f" (best of {row[2]})" if len(row) > 2 else ""
        print(f"  {row[0]:34s} {t:8.3f} s  {t / times[baseline]:6.2f} x {rows[baseline][0].split()[0]}{note}")
    return times
