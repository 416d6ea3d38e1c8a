#!/usr/bin/env python3
"""Times `tnv scan` (walk and hard-link grouping) against find.

Builds a tree of 100,000 files in 1,000 directories, 20% of the files being
names of hard-link groups of 2 to 4 names, plus a few hundred symbolic links,
then runs `tnv scan TREE` (the job on standard output) and `find TREE -printf '%i %n %s %T@ %y\\n'`
with hyperfine on a warm cache, both to /dev/null, and prints the ratio of the
means; then runs the two strictly in turn for as many rounds and prints the
median of the rounds' ratios, which a shared machine's changing load does not
bias; and the peak memory of one scan.

Usage: bench/scan_vs_find.py [--tnv PATH] [--tree DIR] [--runs N]
"""
import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import statistics
import tempfile
import time

FILES = 100_000
DIRS = 1_000
LINKED_SHARE = 0.20
SYMLINKS = 300


def build_tree(root):
    rng = random.Random(20240517)
    dirs = []
    for d in range(DIRS):
        # Two levels, so that the walk also recurses.
        path = os.path.join(root, f"d{d // 50:02d}", f"s{d:04d}")
        os.makedirs(path, exist_ok=True)
        dirs.append(path)
    names_left = FILES
    linked_names = int(FILES * LINKED_SHARE)
    # Hard-link groups first: a file and 1..3 further names in random folders.
    made = 0
    serial = 0
    while made < linked_names:
        size = min(rng.randint(2, 4), linked_names - made)
        if size < 2:
            break
        first = os.path.join(rng.choice(dirs), f"h{serial}")
        with open(first, "wb") as f:
            f.write(b"x" * rng.randint(0, 2048))
        for k in range(1, size):
            os.link(first, os.path.join(rng.choice(dirs), f"h{serial}_{k}"))
        made += size
        serial += 1
    names_left -= made
    for i in range(names_left):
        with open(os.path.join(dirs[i % DIRS], f"f{i}"), "wb") as f:
            f.write(b"y" * (i % 4096))
    for i in range(SYMLINKS):
        here = rng.choice(dirs)
        if i % 3 == 0:
            target = os.path.relpath(rng.choice(dirs), here)
        else:
            target = f"f{i}"
        os.symlink(target, os.path.join(here, f"l{i}"))


def alternate(commands, rounds):
    """Runs the commands in turn, round after round, and gives each one's wall
    times. hyperfine runs all runs of one command before the next, so a change
    in the machine's load between the two blocks shows up as a difference of
    the commands; taken in turn, both see the same load."""
    times = [[] for _ in commands]
    for _ in range(rounds):
        for i, command in enumerate(commands):
            start = time.perf_counter()
            subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
            times[i].append(time.perf_counter() - start)
    return times


def peak_memory_kib(command):
    result = subprocess.run(["/usr/bin/time", "-v"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    return int(match.group(1)) if match else -1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tnv", default=os.path.join(os.path.dirname(__file__), "..", "build", "dev", "tools", "tnv"))
    parser.add_argument("--tree", help="use (or build) the tree here instead of a temporary folder")
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    tnv = os.path.abspath(args.tnv)
    if not os.access(tnv, os.X_OK):
        sys.exit(f"no tnv program at {tnv} (build the target tnv, or pass --tnv)")
    if not shutil.which("hyperfine"):
        sys.exit("hyperfine is needed")

    temp = None
    tree = args.tree
    if tree is None:
        temp = tempfile.mkdtemp(prefix="tnv-bench-")
        tree = os.path.join(temp, "tree")
    try:
        if not os.path.isdir(tree):
            print(f"building {tree} ...", flush=True)
            build_tree(tree)
        scan = f"{tnv} scan {tree}"
        find = f"find {tree} -printf '%i %n %s %T@ %y\\n'"
        export = os.path.join(temp or tempfile.gettempdir(), "scan_vs_find.json")
        # hyperfine runs the commands in turn, after warm-up runs that fill the cache.
        # Their standard output goes to /dev/null.
        subprocess.run(["hyperfine", "--warmup", "3", "--runs", str(args.runs), "--export-json", export,
                        "-n", "tnv scan", scan, "-n", "find", find],
                       check=True)
        with open(export) as f:
            results = {r["command"]: r for r in json.load(f)["results"]}
        ratio = results["tnv scan"]["mean"] / results["find"]["mean"]
        print(f"tnv scan {results['tnv scan']['mean'] * 1000:.1f} ms, find {results['find']['mean'] * 1000:.1f} ms, "
              f"ratio {ratio:.2f}")
        scan_times, find_times = alternate([[tnv, "scan", tree], ["find", tree, "-printf", "%i %n %s %T@ %y\n"]],
                                           args.runs)
        ratios = [s / f for s, f in zip(scan_times, find_times)]
        print(f"alternating, {args.runs} rounds: tnv scan {statistics.median(scan_times) * 1000:.1f} ms, "
              f"find {statistics.median(find_times) * 1000:.1f} ms (medians), "
              f"ratio {statistics.median(ratios):.2f} (median of the rounds' ratios)")
        scan_kib = peak_memory_kib([tnv, "scan", tree])
        find_kib = peak_memory_kib(["find", tree, "-printf", "%i %n %s %T@ %y\n"])
        print(f"peak memory: tnv scan {scan_kib} KiB, find {find_kib} KiB")
    finally:
        if temp is not None:
            shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    main()
