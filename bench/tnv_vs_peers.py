#!/usr/bin/env python3
"""Times the tree commands of `tnv` against the tools a Linux user would
otherwise reach for, on the same trees, and prints one table.

Tree A: 100,000 entries: 80,000 files of 0 to 64 KiB (20% of them names of
hard-link groups of 2 to 4 names), 2,000 symbolic links (relative and
absolute, inner and outer), 1,000 directories (the rest of the entries are
the further hard-link names and the directories' own parents).
Tree B: 50 files of 20 MiB.

Pairs, timed strictly in turn on a warm cache (the destinations are removed
between runs, outside the timing), at least five rounds each; the table gives
the median of each command, the median of the rounds' ratios (which a shared
machine's changing load does not bias) and the peak memory of one run
(`/usr/bin/time -v`):

  copy A     tnv copy           cp -a            rsync -aH
  copy B     tnv copy           cp -a            rsync -aH
  clone A    tnv clone          cp -al
  mirror A   tnv mirror         rsync -aH --delete     (no change; 1% changed)
  backup A   tnv backup         rsync -aH --link-dest  (second backup, 1% changed)

Usage: bench/tnv_vs_peers.py [--tnv PATH] [--work DIR] [--rounds N] [--only NAME...]
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FILES_A = 80_000
DIRS_A = 1_000
LINKED_SHARE = 0.20
SYMLINKS_A = 2_000
FILES_B = 50
SIZE_B = 20 * 1024 * 1024


def build_tree_a(root):
    rng = random.Random(20261217)
    dirs = []
    for d in range(DIRS_A):
        path = os.path.join(root, f"d{d // 40:02d}", f"s{d:04d}")
        os.makedirs(path, exist_ok=True)
        dirs.append(path)
    linked = int(FILES_A * LINKED_SHARE)
    made = serial = 0
    while made < linked:
        size = min(rng.randint(2, 4), linked - made)
        if size < 2:
            break
        first = os.path.join(rng.choice(dirs), f"h{serial}")
        with open(first, "wb") as f:
            f.write(os.urandom(rng.randint(0, 64 * 1024)))
        for k in range(1, size):
            os.link(first, os.path.join(rng.choice(dirs), f"h{serial}_{k}"))
        made += size
        serial += 1
    block = os.urandom(64 * 1024)
    for i in range(FILES_A - made):
        with open(os.path.join(dirs[i % DIRS_A], f"f{i}"), "wb") as f:
            f.write(block[: rng.randint(0, 64 * 1024)])
    outside = os.path.join(os.path.dirname(root), "outside")
    os.makedirs(outside, exist_ok=True)
    for i in range(SYMLINKS_A):
        here = rng.choice(dirs)
        kind = i % 4
        if kind == 0:  # relative, inner
            target = os.path.relpath(os.path.join(rng.choice(dirs), f"f{i}"), here)
        elif kind == 1:  # absolute, inner
            target = os.path.join(rng.choice(dirs), f"f{i}")
        elif kind == 2:  # a directory, inner
            target = os.path.relpath(rng.choice(dirs), here)
        else:  # outer
            target = outside
        os.symlink(target, os.path.join(here, f"l{i}"))


def build_tree_b(root):
    os.makedirs(root, exist_ok=True)
    block = os.urandom(1024 * 1024)
    for i in range(FILES_B):
        with open(os.path.join(root, f"big{i:02d}"), "wb") as f:
            for _ in range(SIZE_B // len(block)):
                f.write(block)


def change_one_percent(root, seed):
    """Rewrites 1% of the plain files (new content, new time); gives their count."""
    rng = random.Random(seed)
    files = []
    for dirpath, _, names in os.walk(root):
        files.extend(os.path.join(dirpath, n) for n in names if n.startswith("f"))
    files.sort()
    chosen = rng.sample(files, len(files) // 100)
    for path in chosen:
        os.unlink(path)  # never write through a name another backup shares
        with open(path, "wb") as f:
            f.write(os.urandom(rng.randint(1, 4096)))
    return len(chosen)


def run_timed(cmd):
    """Runs `cmd` under /usr/bin/time -v; gives (seconds, peak KiB)."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if proc.returncode not in (0,):
        sys.exit(f"failed ({proc.returncode}): {' '.join(cmd)}\n{proc.stderr[-2000:]}")
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    return elapsed, int(peak.group(1)) if peak else 0


def remove(path):
    if os.path.lexists(path):
        subprocess.run(["rm", "-rf", path], check=True)


class Pair:
    def __init__(self, name, commands, prepare=None, cleanup=None):
        self.name, self.commands = name, commands
        self.prepare = prepare or (lambda: None)
        self.cleanup = cleanup or (lambda: None)


