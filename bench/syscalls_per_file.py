#!/usr/bin/env python3
"""System calls per file of `tnv copy` and of an unchanged `tnv mirror`.

Builds a fixed tree (the same bytes on every run: sizes and contents come
from the file's number), copies it with `strace -c -f`, mirrors it again
with nothing changed, and prints the calls per file by kind for each run.
Run it as root to measure what an owner-keeping copy costs.

    bench/syscalls_per_file.py --tnv build/dev/tools/tnv [--folders 1000]
        [--files-per-folder 10] [--links-per-folder 0] [--work /tmp/x]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def build_tree(root, folders, per_folder, links_per_folder):
    os.makedirs(root)
    number = 0
    for folder in range(folders):
        path = os.path.join(root, "d%04d" % folder)
        os.mkdir(path)
        for index in range(per_folder):
            size = 1024 + (number * 7919) % (19 * 1024)  # 1 to 20 KiB
            with open(os.path.join(path, "f%02d.dat" % index), "wb") as out:
                out.write(bytes([(number + i) & 0xFF for i in range(251)]) * (size // 251 + 1))
                out.truncate(size)
            number += 1
        for index in range(links_per_folder):
            os.symlink("f%02d.dat" % (index % max(per_folder, 1)), os.path.join(path, "l%02d" % index))
    # One time for everything, so that the tree is the same on every run.
    for directory, names, files in os.walk(root, topdown=False):
        for name in files:
            os.utime(os.path.join(directory, name), (1_600_000_000, 1_600_000_000), follow_symlinks=False)
        os.utime(directory, (1_600_000_000, 1_600_000_000))


def counts(strace_file):
    calls = {}
    with open(strace_file) as summary:
        for line in summary:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors], syscall
            if len(fields) < 5 or not fields[3].isdigit() or fields[-1] == "total":
                continue
            calls[fields[-1]] = int(fields[3])
    return calls


def traced(tnv, arguments, output):
    command = ["strace", "-c", "-f", "-o", output, tnv] + arguments
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return counts(output)


def show(title, calls, files):
    total = sum(calls.values())
    print("%s: %.2f calls per file (%d calls, %d files)" % (title, total / files, total, files))
    for name, number in sorted(calls.items(), key=lambda item: -item[1]):
        if number / files >= 0.01:
            print("  %-18s %6.2f" % (name, number / files))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tnv", required=True)
    parser.add_argument("--folders", type=int, default=1000)
    parser.add_argument("--files-per-folder", type=int, default=10)
    parser.add_argument("--links-per-folder", type=int, default=0)
    parser.add_argument("--work")
    options = parser.parse_args()
    work = options.work or tempfile.mkdtemp(prefix="tnv-syscalls-")
    source = os.path.join(work, "src")
    destination = os.path.join(work, "dst")
    for path in (source, destination):
        shutil.rmtree(path, ignore_errors=True)
    build_tree(source, options.folders, options.files_per_folder, options.links_per_folder)
    files = options.folders * (options.files_per_folder + options.links_per_folder)
    show("copy", traced(options.tnv, ["copy", source, destination], os.path.join(work, "copy.strace")), files)
    show("mirror, nothing changed",
         traced(options.tnv, ["mirror", source, destination], os.path.join(work, "mirror.strace")), files)
    if options.work is None:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
