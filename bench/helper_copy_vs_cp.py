#!/usr/bin/env python3
"""Times the helper's smart copy (command s with a walk request: the walk,
Prepare and the whole SmartCopy on worker threads, pumped by the main thread)
against `cp -a` and `rsync -aH` on the 100,000-entry tree of scan_vs_find.py,
warm cache, the commands strictly in turn for every round, each into a fresh
destination (removed between runs, untimed).

It also times the same helper copy with its terminal display drawn (standard
error on a pseudo terminal that is read as fast as it is written) against the
copy without display (standard error not a terminal), to show what the
pumps cost.

Usage: bench/helper_copy_vs_cp.py [--helper PATH] [--tree DIR] [--rounds N]
"""
import argparse
import os
import pty
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scan_vs_find import build_tree  # noqa: E402


def argument_file(path, source, destination):
    """One record "-s" with a job that names its one anchor and asks the
    helper to walk it (m_Flags 0x8080), then the rectangle line."""
    user = f"S-1-22-1-{os.getuid()}"
    text = (f'-s "not used" "not used"\n{user}\n'
            "0\n"                                   # no entries: the helper walks
            f'1\n{source}"{destination}"0,0,0\n'    # the anchor
            "0\n0\n0\n"                             # patterns, serial, serial table
            "8080,0\n"                              # walk request, no log
            "ffffffff,0,0,0\n")
    with open(path, "wb") as f:
        f.write(text.encode("utf-16-le"))


def run_on_terminal(command, env):
    """Runs `command` with standard error on a pseudo terminal, draining it."""
    master, slave = pty.openpty()
    done = threading.Event()

    def drain():
        while not done.is_set():
            try:
                if not os.read(master, 65536):
                    break
            except OSError:
                break

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=slave, env=env, check=False)
    elapsed = time.perf_counter() - start
    done.set()
    os.close(slave)
    os.close(master)
    return elapsed


def timed(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--helper", default=os.path.join(os.path.dirname(__file__), "..", "build", "dev",
                                                         "uachelper", "TnvUacHelper"))
    parser.add_argument("--tree", help="use (or build) the tree here instead of a temporary folder")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    helper = os.path.abspath(args.helper)
    if not os.access(helper, os.X_OK):
        sys.exit(f"no TnvUacHelper at {helper} (build it, or pass --helper)")

    temp = tempfile.mkdtemp(prefix="tnv-helper-bench-")
    tree = args.tree or os.path.join(temp, "tree")
    dst = os.path.join(temp, "dst")
    env = dict(os.environ, TARNVELL_REGISTRY_DIR=os.path.join(temp, "registry"), TMPDIR=temp)
    env.pop("TNV_TEST_PAUSE", None)
    try:
        if not os.path.isdir(tree):
            print(f"building {tree} ...", flush=True)
            build_tree(tree)
        args_file = os.path.join(temp, "uachelper.args")
        argument_file(args_file, os.path.abspath(tree), dst)
        runs = {
            "helper s": lambda: timed([helper, args_file], env),
            "helper s, display": lambda: run_on_terminal([helper, args_file], env),
            "cp -a": lambda: timed(["cp", "-a", tree, dst]),
            "rsync -aH": lambda: timed(["rsync", "-aH", tree + "/", dst + "/"]),
        }
        times = {name: [] for name in runs}
        for round_ in range(args.rounds + 1):  # the first round only warms the cache
            for name, run in runs.items():
                shutil.rmtree(dst, ignore_errors=True)
                elapsed = run()
                if round_ > 0:
                    times[name].append(elapsed)
        shutil.rmtree(dst, ignore_errors=True)
        for name in runs:
            print(f"{name:18s} median {statistics.median(times[name]) * 1000:8.1f} ms over {args.rounds} rounds")
        base = times["helper s"]
        for peer in ("cp -a", "rsync -aH"):
            ratios = [t / p for t, p in zip(base, times[peer])]
            print(f"helper s / {peer}: {statistics.median(ratios):.2f} (median of the rounds' ratios)")
        ratios = [d / t for d, t in zip(times["helper s, display"], base)]
        print(f"helper s with display / without: {statistics.median(ratios):.3f} (median of the rounds' ratios)")
    finally:
        shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    main()