def measure(pair, rounds):
    times = {label: [] for label, _ in pair.commands}
    peaks = {label: 0 for label, _ in pair.commands}
    for r in range(rounds):
        order = pair.commands if r % 2 == 0 else list(reversed(pair.commands))
        for label, make in order:
            pair.prepare()
            seconds, peak = run_timed(make())
            times[label].append(seconds)
            peaks[label] = max(peaks[label], peak)
            pair.cleanup()
    first = pair.commands[0][0]
    rows = []
    for label, _ in pair.commands:
        ratios = [a / b for a, b in zip(times[first], times[label])]
        rows.append((pair.name, label, statistics.median(times[label]),
                     statistics.median(ratios) if label != first else 1.0, peaks[label]))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tnv", default=os.path.join(os.path.dirname(__file__), "..", "build", "dev", "tools", "tnv"))
    parser.add_argument("--work", default=None, help="folder for the trees (default: a new temporary folder)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", nargs="*", default=None)
    args = parser.parse_args()
    tnv = os.path.abspath(args.tnv)
    if not os.access(tnv, os.X_OK):
        sys.exit(f"no tnv at {tnv}: build it first (cmake --build --preset dev)")
    for tool in ("cp", "rsync", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (scripts/setup installs it)")

    work = args.work or tempfile.mkdtemp(prefix="tnv-bench-", dir="/var/tmp")
    a, b = os.path.join(work, "A", "tree"), os.path.join(work, "B")
    if not os.path.isdir(a):
        print(f"building tree A in {a} ...", flush=True)
        build_tree_a(a)
    if not os.path.isdir(b):
        print(f"building tree B in {b} ...", flush=True)
        build_tree_b(b)
    dst = os.path.join(work, "dst")
    quiet = ["--quiet"]

    def drop_dst():
        remove(dst)

    pairs = [
        Pair("copy A", [("tnv copy", lambda: [tnv, "copy"] + quiet + ["-T", a, dst]),
                        ("cp -a", lambda: ["cp", "-a", a, dst]),
                        ("rsync -aH", lambda: ["rsync", "-aH", a + "/", dst])], drop_dst, drop_dst),
        Pair("copy B", [("tnv copy", lambda: [tnv, "copy"] + quiet + ["-T", b, dst]),
                        ("cp -a", lambda: ["cp", "-a", b, dst]),
                        ("rsync -aH", lambda: ["rsync", "-aH", b + "/", dst])], drop_dst, drop_dst),
        Pair("clone A", [("tnv clone", lambda: [tnv, "clone"] + quiet + ["-T", a, dst]),
                         ("cp -al", lambda: ["cp", "-al", a, dst])], drop_dst, drop_dst),
    ]

    # Mirror: the destination starts as a copy; "changed" rewrites 1% of the
    # source before each run and puts it back afterwards by re-copying.
    mirror_src = os.path.join(work, "mirror-src")

    def mirror_fresh(change):
        def prepare():
            remove(dst)
            subprocess.run(["cp", "-a", a, dst], check=True)
            if change:
                remove(mirror_src)
                subprocess.run(["cp", "-a", a, mirror_src], check=True)
                change_one_percent(mirror_src, 7)
        return prepare

    src_of = lambda change: mirror_src if change else a
    for change, title in ((False, "mirror A, no change"), (True, "mirror A, 1% changed")):
        pairs.append(Pair(title, [
            ("tnv mirror", lambda c=change: [tnv, "mirror"] + quiet + [src_of(c), dst]),
            ("rsync -aH --delete", lambda c=change: ["rsync", "-aH", "--delete", src_of(c) + "/", dst + "/"])],
            mirror_fresh(change)))

    # Backup: a vault holding one earlier backup made by each tool; the timed
    # run is the second backup of a source with 1% changed.
    vault = os.path.join(work, "vault")
    changed = os.path.join(work, "backup-src")

    def backup_prepare():
        remove(vault)
        os.makedirs(os.path.join(vault, "2026-01-01_00-00-00"))
        subprocess.run(["cp", "-a", a + "/.", os.path.join(vault, "2026-01-01_00-00-00")], check=True)
        if not os.path.isdir(changed):
            subprocess.run(["cp", "-a", a, changed], check=True)
            change_one_percent(changed, 11)

    pairs.append(Pair("backup A, 1% changed", [
        ("tnv backup", lambda: [tnv, "backup"] + quiet + [changed, vault]),
        ("rsync --link-dest", lambda: ["rsync", "-aH", "--link-dest", os.path.join(vault, "2026-01-01_00-00-00"),
                                       changed + "/", os.path.join(vault, "2026-01-02_00-00-00")])],
        backup_prepare))

    rows = []
    for pair in pairs:
        if args.only and not any(o in pair.name for o in args.only):
            continue
        print(f"timing {pair.name} ...", flush=True)
        rows.extend(measure(pair, args.rounds))
    remove(dst)
    remove(vault)

    print()
    print(f"{'case':<22} {'command':<20} {'median s':>9} {'tnv/x':>7} {'peak MiB':>9}")
    for name, label, median, ratio, peak in rows:
        ratio_text = "" if label.startswith("tnv") else f"{ratio:7.2f}"
        print(f"{name:<22} {label:<20} {median:9.3f} {ratio_text:>7} {peak / 1024:9.1f}")
    print(f"\n(tnv/x: median over rounds of tnv's time divided by the other command's; trees in {work})")


if __name__ == "__main__":
    main()
