"""runsift against the floor (cat) and the pipeline a user would otherwise
write, on at least 200 MB of Shift-JIS text."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import japanese_text  # noqa: E402
import timing  # noqa: E402

TOTAL = 256 * 1024 * 1024


def main():
    runsift, sift_paths, do_nothing = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "text.sjis")
        japanese_text.write_file(path, TOTAL)
        size = os.path.getsize(path)
        subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
        empty = os.path.join(work, "empty")
        open(empty, "wb").close()
        pipeline = (f"iconv -f CP932 -t UTF-8 < {path} | grep -oP '[\\p{{Han}}\\p{{Katakana}}ー]+' | "
                    "iconv -f UTF-8 -t CP932 > /dev/null")
        rows = [
            timing.Row("cat FILE", ["cat", path]),
            timing.Row("runsift < FILE", [runsift], stdin=path),
            timing.Row("iconv | grep -oP | iconv (one run)", ["sh", "-c", pipeline], runs=1),
        ]
        times = timing.compare(f"runsift: {size / 1e6:.0f} MB of Shift-JIS text", rows, runs=7)
        print(f"  runsift: {size / times[1] / 1e6:.0f} MB/s, {times[2] / times[1]:.1f} times faster than the pipeline")
        start_up = [timing.Row("a static program that does nothing", [do_nothing]),
                    timing.Row("runsift < empty", [runsift], stdin=empty)]
        timing.compare("runsift start-up: empty input", start_up, runs=101)
        subprocess.run([sift_paths, path], check=True)


if __name__ == "__main__":
    main()
