#!/usr/bin/env python3
"""Times the tree copy (walk, Prepare, CopyDirectories and CopyGroups on one
worker, the program tree_copy_run) against `cp -a` and `rsync -aH` on the
100,000-entry tree of scan_vs_find.py (20% of the files in hard-link groups),
warm cache, the three strictly in turn for every round, each into a fresh
destination (removed between runs, untimed). Prints the medians, the median
of the rounds' ratios and the peak memory of one run of each.

The tree's few hundred symbolic links are copied by cp and rsync; the tree
copy leaves them to the reparse point replication, which is not timed here.

Usage: bench/tree_copy_vs_cp.py [--run PATH] [--tree DIR] [--rounds N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_vs_find import build_tree, peak_memory_kib  # noqa: E402


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--run", default=os.path.join(os.path.dirname(__file__), "..", "build", "dev", "bench",
                                                      "tree_copy_run"))
    parser.add_argument("--tree", help="use (or build) the tree here instead of a temporary folder")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    run = os.path.abspath(args.run)
    if not os.access(run, os.X_OK):
        sys.exit(f"no tree_copy_run at {run} (build the target tree_copy_run, or pass --run)")

    temp = tempfile.mkdtemp(prefix="tnv-copy-bench-")
    tree = args.tree or os.path.join(temp, "tree")
    dst = os.path.join(temp, "dst")
    try:
        if not os.path.isdir(tree):
            print(f"building {tree} ...", flush=True)
            build_tree(tree)
        commands = {
            "tree copy": [run, tree, dst],
            "cp -a": ["cp", "-a", tree, dst],
            "rsync -aH": ["rsync", "-aH", tree + "/", dst + "/"],
        }
        times = {name: [] for name in commands}
        # One warm-up round fills the cache; its times are not kept.
        for round_ in range(args.rounds + 1):
            for name, command in commands.items():
                shutil.rmtree(dst, ignore_errors=True)
                elapsed = timed(command)
                if round_ > 0:
                    times[name].append(elapsed)
        shutil.rmtree(dst, ignore_errors=True)
        base = times["tree copy"]
        for name in commands:
            print(f"{name:10s} median {statistics.median(times[name]) * 1000:8.1f} ms over {args.rounds} rounds")
        for peer in ("cp -a", "rsync -aH"):
            ratios = [t / p for t, p in zip(base, times[peer])]
            print(f"tree copy / {peer}: {statistics.median(ratios):.2f} (median of the rounds' ratios)")
        for name, command in commands.items():
            shutil.rmtree(dst, ignore_errors=True)
            print(f"peak memory {name}: {peak_memory_kib(command)} KiB")
        shutil.rmtree(dst, ignore_errors=True)
    finally:
        shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    main()
