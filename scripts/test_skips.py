#!/usr/bin/env python3
"""Prints one line naming the tests that a ctest run skipped and why.

Reads the JUnit file that ctest --output-junit wrote. With --no-real-log-skips
it fails (exit 1) when a skipped test wanted the real server logs, which CI
always has.
"""
import collections
import re
import sys
import xml.etree.ElementTree as ET


def reason_of(case):
    out = case.findtext("system-out") or ""
    # GoogleTest: "<file>:<line>: Skipped" and the message on the next line.
    m = re.search(r": Skipped\n(.*)", out)
    if m and m.group(1).strip():
        return m.group(1).strip()
    skipped = case.find("skipped")
    if skipped is not None and skipped.get("message"):
        return skipped.get("message")
    return "no reason given"


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    strict = "--no-real-log-skips" in sys.argv
    path, label = args[0], args[1]
    cases = ET.parse(path).getroot().iter("testcase")
    reasons = collections.Counter()
    total = 0
    for case in cases:
        total += 1
        if case.get("status") in ("notrun", "disabled") or case.find("skipped") is not None:
            reasons[reason_of(case)] += 1
    skipped = sum(reasons.values())
    if skipped == 0:
        print(f"test.sh: {label}: all {total} tests ran, none skipped")
        return 0
    parts = ", ".join(f'"{r}" ({n})' for r, n in reasons.most_common())
    print(f"test.sh: {label}: skipped {skipped} of {total} tests: {parts}")
    if strict:
        real = sum(n for r, n in reasons.items() if "real logs" in r or "shared/logs" in r)
        if real:
            print(f"test.sh: {real} tests skipped for want of the real logs, which must be "
                  "at ../shared/logs here", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
