#!/usr/bin/env python3
"""How long the steps of the update flow take in telvo's real window, as a person sees them:
telvo under PVUService.exe in the sandbox, on a private Xvfb display, driven with the pointer
(tests/e2e/flow). Prints the median of each step over the runs; not a pass/fail test.

    bench_flow.py --telvo BIN --server BIN --launcher BIN [--runs N]

Steps (wall time; screenshots are part of every look, so they bound the resolution):
  painted     start of the launcher until the page is drawn in the window
  offer       start until the companion row shows 下载 still (after its version chain)
  request     click on 下载 until the server has the package request
  verified    click on 下载 until the 1 MiB package (served at full speed) is verified and
              under its final name
  installer   click on 升级 until the unpacked installer has run
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FLOW = os.path.join(HERE, "..", "..", "tests", "e2e", "flow")
sys.path.insert(0, FLOW)
sys.path.insert(0, os.path.dirname(FLOW))
import sandbox  # noqa: E402
from update_flow import open_window, wait_offer  # noqa: E402
from update_rig import UpdateRig  # noqa: E402
from waiting import wait_for  # noqa: E402
from x_display import XDisplay, missing_tool  # noqa: E402

STEPS = ("painted", "offer", "request", "verified", "installer")


def one_run(bins, display, work):
    rig = UpdateRig(bins, work)
    times = {}
    try:
        start = time.monotonic()
        window = open_window(rig, display, os.path.join(work, "shots"), say=lambda _: None)
        times["painted"] = time.monotonic() - start
        wait_offer(rig, window, say=lambda _: None)
        times["offer"] = time.monotonic() - start
        package = rig.companion
        clicked = time.monotonic()
        window.click_button("companion")
        wait_for(lambda: rig.requests_for(package.path), 30, "the package request", 0.01)
        times["request"] = time.monotonic() - clicked
        wait_for(lambda: rig.file_size(package.name) == len(package.data), 60,
                 "the verified package", 0.01)
        times["verified"] = time.monotonic() - clicked
        window.wait_steady("companion", "label")
        clicked = time.monotonic()
        window.click_button("companion")
        wait_for(lambda: rig.installer_lines()[-1:] == ["end"], 30, "the installer", 0.01)
        times["installer"] = time.monotonic() - clicked
        rig.wait_exit(30)
    finally:
        rig.stop()
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--telvo", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--runs", type=int, default=3)
    bins = parser.parse_args()
    for name in ("telvo", "server", "launcher"):
        setattr(bins, name, os.path.abspath(getattr(bins, name)))
    reason = sandbox.why_not() or (missing_tool() and f"{missing_tool()} is not installed")
    if reason:
        print(f"bench_flow: {reason}", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix="telvo-bench-flow-")
    display = XDisplay.start(os.path.join(work, "x"))
    try:
        runs = [one_run(bins, display, os.path.join(work, f"run{n}")) for n in range(bins.runs)]
    finally:
        display.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(f"update flow in the window, median of {bins.runs} runs (load {os.getloadavg()[0]:.0f}):")
    for step in STEPS:
        values = [r[step] for r in runs]
        print(f"  {step:<10} {statistics.median(values):7.2f} s   "
              f"(min {min(values):.2f}, max {max(values):.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
