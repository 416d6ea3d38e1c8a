#!/usr/bin/env python3
"""Times the content copier (bench/copy_file_bench) against cp --preserve=all.

Two cases: one file of 1 GiB, and a folder of 10,000 files of 4 KiB. The
source is read once before timing (warm cache); then the two tools run
strictly in turn, each run into a fresh destination that is removed untimed
afterwards, and the median of each tool's runs and their ratio are printed
(copier / cp: below 1 means the copier is faster).

Usage: bench/copy_file_bench.py [--bench PATH] [--dir DIR] [--runs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GIB = 1 << 30
SMALL_FILES = 10_000
SMALL_SIZE = 4096


def make_data(root):
    big = os.path.join(root, "big")
    with open(big, "wb") as out:
        block = os.urandom(1 << 20)
        for _ in range(GIB >> 20):
            out.write(block)
    small = os.path.join(root, "small")
    os.mkdir(small)
    for i in range(SMALL_FILES):
        with open(os.path.join(small, f"f{i:05d}"), "wb") as out:
            out.write(os.urandom(SMALL_SIZE))
    return big, small


def warm(path):
    subprocess.run(["cat", path] if os.path.isfile(path) else
                   ["sh", "-c", f'cat "{path}"/* >/dev/null'], stdout=subprocess.DEVNULL, check=True)


def timed(argv, destination):
    start = time.perf_counter()
    subprocess.run(argv, check=True)
    elapsed = time.perf_counter() - start
    if os.path.isdir(destination):
        shutil.rmtree(destination)
    elif os.path.exists(destination):
        os.unlink(destination)
    return elapsed


def compare(name, source, bench, mode, root, runs):
    destination = os.path.join(root, "out")
    ours, theirs = [], []
    warm(source)
    for _ in range(runs):
        theirs.append(timed(["cp", "-r", "--preserve=all", source, destination], destination))
        ours.append(timed([bench, mode, source, destination], destination))
    a, b = statistics.median(ours), statistics.median(theirs)
    rounds = statistics.median(x / y for x, y in zip(ours, theirs))
    print(f"{name}: CopyFileFull {a:.3f} s, cp --preserve=all {b:.3f} s, ratio {a / b:.2f}x "
          f"(medians of {runs} alternating runs; median of the rounds' ratios {rounds:.2f}x)")


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--bench", default=os.path.join(here, "..", "build", "dev", "bench", "copy_file_bench"))
    parser.add_argument("--dir", default=None, help="where the data goes (default: a temporary folder)")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="tnv-copy-bench.", dir=args.dir)
    try:
        big, small = make_data(root)
        compare("1 GiB file", big, args.bench, "file", root, args.runs)
        compare(f"{SMALL_FILES} files of 4 KiB", small, args.bench, "tree", root, args.runs)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
