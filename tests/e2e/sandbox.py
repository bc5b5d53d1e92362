#!/usr/bin/env python3
"""Runs a command as a user would run telvo, in a private mount, network and PID namespace.

Inside the sandbox:
  - a fixture tree is bound over /sys (see tests/fixtures/sys_tree.py);
  - a fresh tmpfs (mode 0700) sits on the data folder /var/lib/QXTELVO_VANILLA;
  - the loopback interface is up and nothing else is reachable;
  - optionally the test update server listens on 127.0.0.1:2080;
  - PATH is the given folders (fake `powershell`, ...) then /usr/local/bin:/usr/bin:/bin;
    proxy variables and DISPLAY are cleared unless passed with --env;
  - /proc shows only the sandbox's processes, so copies of telvo run by other tests in
    parallel are not seen by its single-instance rule.
The host keeps nothing but the empty mount point /var/lib/QXTELVO_VANILLA.

As a program:
    sandbox.py [--sys DIR] [--path DIR]... [--env NAME=VALUE]... [--no-loopback]
               [--server BIN --server-root DIR [--server-script FILE] [--server-log FILE]]
               -- COMMAND [ARG...]
exits with COMMAND's exit code, or 77 (skip) when the machine cannot make the sandbox (not
root, no unshare, mounts refused); 1 instead where skipping is not allowed
(TELVO_TESTS_MAY_SKIP=0, as in CI).

As a module:
    import sandbox
    sandbox.require()                      # exits 77 with a reason when impossible
    done = sandbox.run(["PVUService.exe", telvo, "query", "--all"], sys_dir=..., ...)
    done.returncode, done.stdout
"""
import argparse
import json
import os
import subprocess
import sys

# Where a test may not skip (CI), a sandbox that cannot be made fails it.
SKIP = 1 if os.environ.get("TELVO_TESTS_MAY_SKIP") == "0" else 77
DATA_FOLDER = "/var/lib/QXTELVO_VANILLA"
SERVER_PORT = 2080
BASE_PATH = "/usr/local/bin:/usr/bin:/bin"
CLEARED_ENV = ("http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
               "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "DISPLAY", "WAYLAND_DISPLAY")
UNSHARE = ["unshare", "--mount", "--net", "--pid", "--fork", "--mount-proc",
           "--propagation", "private"]


def why_not():
    """None when a sandbox can be made here, else the reason."""
    if os.geteuid() != 0:
        return "needs root for mount and network namespaces"
    try:
        probe = subprocess.run(UNSHARE + ["true"], capture_output=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"unshare unavailable: {e}"
    if probe.returncode != 0:
        return "unshare failed: " + probe.stderr.decode(errors="replace").strip()
    return None


def require():
    """Exits with SKIP and the reason when no sandbox can be made."""
    reason = why_not()
    if reason:
        print(f"{'SKIP' if SKIP == 77 else 'FAIL'}: {reason}", file=sys.stderr)
        sys.exit(SKIP)


def run(argv, sys_dir=None, path_dirs=(), env=None, server=None, loopback=True,
        timeout=120, stdin=subprocess.DEVNULL):
    """Runs argv in a new sandbox and returns the CompletedProcess (text output captured).

    server: dict(bin=..., root=..., script=None, log=None) to start the test update server.
    env: extra variables for the command.
    """
    config = dict(argv=list(argv), sys_dir=sys_dir, path_dirs=list(path_dirs),
                  env=dict(env or {}), server=server, loopback=loopback)
    cmd = UNSHARE + [sys.executable, os.path.abspath(__file__), "--inside", json.dumps(config)]
    return subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, stdin=stdin)


def _fail(message):
    print(f"sandbox: {message}", file=sys.stderr)
    sys.exit(SKIP)


def _sh(*cmd):
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        _fail(f"{' '.join(cmd)}: {done.stderr.strip()}")


def _start_server(server):
    cmd = [server["bin"], "--root", server["root"], "--port", str(SERVER_PORT)]
    if server.get("script"):
        cmd += ["--script", server["script"]]
    if server.get("log"):
        cmd += ["--log", server["log"]]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if not line.startswith("listening on"):
        proc.kill()
        print(f"sandbox: the update server did not start ({line!r})", file=sys.stderr)
        sys.exit(1)
    return proc


def _inside(config):
    if config["sys_dir"]:
        _sh("mount", "--bind", config["sys_dir"], "/sys")
    os.makedirs(DATA_FOLDER, mode=0o700, exist_ok=True)
    _sh("mount", "-t", "tmpfs", "-o", "mode=0700", "tmpfs", DATA_FOLDER)
    if config["loopback"]:
        _sh("ip", "link", "set", "lo", "up")
    server = _start_server(config["server"]) if config["server"] else None

    env = {k: v for k, v in os.environ.items() if k not in CLEARED_ENV}
    env["PATH"] = ":".join(list(config["path_dirs"]) + [BASE_PATH])
    env.update(config["env"])
    try:
        code = subprocess.call(config["argv"], env=env)
    finally:
        if server:
            server.terminate()
            server.wait()
    return code


def main():
    parser = argparse.ArgumentParser(description="Run a command in telvo's test sandbox.")
    parser.add_argument("--inside", help=argparse.SUPPRESS)
    parser.add_argument("--sys")
    parser.add_argument("--path", action="append", default=[])
    parser.add_argument("--env", action="append", default=[])
    parser.add_argument("--no-loopback", action="store_true")
    parser.add_argument("--server")
    parser.add_argument("--server-root")
    parser.add_argument("--server-script")
    parser.add_argument("--server-log")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.inside:
        return _inside(json.loads(args.inside))

    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    require()
    server = None
    if args.server:
        server = dict(bin=os.path.abspath(args.server), root=os.path.abspath(args.server_root),
                      script=args.server_script and os.path.abspath(args.server_script),
                      log=args.server_log and os.path.abspath(args.server_log))
    config = dict(argv=command, sys_dir=args.sys and os.path.abspath(args.sys),
                  path_dirs=[os.path.abspath(p) for p in args.path],
                  env=dict(e.split("=", 1) for e in args.env), server=server,
                  loopback=not args.no_loopback)
    cmd = UNSHARE + [sys.executable, os.path.abspath(__file__), "--inside", json.dumps(config)]
    return subprocess.call(cmd)


if __name__ == "__main__":
    sys.exit(main())
