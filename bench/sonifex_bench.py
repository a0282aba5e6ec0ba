"""sonifex reading 320000 small values, one a line, 400000 values in mixed
layouts, and 320000 values of 1 to 30 digits, each way that the host has, beside the floor (a static
program that reads the input and writes a WAV file's 320044 bytes) and cat;
then, in process, each way of reading the values."""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import timing  # noqa: E402

VALUES = 400000
MAX_SAMPLES = 320000


def value_text(rng):
    roll = rng.random()
    if roll < 0.5:
        return str(rng.randint(-128, 255))
    if roll < 0.65:
        return rng.choice("+-") + str(rng.randint(0, 99999))
    if roll < 0.8:
        return "0" * rng.randint(1, 6) + str(rng.randint(0, 255))
    return str(rng.randint(0, 10 ** rng.randint(10, 30)))  # long numbers


def long_value(rng):
    digits = rng.randint(1, 30)
    return str(rng.randint(1, 9)) + "".join(rng.choice("0123456789") for _ in range(digits - 1))


def layout(rng):
    return rng.choice([" ", " ", "\n", "\r\n", "\t", "  \t"])


def remove(path):
    if os.path.exists(path):
        os.remove(path)


def main():
    sonifex, sample_paths, floor = sys.argv[1:4]
    rng = random.Random(2026)
    inputs = [
        ("one small number a line", "".join(f"{rng.randint(0, 255)}\n" for _ in range(MAX_SAMPLES)).encode()),
        ("mixed layouts", "".join(value_text(rng) + layout(rng) for _ in range(VALUES)).encode()),
        ("values of 1 to 30 digits", " ".join(long_value(rng) for _ in range(MAX_SAMPLES)).encode() + b"\n"),
    ]
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out.wav")
        for name, text in inputs:
            path = os.path.join(work, "values.txt")
            with open(path, "wb") as f:
                f.write(text)
            # a new file each run: truncating the last one would time the file system
            ways = timing.way_rows("sonifex OUT < FILE", sonifex, lambda row_name, env: timing.Row(
                row_name, [sonifex, out], stdin=path, before=lambda: remove(out), env=env))
            rows = [timing.Row("floor: read FILE, write OUT", [floor, "wav", out], stdin=path,
                               before=lambda: remove(out)),
                    timing.Row("cat FILE", ["cat", path]),
                    *ways]
            timing.compare(f"sonifex: {name}, {len(text) / 1e6:.1f} MB", rows, runs=21)
            print(f"sonifex: {name}, in process, best of 50")
            sys.stdout.flush()
            subprocess.run([sample_paths, path], stderr=subprocess.DEVNULL, check=True)  # the limit warning, each run


if __name__ == "__main__":
    main()
