#!/usr/bin/env python3
"""Wall time of `telvo query --all` (started by PVUService.exe, as the service does) against two
plain curl GETs of the same two documents, both against the local test update server in one
sandbox (tests/e2e/sandbox.py). Prints the medians and their ratio; not a pass/fail test.

    query_bench.py --build DIR [--runs N]
    query_bench.py --telvo BIN --server BIN --launcher BIN [--runs N]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fixtures"))
import sandbox  # noqa: E402
from sys_tree import NOTEBOOK, write_sys_tree  # noqa: E402

FIRMWARE_DOC = "/biosUp/ABC/0a1b2c3d/ABC0a1b2c3d.json"
COMPANION_DOC = "/APup/02/APUpdate.json"
BASE = "http://localhost:2080"


def timed(argv, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - start)
    return times


def inner(args):
    """Runs inside the sandbox: both measurements, interleaved warm-up first."""
    telvo = [args.launcher, args.telvo, "query", "--all"]
    curl = ["curl", "-s", "-o", "/dev/null", "-A", "telvo/quarterly"]
    two_curls = ["sh", "-c", " && ".join(
        " ".join(curl + [BASE + doc]) for doc in (FIRMWARE_DOC, COMPANION_DOC))]
    timed(telvo, 2)
    timed(two_curls, 2)
    result = dict(telvo=timed(telvo, args.runs), curl=timed(two_curls, args.runs))
    out = subprocess.run(telvo, capture_output=True, text=True).stdout
    result["mask"] = out.strip()
    print(json.dumps(result))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build")
    parser.add_argument("--telvo")
    parser.add_argument("--server")
    parser.add_argument("--launcher")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.build:
        args.telvo = args.telvo or os.path.join(args.build, "telvo/src/main/telvo")
        args.server = args.server or os.path.join(args.build,
                                                  "tests/update_server/telvo-test-server")
        args.launcher = args.launcher or os.path.join(args.build, "tests/bin/PVUService.exe")
    if not (args.telvo and args.server and args.launcher):
        parser.error("give --build or all of --telvo, --server, --launcher")
    if args.inner:
        return inner(args)
    sandbox.require()

    work = tempfile.mkdtemp(prefix="telvo-bench-")
    try:
        write_sys_tree(os.path.join(work, "sys"), **NOTEBOOK)
        docs = {FIRMWARE_DOC: {"bios_version": "N.1.07ABC06", "bios_path": "/pkg/fw.bin",
                               "bios_checksum": "00"},
                COMPANION_DOC: {"ap_version": "1.02.123.5", "ap_path": "/pkg/bhu.zip",
                                "ap_checksum": "00"}}
        for path, doc in docs.items():
            file = os.path.join(work, "srv", path.lstrip("/"))
            os.makedirs(os.path.dirname(file), exist_ok=True)
            with open(file, "w") as f:
                json.dump(doc, f)
        os.makedirs(os.path.join(work, "bin"))
        ps = os.path.join(work, "bin", "powershell")
        with open(ps, "w") as f:
            f.write("#!/bin/sh\nprintf '\\r\\n1.02.123.4\\r\\n\\r\\n'\n")
        os.chmod(ps, 0o755)
        argv = [sys.executable, os.path.abspath(__file__), "--inner", "--runs", str(args.runs),
                "--telvo", os.path.abspath(args.telvo), "--server", os.path.abspath(args.server),
                "--launcher", os.path.abspath(args.launcher)]
        done = sandbox.run(argv, sys_dir=os.path.join(work, "sys"),
                           path_dirs=[os.path.join(work, "bin")],
                           server=dict(bin=os.path.abspath(args.server),
                                       root=os.path.join(work, "srv")),
                           timeout=600)
        if done.returncode != 0:
            print(done.stderr, file=sys.stderr)
            return done.returncode
        result = json.loads(done.stdout.strip().splitlines()[-1])
    finally:
        shutil.rmtree(work, ignore_errors=True)

    telvo_ms = statistics.median(result["telvo"]) * 1000
    curl_ms = statistics.median(result["curl"]) * 1000
    print(f"runs: {args.runs} each, mask printed: {result['mask']}")
    print(f"telvo query --all (PowerShell stand-in, WMI, 2 GETs): median {telvo_ms:.1f} ms")
    print(f"two curl GETs of the same documents:                median {curl_ms:.1f} ms")
    print(f"ratio: {telvo_ms / curl_ms:.2f}x (target <= 1.5x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
