"""runsift and morphcut on threads: each way that the host has, on as many
threads as a file pays for (or SUITE_THREADS=N asks for) and on one, beside
the floor, one thread's read of the same file. Files of 1 MB and 10 MB,
where threads must never cost more than one, and a large one, where they
should pay: runsift 256 MiB, morphcut 100 MB. For each: the wall time, as
many times the floor and the one-thread run; the CPU time beside one
thread's; and the futex calls a piece, counted under strace.

Run it pinned to the processors it may use (taskset -c 4-7, say); with
--busy, every other processor of the machine is kept busy meanwhile, by a
loop of memory copies each.

Usage: threads_bench.py [--busy] BIN_DIR"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import japanese_text  # noqa: E402
import timing  # noqa: E402

SIZES = {"runsift": [10 ** 6, 10 ** 7, 256 * 2 ** 20], "morphcut": [10 ** 6, 10 ** 7, 10 ** 8]}


def keep_the_others_busy():
    """A copying loop on each processor that the run may not use."""
    ours = os.sched_getaffinity(0)
    loops = []
    for cpu in sorted(set(range(os.cpu_count())) - ours):
        loops.append(subprocess.Popen(["taskset", "-c", str(cpu), "sh", "-c",
                                       "while :; do dd if=/dev/zero of=/dev/null bs=1M count=2000 2>/dev/null; done"]))
    return loops


def futex_calls(argv, env, path):
    """The futex calls of one run, as the kernel counts them (perf's
    tracepoint); under strace where perf cannot, which slows every call and
    so makes the threads wait more often than they would; None without
    either."""
    with open(path, "rb") as stdin:
        perf = subprocess.run(["perf", "stat", "-x,", "-e", "syscalls:sys_enter_futex", *argv], stdin=stdin,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True)
    found = re.search(r"^(\d+),,syscalls:sys_enter_futex", perf.stderr, flags=re.M)
    if found:
        return int(found.group(1)), "counted by the kernel"
    if shutil.which("strace") is None:
        return None
    with open(path, "rb") as stdin:
        out = subprocess.run(["strace", "-f", "-c", "-e", "trace=futex", *argv], stdin=stdin,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True).stderr
    found = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?futex$", out, flags=re.M)
    return (int(found.group(1)) if found else 0), "under strace"


def measure(name, program, floor, size, work):
    path = os.path.join(work, f"{name}-{size}.sjis")
    japanese_text.write_file(path, size, unique=min(size, 10 ** 7))
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    rows = [timing.Row("floor: read FILE (one thread)", [floor, "read"], stdin=path),
            timing.Row("cat FILE", ["cat", path])]
    pairs = []
    for level, way in timing.fast_paths(program):
        threaded = timing.Row(f"{name} [{way}], threads", [program], stdin=path, env={"SUITE_SIMD": level})
        alone = timing.Row(f"{name} [{way}], one thread", [program], stdin=path,
                           env={"SUITE_SIMD": level, "SUITE_THREADS": "1"})
        rows += [threaded, alone]
        pairs.append((way, threaded, alone))
    runs = 11 if size >= 10 ** 8 else 21
    times = timing.compare(f"{name}: {size / 1e6:.0f} MB", rows, runs=runs)
    floor_time = times[0]
    pieces = size // int(timing.facts(program)[f"{name}_piece"][0])
    for way, threaded, alone in pairs:
        t, one = statistics.median(threaded.times), statistics.median(alone.times)
        cpu = statistics.median(threaded.cpu) / max(statistics.median(alone.cpu), 1e-9)
        counted = futex_calls([program], threaded.env, threaded.stdin)
        a_piece = f", {counted[0] / max(pieces, 1):.2f} futex calls a piece ({counted[1]})" if counted else ""
        print(f"  {way}: {t / floor_time:.2f} x floor, {t / one:.2f} x one thread "
              f"({one / t:.2f} times as fast), CPU {cpu:.2f} x one thread's{a_piece}")
    sys.stdout.flush()


def main():
    busy = "--busy" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--busy"]
    bin_dir = args[0]
    floor = os.path.join(bin_dir, "floor")
    print(f"on {len(os.sched_getaffinity(0))} processors, the others {'busy' if busy else 'left alone'}")
    loops = keep_the_others_busy() if busy else []
    try:
        with tempfile.TemporaryDirectory() as work:
            for name, sizes in SIZES.items():
                for size in sizes:
                    measure(name, os.path.join(bin_dir, name), floor, size, work)
    finally:
        for loop in loops:
            loop.kill()


if __name__ == "__main__":
    main()
