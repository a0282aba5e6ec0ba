"""A full chattora run on a corpus at the pair limit, against the floor of
reading that file twenty times (cat with the file named twenty times)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import japanese_text  # noqa: E402
import timing  # noqa: E402
from morphemes import append_bytes  # noqa: E402

WORDS = 10001  # every load stores MAX_PAIRS pairs
RUNS = 10


def corpus():
    """Varied sentences, cut into morphemes as chattora would, up to WORDS lines."""
    sentences = japanese_text.text(2 * 1024 * 1024).split(b"\n")
    lines = []
    for sentence in sentences:
        lines += append_bytes(sentence).split(b"\n")
        if len(lines) >= WORDS:
            break
    return b"\n".join(lines[:WORDS]) + b"\n"


def best_run(chattora, source, work):
    best = None
    for _ in range(RUNS):
        shutil.copy(source, os.path.join(work, "morph.txt"))  # a fresh corpus each time
        start = time.perf_counter()
        subprocess.run([chattora], cwd=work, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    chattora = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "corpus.txt")
        with open(source, "wb") as f:
            f.write(corpus())
        work = os.path.join(tmp, "run")
        os.mkdir(work)
        floor = timing.best_time("cat" + f" {source}" * 20 + " > /dev/null", RUNS)
        run = best_run(chattora, source, work)
        print(f"chattora: a corpus of {WORDS} words, {os.path.getsize(source) / 1e3:.0f} kB, best of {RUNS}")
        print(f"  {'cat FILE x20 > /dev/null':34s} {floor:8.4f} s  {1:6.2f} x floor")
        print(f"  {'chattora (20 utterances)':34s} {run:8.4f} s  {run / floor:6.2f} x floor")


if __name__ == "__main__":
    main()
