#!/usr/bin/env python3
"""Compares two wire records (folders that GASECU_WIRE_LOG named for two runs
of the tests): for each test, the frames the tester wrote, with their virtual
times, must be the same. Prints the tests that differ and their first
difference; exits 1 when any does.

    GASECU_WIRE_LOG=/tmp/before ctest ...   (on the old build)
    GASECU_WIRE_LOG=/tmp/after ctest ...    (on the new build)
    tests/support/wire_diff.py /tmp/before /tmp/after [--tolerance-us N]
"""
import collections
import os
import sys


def read(folder):
    tests = collections.defaultdict(list)
    for name in sorted(os.listdir(folder)):
        exe = name.split(".")[0]
        current = None
        with open(os.path.join(folder, name), errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("== "):
                    current = exe + " " + line[3:]
                    # a sharded test runs in one process only; a test run twice keeps its last run
                    tests[current] = []
                elif current is not None:
                    tests[current].append(line)
    return tests


def parse(line):
    t, rest = line.split(" ", 1)
    return int(t), rest


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    tol = 0
    for a in sys.argv[1:]:
        if a.startswith("--tolerance-us="):
            tol = int(a.split("=", 1)[1])
    before, after = read(args[0]), read(args[1])
    differ = 0
    frames = 0
    for test in sorted(set(before) | set(after)):
        a, b = before.get(test), after.get(test)
        if a is None or b is None:
            print(f"{test}: only in {'after' if a is None else 'before'}")
            differ += 1
            continue
        frames += len(a)
        bad = None
        for i in range(max(len(a), len(b))):
            if i >= len(a) or i >= len(b):
                bad = (i, a[i] if i < len(a) else "<none>", b[i] if i < len(b) else "<none>")
                break
            ta, ra = parse(a[i])
            tb, rb = parse(b[i])
            if ra != rb or abs(ta - tb) > tol:
                bad = (i, a[i], b[i])
                break
        if bad:
            differ += 1
            print(f"{test}: line {bad[0]}: before {bad[1]} | after {bad[2]} ({len(a)} vs {len(b)} lines)")
    print(f"{len(set(before) | set(after))} tests, {frames} wire lines before, {differ} differ")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
