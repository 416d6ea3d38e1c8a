#!/usr/bin/env python3
"""An oracle for `tnv dupes`, independent of its code: hashes every regular
file under the trees with hashlib (SHA-256), groups the files of equal size
and digest (names of one inode count as one file, empty files never count)
and compares the sets with what `tnv dupes --json` printed.

usage: dupes_oracle.py TNV_JSON_OUTPUT [--min-size N] TREE...
Exit status 0 when the sets are exactly the same, 1 otherwise (the
differences are printed)."""

import hashlib
import json
import os
import stat
import sys


def oracle_sets(trees, min_size):
    files = {}  # (device, inode) -> [size, names]
    for tree in trees:
        for directory, subdirectories, names in os.walk(tree):
            for name in names + subdirectories:
                path = os.path.join(directory, name)
                st = os.lstat(path)
                if not stat.S_ISREG(st.st_mode) or st.st_size == 0 or st.st_size < min_size:
                    continue
                files.setdefault((st.st_dev, st.st_ino), [st.st_size, set(), st.st_dev])[1].add(path)
    by_content = {}
    for size, names, device in files.values():
        digest = hashlib.sha256()
        with open(next(iter(names)), "rb") as f:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                digest.update(chunk)
        by_content.setdefault((size, digest.digest()), []).append((sorted(names), device))
    sets = {}
    for (size, _), group in by_content.items():
        if len(group) >= 2:
            key = tuple(sorted(tuple(names) for names, _ in group))
            devices = {}
            for _, device in group:
                devices[device] = devices.get(device, 0) + 1
            sets[key] = (size, sum((n - 1) * size for n in devices.values()))
    return sets


def tnv_sets(path):
    sets = {}
    order = []
    summary = None
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            record = json.loads(line)
            if "summary" in record:
                summary = record["summary"]
                continue
            key = tuple(sorted(tuple(sorted(names)) for names in record["files"]))
            if key in sets:
                print("set printed twice:", key)
                return None, None, None
            if record["fileCount"] != len(record["files"]):
                print("fileCount does not match the files:", record)
                return None, None, None
            sets[key] = (record["size"], record["saving"])
            order.append(record["saving"])
    return sets, order, summary


def main():
    output = sys.argv[1]
    args = sys.argv[2:]
    min_size = 0
    if args[:1] == ["--min-size"]:
        min_size = int(args[1])
        args = args[2:]
    expected = oracle_sets(args, min_size)
    got, order, summary = tnv_sets(output)
    if got is None:
        return 1
    ok = True
    for key in sorted(set(expected) - set(got)):
        print("missing from tnv:", key)
        ok = False
    for key in sorted(set(got) - set(expected)):
        print("not a set of equal files:", key)
        ok = False
    for key in sorted(set(got) & set(expected)):
        if got[key] != expected[key]:
            print("size or saving differ for", key, "tnv:", got[key], "oracle:", expected[key])
            ok = False
    if order != sorted(order, reverse=True):
        print("sets are not in order of saving:", order)
        ok = False
    if summary is None or summary["sets"] != len(got) or summary["files"] != sum(len(k) for k in got) or \
            summary["saving"] != sum(v[1] for v in got.values()):
        print("summary does not add up:", summary)
        ok = False
    if ok:
        print("same %d sets" % len(got))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
