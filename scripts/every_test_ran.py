#!/usr/bin/env python3
"""Usage: python3 scripts/every_test_ran.py [--build NAME] REPORT.xml...

Fails when a test of a CTest run did not run: skipped (exit 77, or GTEST_SKIP, which CTest
counts as skipped too) or disabled, or when a report holds no test at all (a filter that matched
nothing, a build that registered none): CTest passes such a run. CTest counts a skipped test as no
failure; where nothing may skip (CI), scripts/test.sh runs this on each run's JUnit report
(`ctest --output-junit FILE`), naming the build it belongs to with --build (its preset), so a
failure says which build it was; without --build the report's path names it.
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
    args = argv[1:]
    if args and args[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    build = None
    if len(args) >= 2 and args[0] == "--build":
        build, args = args[1], args[2:]
    if not args or any(arg.startswith("-") for arg in args):
        print(__doc__.splitlines()[0], file=sys.stderr)
        return 2
    failed = False
    for report in args:
        try:
            cases = list(ElementTree.parse(report).getroot().iter("testcase"))
        except (OSError, ElementTree.ParseError) as error:
            print(f"every_test_ran.py: cannot read {report}: {error}", file=sys.stderr)
            return 1
        which = f"the {build} build ({report})" if build else report
        if not cases:
            print(f"FAIL: {which} ran no test where every test must run", file=sys.stderr)
            failed = True
            continue
        not_run = []
        for case in cases:
            reason = why_not_run(case)
            if reason is not None:
                not_run.append(f"  {case.get('name')} ({reason})")
        if not_run:
            print(
                f"FAIL: {len(not_run)} tests of {which} did not run where every test must run:",
                file=sys.stderr,
            )
            print("\n".join(not_run), file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
