#!/usr/bin/env python3
"""Usage: python3 scripts/every_test_ran.py REPORT.xml...

Fails when a test of a CTest run did not run: skipped (exit 77, or GTEST_SKIP, which CTest
counts as skipped too) or disabled. CTest counts a skipped test as no failure; where nothing may
skip (CI), scripts/test.sh runs this on each run's JUnit report (`ctest --output-junit FILE`).
Exit 0 when every test of every report ran, 1 otherwise (each one that did not is named).
"""
import sys
import xml.etree.ElementTree as ElementTree


def why_not_run(case):
    """None when the test case ran (passed or failed), else why it did not."""
    skipped = case.find("skipped")
    if case.get("status") in ("run", "fail") and skipped is None:
        return None
    reason = skipped.get("message", "") if skipped is not None else case.get("status", "")
    # The test's own words, when it said why ("SKIP: ..." or GoogleTest's "[  SKIPPED ]" lines).
    output = case.findtext("system-out") or ""
    said = [line.strip() for line in output.splitlines() if "SKIP" in line]
    return f"{reason}: {said[-1]}" if said else reason


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) < 2 or any(arg.startswith("-") for arg in argv[1:]):
        print(__doc__.splitlines()[0], file=sys.stderr)
        return 2
    not_run = []
    for report in argv[1:]:
        try:
            cases = ElementTree.parse(report).getroot().iter("testcase")
        except (OSError, ElementTree.ParseError) as error:
            print(f"every_test_ran.py: cannot read {report}: {error}", file=sys.stderr)
            return 1
        for case in cases:
            reason = why_not_run(case)
            if reason is not None:
                not_run.append(f"  {case.get('name')} ({reason})")
    if not_run:
        print(f"FAIL: {len(not_run)} tests did not run where every test must run:", file=sys.stderr)
        print("\n".join(not_run), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
