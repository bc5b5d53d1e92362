#!/usr/bin/env python3
"""A local demonstration of telvo's whole update flow (run by scripts/demo.sh, as root).

    demo.py --telvo BIN --server BIN --launcher BIN [--out DIR]

1. `telvo query --all` under PVUService.exe in the sandbox prints the update mask (3: both).
2. The window: on the person's own display when DISPLAY is set (they click through it), else
   on a private Xvfb display, driven with the pointer and narrated step by step; screenshots
   go to a folder named at the end.
"""
import argparse
import os
import re
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import sandbox  # noqa: E402
from update_flow import companion_retry, header, upgrade_both_rows  # noqa: E402
from update_rig import UpdateRig  # noqa: E402
from waiting import Failure  # noqa: E402
from x_display import XDisplay, missing_tool  # noqa: E402


# A person needs longer than the test to find the pause button: about 30 s for the package.
HUMAN_PACE = {"chunk_bytes": 16384, "chunk_delay_ms": 450}


def step(text):
    print(f"\n== {text}", flush=True)


def say(text):
    print(f"   {text}", flush=True)


def run_query(bins, work):
    step("1. telvo query --all, started by PVUService.exe (no window)")
    rig = UpdateRig(bins, os.path.join(work, "query"))
    say("machine: firmware N.1.07ABC05, companion Brindlehub 1.02.3.4 (fake powershell)")
    say("server offers firmware N.1.07ABC06 and Brindlehub 1.02.3.5")
    done = rig.query("--all")
    mask = done.stdout.strip()
    say(f"telvo printed: {mask!r} (bit 0: firmware update, bit 1: companion update); "
        f"exit code {done.returncode}")
    say("requests: " + ", ".join(r["path"] for r in rig.requests()))
    if mask != "3" or done.returncode != 0:
        raise Failure(f"expected the mask 3 and exit code 0; stderr: {done.stderr!r}")


def run_on_own_display(bins, work):
    step(f"2. telvo's window on your display {os.environ['DISPLAY']}: click through it yourself")
    rig = UpdateRig(bins, os.path.join(work, "window"))
    rig.set_rules({rig.companion.path: HUMAN_PACE})
    say("Brindlehub row: 下载 (served slowly), click the percentage to pause, the play button "
        "to resume; once verified, 升级 unpacks the package, starts its installer (a harmless "
        "script) and closes the window.")
    say("BIOS row: 下载, then 升级: the power check finds mains power and shows the notice; "
        "after its countdown, 升级 starts the firmware stand-in with /q.")
    say(f"installers write to {rig.marker}; close the window to end the demo.")
    rig.start_window(os.environ["DISPLAY"], os.environ.get("XAUTHORITY"))
    code = rig.proc.wait()
    say(f"telvo exited with code {code}")
    for request in rig.requests():
        if request["path"].startswith("/pkg/"):
            say(f"GET {request['path']}  Range: {header(request, 'Range')}")
    for line in rig.installer_lines():
        say(f"installer log: {line}")
    if code != 0:
        out, err = rig.output()
        raise Failure(f"telvo exited with {code}: {err[-2000:]}")


def own_display_reachable():
    """True when DISPLAY names a local X server whose socket file telvo's sandbox (a network
    namespace of its own, so no TCP and no abstract sockets) can reach."""
    display = os.environ.get("DISPLAY", "")
    if not display:
        return False
    local = re.fullmatch(r"(?:unix)?:(\d+)(?:\.\d+)?", display)
    if local and os.path.exists(f"/tmp/.X11-unix/X{local.group(1)}"):
        return True
    print(f"demo: DISPLAY={display} cannot be reached from telvo's sandbox; "
          "using a private Xvfb display instead")
    return False


def run_on_xvfb(bins, work):
    shots = os.path.join(work, "screenshots")
    display = XDisplay.start(os.path.join(work, "x"))
    try:
        flows = (("both rows: BIOS download and upgrade; Brindlehub download, pause, resume, "
                  "digest check and upgrade", upgrade_both_rows),
                 ("a crashed web process brings the page back; a damaged download shows 重试 "
                  "and recovers", companion_retry))
        for number, (title, flow) in enumerate(flows, start=2):
            step(f"{number}. {title} (private Xvfb display, pointer clicks)")
            rig = UpdateRig(bins, os.path.join(work, flow.__name__))
            try:
                flow(rig, display, os.path.join(shots, flow.__name__), say)
            finally:
                rig.stop()
    finally:
        display.stop()
    return shots


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--telvo", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--out", help="folder for screenshots and logs")
    bins = parser.parse_args()
    for name in ("telvo", "server", "launcher"):
        setattr(bins, name, os.path.abspath(getattr(bins, name)))
    reason = sandbox.why_not()
    if reason:
        print(f"demo: cannot make telvo's sandbox: {reason}", file=sys.stderr)
        return 1
    work = os.path.abspath(bins.out or tempfile.mkdtemp(prefix="telvo-demo-"))
    started = time.monotonic()
    try:
        run_query(bins, work)
        if own_display_reachable():
            run_on_own_display(bins, work)
            shots = None
        else:
            tool = missing_tool()
            if tool:
                raise Failure(f"{tool} is not installed (run .ci/deps.sh)")
            shots = run_on_xvfb(bins, work)
    except Failure as f:
        print(f"\ndemo FAILED: {f}\nlogs: {work}", file=sys.stderr)
        return 1
    step(f"done in {time.monotonic() - started:.0f} s")
    if shots:
        say(f"screenshots: {shots}")
    say(f"logs (server requests, installer log, telvo output): {work}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
