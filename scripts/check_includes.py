#!/usr/bin/env python3
"""Checks the direction of includes between the folders of src/.

  1. No file of model, dialect, report, database, store or site includes a
     header of src/run: the run assembles the pieces, the pieces do not know
     the run.
  2. No folder of src/ includes a folder that includes it back, directly or
     through others.
  3. src/platform includes nothing of the other folders.

Rule 1 holds for every file, tests too. Rules 2 and 3 are about the program:
a test (a *_test.cc file or a *_fixture.h helper) may include what it needs to
drive the code under test. Exits 1 and names each breach.
"""
import os
import re
import sys

LOWER = ("model", "dialect", "report", "database", "store", "site")
# Folder pairs that still include each other, each to be broken by the change
# named beside it; the check fails once a pair no longer needs its entry, so
# that the list only ever shrinks.
KNOWN_LOOPS = {}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/[^"]+"', re.M)


def is_test(path):
    return path.endswith("_test.cc") or path.endswith("_fixture.h")


def main(root):
    src = os.path.join(root, "src")
    folders = {d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d))}
    edges = {}  # (from, to) -> the first program file that makes the edge
    failures = []
    for dirpath, _, names in os.walk(src):
        rel = os.path.relpath(dirpath, src)
        if rel == ".":
            continue
        folder = rel.split(os.sep)[0]
        for name in sorted(names):
            if not name.endswith((".cc", ".h")):
                continue
            path = os.path.join(rel, name)
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if target not in folders or target == folder:
                    continue
                if target == "run" and folder in LOWER:
                    failures.append(f"src/{path} includes src/run")
                if is_test(name):
                    continue
                if folder == "platform":
                    failures.append(f"src/{path} (platform) includes src/{target}")
                edges.setdefault((folder, target), path)

    # Folders that reach each other: a loop, unless it is a known one.
    reach = {f: {t for (s, t) in edges if s == f} for f in folders}
    changed = True
    while changed:
        changed = False
        for f in folders:
            more = set().union(*(reach[t] for t in reach[f])) - reach[f]
            if more:
                reach[f] |= more
                changed = True
    seen_known = set()
    for a in sorted(folders):
        for b in sorted(folders):
            if a < b and b in reach[a] and a in reach[b]:
                pair = frozenset((a, b))
                if pair in KNOWN_LOOPS:
                    seen_known.add(pair)
                    continue
                via = [edges.get((a, b)), edges.get((b, a))]
                failures.append(
                    f"src/{a} and src/{b} include each other"
                    + "".join(f" (src/{v})" for v in via if v))
    for pair, why in KNOWN_LOOPS.items():
        if pair not in seen_known:
            failures.append(f"the known loop {'/'.join(sorted(pair))} is gone: remove its entry")
        else:
            print(f"check_includes: known loop {' <-> '.join(sorted(pair))}, until {why}")

    for line in failures:
        print("check_includes: " + line, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    default_root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else default_root))
