#!/usr/bin/env python3
"""Times the clone (CloneFiles with its directory and time steps) against
`cp -al` of the same tree, and counts the system calls of RestoreTimes.

1. Builds the 100,000-entry tree of scan_vs_find.py (1,000 directories, 20% of
   the files in hard-link groups, a few hundred symbolic links).
2. Runs `clone_tree_tool clone TREE DST` and `cp -al TREE DST` in turn, round
   after round, on a warm cache, removing DST between runs (not timed), and
   prints the medians and the median of the rounds' ratios. The tool prints
   the share of each step (walk, directories, CloneFiles, RestoreTimes).
3. Runs `clone_tree_tool restore DIR 10000` under `strace -c -f` over 10,000
   existing directories, once without and once with a DOS attribute kept on
   every tenth, and prints the counts of utimensat, lsetxattr and all other
   calls (the program's start-up included).

Usage: bench/clone_vs_cp.py [--tool PATH] [--tree DIR] [--runs N]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_vs_find import build_tree  # noqa: E402

RESTORE_ITEMS = 10_000


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return time.perf_counter() - start


def strace_counts(command):
    """The calls of `command` and its threads, by name, from strace -c -f."""
    result = subprocess.run(["strace", "-c", "-f", "-o", "/dev/stdout"] + command, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, check=True)
    counts = {}
    for line in result.stdout.splitlines():
        fields = line.split()
        # % time, seconds, usecs/call, calls, [errors], syscall
        if len(fields) >= 5 and re.fullmatch(r"[\d.]+", fields[0]) and fields[-1] != "total":
            counts[fields[-1]] = int(fields[3])
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--tool", default=os.path.join(here, "..", "build", "dev", "bench", "clone_tree_tool"))
    parser.add_argument("--tree", help="use (or build) the tree here instead of a temporary folder")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    if not os.access(tool, os.X_OK):
        sys.exit(f"no clone_tree_tool at {tool} (build the target clone_tree_tool, or pass --tool)")

    temp = tempfile.mkdtemp(prefix="tnv-clone-bench-")
    tree = args.tree or os.path.join(temp, "tree")
    try:
        if not os.path.isdir(tree):
            print(f"building {tree} ...", flush=True)
            build_tree(tree)
        dst = os.path.join(os.path.dirname(os.path.abspath(tree)), "tnv-clone-bench-dst")
        commands = {"clone": [tool, "clone", tree, dst], "cp -al": ["cp", "-al", tree, dst]}
        # Warm-up: one of each, which also fills the cache.
        for command in commands.values():
            shutil.rmtree(dst, ignore_errors=True)
            timed(command)
        times = {name: [] for name in commands}
        for _ in range(args.runs):
            for name, command in commands.items():
                shutil.rmtree(dst, ignore_errors=True)
                subprocess.run(["sync"], check=True)
                times[name].append(timed(command))
        shutil.rmtree(dst, ignore_errors=True)
        steps = subprocess.run(commands["clone"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               check=True).stderr.strip()
        shutil.rmtree(dst, ignore_errors=True)
        ratios = [c / p for c, p in zip(times["clone"], times["cp -al"])]
        print(f"clone vs cp -al, {args.runs} alternating rounds: clone {statistics.median(times['clone']) * 1000:.0f} ms,"
              f" cp -al {statistics.median(times['cp -al']) * 1000:.0f} ms (medians),"
              f" ratio {statistics.median(ratios):.2f} (median of the rounds' ratios)")
        print(f"  clone's steps: {steps}")

        restore_root = os.path.join(temp, "restore")
        for i in range(RESTORE_ITEMS):
            os.makedirs(os.path.join(restore_root, f"d{i}"))
        for label, extra in (("no DOS attribute", []), ("hidden on every tenth", ["10"])):
            counts = strace_counts([tool, "restore", restore_root, str(RESTORE_ITEMS)] + extra)
            utimensat = counts.pop("utimensat", 0)
            lsetxattr = counts.pop("lsetxattr", 0)
            others = sum(counts.values())
            print(f"RestoreTimes over {RESTORE_ITEMS} directories ({label}): utimensat {utimensat}, "
                  f"lsetxattr {lsetxattr}, all other calls {others} (the program's start-up and end)")
    finally:
        shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    main()
