#!/usr/bin/env python3
"""The whole update flow in telvo's real window: telvo under PVUService.exe in the sandbox,
on a private Xvfb display with openbox, clicked through with the pointer as a user would.

    flow_test.py --telvo BIN --server BIN --launcher BIN --case install|retry|resume [--keep DIR]

Exit 0 when the case passes, 1 on a failure, 77 (skipped) without root, namespaces or the X
tools. Screenshots and logs of a failed run stay in the printed folder (or --keep DIR).
"""
import argparse
import os
import shutil
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import sandbox  # noqa: E402
from update_flow import CASES  # noqa: E402
from update_rig import UpdateRig  # noqa: E402
from waiting import SCALE_VARIABLE, Failure, time_scale_for  # noqa: E402
from x_display import XDisplay, missing_tool  # noqa: E402

SKIP = 77


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--telvo", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    parser.add_argument("--keep", help="folder for screenshots and logs (kept)")
    bins = parser.parse_args()
    for name in ("telvo", "server", "launcher"):
        setattr(bins, name, os.path.abspath(getattr(bins, name)))

    reason = sandbox.why_not()
    tool = missing_tool()
    if reason or tool:
        verdict = "SKIP" if sandbox.SKIP == SKIP else "FAIL"
        print(f"{verdict}: {reason or tool + ' is not installed'}")
        return sandbox.SKIP

    os.environ.setdefault(SCALE_VARIABLE, str(time_scale_for(bins.telvo)))
    work = bins.keep or tempfile.mkdtemp(prefix=f"telvo-flow-{bins.case}-")
    rig = display = None
    passed = False
    try:
        display = XDisplay.start(os.path.join(work, "x"))
        rig = UpdateRig(bins, os.path.join(work, "rig"))
        CASES[bins.case](rig, display, os.path.join(work, "shots"),
                         say=lambda text: print(f"  {text}", flush=True))
        passed = True
    except Failure as f:
        print(f"FAIL {bins.case}: {f}")
    except Exception:  # a broken harness is a failure too, with its trace
        print(f"FAIL {bins.case}:\n{traceback.format_exc()}")
    finally:
        if rig:
            rig.stop()
        if display:
            display.stop()
    if passed:
        print(f"PASS {bins.case}")
        if not bins.keep:
            shutil.rmtree(work, ignore_errors=True)
        return 0
    if rig:
        out, err = rig.output()
        print(f"telvo stdout: {out!r}\ntelvo stderr: {err[-2000:]!r}")
    print(f"screenshots and logs: {work}")
    return 1

if __name__ == "__main__":
    sys.exit(main())
