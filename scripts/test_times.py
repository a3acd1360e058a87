#!/usr/bin/env python3
"""Prints the slowest test cases of a run: cases of shared processes from their
GoogleTest XML reports, cases with a process of their own from ctest's report."""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def cases(results):
    for path in glob.glob(os.path.join(results, "*.xml")):
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            continue
        ctest = os.path.basename(path) == "ctest.xml"
        for case in root.iter("testcase"):
            name = case.get("name", "")
            if ctest:
                # Shards are reported case by case from their own files.
                if "/" in name:
                    continue
                yield float(case.get("time", 0)), name + " (own process)"
            else:
                yield float(case.get("time", 0)), case.get("classname", "") + "." + name


def main():
    results = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    rows = sorted(cases(results), reverse=True)
    print("== %d slowest of %d test cases (seconds)" % (min(count, len(rows)), len(rows)))
    for seconds, name in rows[:count]:
        print("%8.2f  %s" % (seconds, name))


if __name__ == "__main__":
    main()
