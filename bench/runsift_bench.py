"""runsift on 256 MiB of Shift-JIS text, each way that the host has, on
every processor it may use and on one thread, beside the floor (a static
program that only reads the input), cat, and the pipeline that one would
otherwise write; its start-up on empty input beside a static program that
does nothing; then each way in memory."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import japanese_text  # noqa: E402
import timing  # noqa: E402

TOTAL = 256 * 1024 * 1024


def main():
    runsift, sift_paths, do_nothing, floor = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "text.sjis")
        japanese_text.write_file(path, TOTAL)
        size = os.path.getsize(path)
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
        empty = os.path.join(work, "empty")
        open(empty, "wb").close()
        pipeline = (f"iconv -f CP932 -t UTF-8 < {path} | grep -oP '[\\p{{Han}}\\p{{Katakana}}ー]+' | "
                    "iconv -f UTF-8 -t CP932 > /dev/null")
        ways = timing.thread_rows("runsift < FILE", runsift,
                                  lambda name, env: timing.Row(name, [runsift], stdin=path, env=env))
        rows = [timing.Row("floor: read FILE", [floor, "read"], stdin=path),
                timing.Row("cat FILE", ["cat", path]),
                *ways,
                timing.Row("iconv | grep -oP | iconv (one run)", ["sh", "-c", pipeline], runs=1)]
        times = timing.compare(f"runsift: {size / 1e6:.0f} MB of Shift-JIS text", rows, runs=9)
        for row, t in zip(rows[2:-1], times[2:-1]):
            print(f"  {row.name}: {size / t / 1e6:.0f} MB/s")
        print(f"  the pipeline takes {times[-1] / times[2]:.0f} times as long as the widest way")
        # Each way on one thread in each mode, beside the mode of runs as the
        # text has them: the whole runs are to cost little more.
        modes = [timing.Row("floor: read FILE", [floor, "read"], stdin=path),
                 timing.Row("cat FILE", ["cat", path])]
        for option in ("", "--whole", "--kanji"):
            modes += timing.way_rows(f"runsift {option} < FILE".replace("  ", " "), runsift,
                                     lambda name, env, option=option: timing.Row(
                                         name, [runsift] + ([option] if option else []), stdin=path,
                                         env=dict(env or {}, SUITE_THREADS="1")))
        mode_times = timing.compare("runsift's modes, one thread", modes, runs=9)
        ways_a_mode = (len(modes) - 2) // 3
        for k in range(ways_a_mode):
            part = mode_times[2 + k]
            print(f"  {modes[2 + k].name}: --whole {mode_times[2 + ways_a_mode + k] / part:.2f} x, "
                  f"--kanji {mode_times[2 + 2 * ways_a_mode + k] / part:.2f} x")
        # UTF-8 in and out, converted at the edges, beside the pipeline of
        # iconv on both sides, and the same text in Shift-JIS.
        utf8_path = os.path.join(work, "text.utf8")
        with open(path, "rb") as f, open(utf8_path, "wb") as g:
            g.write(f.read().decode("cp932").encode("utf-8"))
        converted = [timing.Row("floor: read FILE", [floor, "read"], stdin=utf8_path),
                     timing.Row("cat FILE", ["cat", utf8_path]),
                     timing.Row("runsift --utf8 < FILE", [runsift, "--utf8"], stdin=utf8_path),
                     timing.Row("iconv | runsift | iconv", ["sh", "-c", f"iconv -f UTF-8 -t CP932 < {utf8_path} | "
                                                           f"{runsift} | iconv -f CP932 -t UTF-8 > /dev/null"]),
                     timing.Row("runsift < the same text in Shift-JIS", [runsift], stdin=path,
                                env={"SUITE_THREADS": "1"})]
        utf8_times = timing.compare(f"runsift on UTF-8: {os.path.getsize(utf8_path) / 1e6:.0f} MB", converted, runs=5)
        print(f"  the pipeline takes {utf8_times[3] / utf8_times[2]:.2f} times as long as runsift --utf8")
        start_up = [timing.Row("a static program that does nothing", [do_nothing]),
                    timing.Row("cat empty", ["cat", empty]),
                    timing.Row("runsift < empty", [runsift], stdin=empty)]
        timing.compare("runsift start-up: empty input", start_up, runs=101)
        subprocess.run([sift_paths, path], check=True)


if __name__ == "__main__":
    main()
