#!/usr/bin/env python3
"""Times `tnv dupes` against jdupes, rdfind and fdupes on one tree.

Builds a tree of 20,000 files in 200 directories, sizes from 0 to 8 MiB
(most small, a few large; about 2.3 GB in all): a third of the files in sets
of 2 to 4 equal files, a fifth in groups of equal size that differ late (in
the last byte or in the last tenth), the rest of random sizes and content.
With a warm cache it runs

  tnv dupes --json TREE
  jdupes -r TREE
  rdfind -dryrun true -outputname FILE TREE
  fdupes -r -n TREE            (-n: empty files are no duplicates, as for the others)

round after round, in turn (the order rotates, so that all see the same
load of a shared machine), with each run's wall time and peak memory
(maximum resident set, from GNU time). It prints the medians, the ratio of tnv's
median to the fastest peer's, and any difference between the sets of equal
files each peer found and those tnv found.

The peers are Debian packages that scripts/setup installs; this script
installs nothing.

Usage: bench/dupes_vs_peers.py [--tnv PATH] [--tree DIR] [--rounds N]
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FILES = 20_000
DIRS = 200
SET_SHARE = 1 / 3      # files in sets of equal files
LATE_SHARE = 1 / 5     # files of equal size that differ late
POOL = 64 << 20        # random bytes that contents are cut from
KIB = 1024
MIB = 1024 * KIB


def random_size(rng):
    roll = rng.random()
    if roll < 0.85:
        return rng.randint(0, 64 * KIB)
    if roll < 0.99:
        return rng.randint(64 * KIB, 512 * KIB)
    return rng.randint(1 * MIB, 8 * MIB)


def build_tree(root):
    rng = random.Random(20261217)
    pool = rng.randbytes(POOL)
    dirs = []
    for d in range(DIRS):
        path = os.path.join(root, f"d{d // 20:02d}", f"s{d:03d}")
        os.makedirs(path, exist_ok=True)
        dirs.append(path)
    count = 0

    def content(size):
        start = rng.randint(0, POOL - size)
        return pool[start:start + size]

    def write(data):
        nonlocal count
        with open(os.path.join(dirs[count % DIRS], f"f{count}"), "wb") as f:
            f.write(data)
        count += 1

    while count < FILES * SET_SHARE:
        data = content(random_size(rng))
        for _ in range(rng.randint(2, 4)):
            write(data)
    late_end = count + FILES * LATE_SHARE
    while count < late_end:
        size = max(random_size(rng), 2)
        base = bytearray(content(size))
        for _ in range(rng.randint(2, 4)):
            variant = bytearray(base)
            # Half differ in the last byte, half somewhere in the last tenth.
            at = size - 1 if rng.random() < 0.5 else size - 1 - rng.randint(0, max(size // 10 - 1, 0))
            variant[at] = (variant[at] + 1 + rng.randint(0, 254)) % 256
            write(bytes(variant))
    while count < FILES:
        write(content(random_size(rng)))


def tree_bytes(tree):
    total = 0
    for directory, _, names in os.walk(tree):
        for name in names:
            total += os.lstat(os.path.join(directory, name)).st_size
    return total


def run(command, cwd=None):
    """Runs the command with its output in a pipe; gives (seconds, peak KiB, output).

    The peak comes from GNU time around the command: a child's own maximum
    resident size from wait4 would include this Python process, whose image
    the child carries until it starts the command."""
    start = time.perf_counter()
    with tempfile.TemporaryFile() as out, tempfile.NamedTemporaryFile(mode="r") as peak:
        process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command,
                                   stdout=out, stderr=subprocess.DEVNULL, cwd=cwd)
        process.wait()
        seconds = time.perf_counter() - start
        if process.returncode != 0:
            sys.exit(f"{command[0]} failed with {process.returncode}")
        out.seek(0)
        return seconds, int(peak.read().split()[-1]), out.read()


def blank_line_sets(output):
    """jdupes and fdupes: one name per line, sets separated by blank lines."""
    sets = set()
    for block in output.split(b"\n\n"):
        names = [line for line in block.split(b"\n") if line]
        if len(names) >= 2:
            sets.add(frozenset(os.fsdecode(n) for n in names))
    return sets


def tnv_sets(output):
    sets = set()
    for line in output.splitlines():
        record = json.loads(line)
        if "files" in record:
            sets.add(frozenset(name for names in record["files"] for name in names))
    return sets


def rdfind_sets(results_file):
    groups = {}
    with open(results_file, "rb") as f:
        for line in f:
            if line.startswith(b"#") or not line.strip():
                continue
            fields = line.rstrip(b"\n").split(b" ", 7)
            groups.setdefault(abs(int(fields[1])), set()).add(os.fsdecode(fields[7]))
    return {frozenset(g) for g in groups.values() if len(g) >= 2}


def describe(sets):
    return sorted(sorted(s) for s in sets)[:3]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tnv", default=os.path.join(os.path.dirname(__file__), "..", "build", "dev", "tools", "tnv"))
    parser.add_argument("--tree", help="use (or build) the tree here instead of a temporary folder")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    tnv = os.path.abspath(args.tnv)
    if not os.access(tnv, os.X_OK):
        sys.exit(f"no tnv program at {tnv} (build the target tnv, or pass --tnv)")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("GNU time (/usr/bin/time) is needed (scripts/setup installs it)")
    for peer in ("jdupes", "rdfind", "fdupes"):
        if not shutil.which(peer):
            sys.exit(f"{peer} is needed (scripts/setup installs it)")

    temp = tempfile.mkdtemp(prefix="tnv-dupes-bench-")
    tree = args.tree or os.path.join(temp, "tree")
    try:
        if not os.path.isdir(tree):
            print(f"building {tree} ...", flush=True)
            build_tree(tree)
        tree = os.path.abspath(tree)
        print(f"tree: {FILES} files, {tree_bytes(tree) / 1e9:.2f} GB; machine: {os.cpu_count()} processors, "
              f"load {os.getloadavg()[0]:.1f}", flush=True)
        rdfind_out = os.path.join(temp, "rdfind-results.txt")
        commands = {
            "tnv dupes": [tnv, "dupes", "--json", tree],
            "jdupes -r": ["jdupes", "-r", tree],
            "rdfind": ["rdfind", "-dryrun", "true", "-outputname", rdfind_out, tree],
            "fdupes -r": ["fdupes", "-r", "-n", tree],
        }
        # A first run of each warms the cache and gives the sets.
        found = {}
        for name, command in commands.items():
            _, _, output = run(command, cwd=temp)
            if name == "tnv dupes":
                found[name] = tnv_sets(output)
            elif name == "rdfind":
                found[name] = rdfind_sets(rdfind_out)
            else:
                found[name] = blank_line_sets(output)
        reference = found["tnv dupes"]
        print(f"tnv dupes found {len(reference)} sets of equal files "
              f"({sum(len(s) for s in reference)} files)")
        for name, sets in found.items():
            if name == "tnv dupes":
                continue
            if sets == reference:
                print(f"  {name}: the same sets")
            else:
                print(f"  {name}: DIFFERENT: {len(sets - reference)} sets only it found, "
                      f"{len(reference - sets)} only tnv found; e.g. {describe(sets - reference)} / "
                      f"{describe(reference - sets)}")

        times = {name: [] for name in commands}
        memory = {name: 0 for name in commands}
        names = list(commands)
        for round_number in range(args.rounds):
            order = names[round_number % len(names):] + names[:round_number % len(names)]
            for name in order:
                seconds, kib, _ = run(commands[name], cwd=temp)
                times[name].append(seconds)
                memory[name] = max(memory[name], kib)
            print(f"round {round_number + 1}: " +
                  ", ".join(f"{name} {times[name][-1]:.2f} s" for name in names), flush=True)
        medians = {name: statistics.median(t) for name, t in times.items()}
        fastest_peer = min((n for n in names if n != "tnv dupes"), key=lambda n: medians[n])
        print(f"\nmedians over {args.rounds} rounds (warm cache), peak memory:")
        for name in names:
            print(f"  {name:10s} {medians[name]:7.2f} s  {memory[name] / 1024:8.1f} MiB")
        ratios = [t / p for t, p in zip(times["tnv dupes"], times[fastest_peer])]
        print(f"tnv dupes / {fastest_peer} (the fastest peer): {medians['tnv dupes'] / medians[fastest_peer]:.2f} "
              f"(median of the rounds' ratios {statistics.median(ratios):.2f}); load now "
              f"{os.getloadavg()[0]:.1f}")
    finally:
        shutil.rmtree(temp, ignore_errors=True)  # a tree given with --tree lies elsewhere and stays


if __name__ == "__main__":
    main()
