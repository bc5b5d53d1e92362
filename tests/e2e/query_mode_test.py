#!/usr/bin/env python3
"""telvo's command-line mode as its caller sees it: `telvo query ...` started by
PVUService.exe in a sandbox (sandbox.py) with a fixture /sys, a fake `powershell` and the test
update server on 127.0.0.1:2080.

    query_mode_test.py --telvo BIN --server BIN --launcher BIN [--group NAME] [-k SUBSTRING]

Groups: masks, failures, launch (default: all). The cases of a group run in parallel, each in
a sandbox of its own. Exit 0 when all pass, 1 on a failure, 77 when no sandbox can be made.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import sys
import tempfile
import textwrap
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))
import sandbox  # noqa: E402
from sys_tree import write_sys_tree  # noqa: E402

UPPER_GUID = "0A1B2C3D-1111-2222-3333-444455556666"
FIRMWARE_DOC = "/biosUp/ABC/0a1b2c3d/ABC0a1b2c3d.json"
COMPANION_DOC = "/APup/02/APUpdate.json"
INSTALLED_BIOS = "N.1.07ABC05"
POWERSHELL_OUTPUT = r"\r\n1.02.123.4\r\n\r\n"  # printf format: blank line, version, two blanks


class Failure(AssertionError):
    pass


def expect(cond, message):
    if not cond:
        raise Failure(message)


class Case:
    """One sandboxed run: a machine, a server and a fake PowerShell in a temporary folder."""

    def __init__(self, bins, bios_version=INSTALLED_BIOS, esrt=((UPPER_GUID, 1),),
                 powershell=POWERSHELL_OUTPUT):
        self.bins = bins
        self.dir = tempfile.mkdtemp(prefix="telvo-e2e-")
        self.sys_dir = write_sys_tree(os.path.join(self.dir, "sys"), bios_version=bios_version,
                                      esrt=list(esrt) if esrt is not None else None,
                                      batteries={"BAT0": ("Discharging", "Normal")},
                                      nets={"lo": "0x9", "eth0": "0x1003"})
        self.root = os.path.join(self.dir, "srv")
        self.bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(self.root)
        os.makedirs(self.bin_dir)
        self.log = os.path.join(self.dir, "requests.log")
        self.script = os.path.join(self.dir, "script.json")
        with open(self.script, "w") as f:
            f.write('{"rules": {}}')
        if powershell is not None:
            self.add_program("powershell", f"#!/bin/sh\nprintf '{powershell}'\n")

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def add_program(self, name, text):
        path = os.path.join(self.bin_dir, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
        return path

    def serve(self, path, document):
        file = os.path.join(self.root, path.lstrip("/"))
        os.makedirs(os.path.dirname(file), exist_ok=True)
        with open(file, "w") as f:
            f.write(json.dumps(document))

    def offer(self, firmware=None, companion=None):
        if firmware:
            self.serve(FIRMWARE_DOC, {"bios_version": firmware, "bios_path": "/pkg/fw.bin",
                                      "bios_checksum": "00"})
        if companion:
            self.serve(COMPANION_DOC, {"ap_version": companion, "ap_path": "/pkg/bhu.zip",
                                       "ap_checksum": "00"})

    def rules(self, rules):
        with open(self.script, "w") as f:
            json.dump({"rules": rules}, f)

    def run(self, argv, server=True, loopback=True):
        srv = None
        if server:
            srv = dict(bin=self.bins.server, root=self.root, script=self.script, log=self.log)
        return sandbox.run(argv, sys_dir=self.sys_dir, path_dirs=[self.bin_dir], server=srv,
                           loopback=loopback)

    def query(self, *flags, **kw):
        return self.run([self.bins.launcher, self.bins.telvo, "query", *flags], **kw)

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line)["path"] for line in f if line.strip()]


def expect_mask(done, mask):
    expect(done.returncode == 0, f"exit code {done.returncode}, stderr {done.stderr!r}")
    expect(done.stdout == f"{mask}\n", f"printed {done.stdout!r}, wanted {mask!r} and a line feed")


def expect_silent(done, case):
    expect(done.returncode == 0, f"exit code {done.returncode}, stderr {done.stderr!r}")
    expect(done.stdout == "", f"printed {done.stdout!r}")
    expect(case.requests() == [], f"asked the server: {case.requests()}")


# ---- masks -------------------------------------------------------------------------------

def each_flag_prints_the_same_mask(case):
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    for flags in (["--all"], ["--bios"], ["--bhu"], ["--bios", "--all"]):
        done = case.query(*flags)
        try:
            expect_mask(done, 3)
        except Failure as f:
            raise Failure(f"query {' '.join(flags)}: {f}")


def firmware_update_only(case):
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.4")
    expect_mask(case.query("--all"), 1)


def companion_update_only(case):
    case.offer(firmware="N.1.07ABC05", companion="1.02.124.0")
    expect_mask(case.query("--all"), 2)


def no_update(case):
    case.offer(firmware="N.1.07ABC04", companion="1.03.999.9")
    expect_mask(case.query("--all"), 0)


def requests_in_order_with_identity_in_lower_case(case):
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    expect_mask(case.query("--all"), 3)
    expect(case.requests() == [FIRMWARE_DOC, COMPANION_DOC], f"requests {case.requests()}")


def closed_output_loses_the_line_but_not_the_exit_code(case):
    # The reader has gone before telvo writes its line, or there is no standard output at all
    # (then nothing that telvo opens may take its place and receive the line).
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    script = case.add_program("closed.py", textwrap.dedent(f"""\
        #!/usr/bin/python3
        import os, subprocess
        argv = ["{case.bins.launcher}", "{case.bins.telvo}", "query", "--all"]
        read_end, write_end = os.pipe()
        os.close(read_end)
        print(f"no reader rc={{subprocess.call(argv, stdout=write_end)}}", flush=True)
        print(f"closed rc={{subprocess.call(argv, preexec_fn=lambda: os.close(1))}}")
        """))
    done = case.run([script])
    expect(done.stdout == "no reader rc=0\nclosed rc=0\n",
           f"printed {done.stdout!r}, stderr {done.stderr!r}")
    expect(case.requests() == [FIRMWARE_DOC, COMPANION_DOC] * 2, f"requests {case.requests()}")


# ---- failures ----------------------------------------------------------------------------

def no_network(case):
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    expect_mask(case.query("--all", server=False, loopback=False), 0)


def server_down(case):
    expect_mask(case.query("--all", server=False), 0)


def powershell_missing(case):
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    expect_mask(case.query("--all"), 1)
    expect(case.requests() == [FIRMWARE_DOC], f"requests {case.requests()}")


def unknown_bios_version(case):
    case.offer(companion="1.02.123.5")
    case.serve("/biosUp//0a1b2c3d/0a1b2c3d.json",
               {"bios_version": "N.1.07ABC06", "bios_path": "/p", "bios_checksum": "00"})
    expect_mask(case.query("--all"), 2)
    expect(case.requests()[0] == "/biosUp//0a1b2c3d/0a1b2c3d.json", f"requests {case.requests()}")


def no_firmware_device(case):
    case.offer(companion="1.02.123.5")
    expect_mask(case.query("--bios"), 2)
    expect(case.requests()[0] == "/biosUp/ABC/00000000/ABC00000000.json",
           f"requests {case.requests()}")


def wrong_content_type_clears_only_its_bit(case):
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    case.rules({FIRMWARE_DOC: {"content_type": "application/json; charset=utf-8"}})
    expect_mask(case.query("--all"), 2)


# ---- launch rules ------------------------------------------------------------------------

def another_parent(case):
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    expect_silent(case.run([case.bins.telvo, "query", "--all"]), case)


def parent_name_must_match_exactly(case):
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    for name in ("pvuservice.exe", "PVUService.exe.exe", "PVUService"):
        launcher = os.path.join(case.dir, name)
        shutil.copy(case.bins.launcher, launcher)
        done = case.run([launcher, case.bins.telvo, "query", "--all"])
        try:
            expect_silent(done, case)
        except Failure as f:
            raise Failure(f"parent {name}: {f}")


def _while_a_first_copy_runs(case, second, first_telvo=None, between=""):
    """Runs the shell line `second` while a first copy of telvo is held in its check: its
    PowerShell run waits until the sandbox ends, so no time limit of telvo's can end it first.
    Returns what the sandbox printed: the line's exit code and whether the first copy was still
    alive afterwards."""
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    # Only the first run holds; a second copy that wrongly got this far answers at once.
    case.add_program("powershell", textwrap.dedent(f"""\
        #!/bin/sh
        if mkdir "{case.dir}/held" 2>/dev/null; then
            : > "{case.dir}/holding"
            exec sleep infinity
        fi
        printf '{POWERSHELL_OUTPUT}'
        """))
    script = case.add_program("second.sh", textwrap.dedent(f"""\
        #!/bin/sh
        "{case.bins.launcher}" "{first_telvo or case.bins.telvo}" query --all \
            > "{case.dir}/first.out" &
        first=$!
        while [ ! -e "{case.dir}/holding" ]; do sleep 0.05; done
        {between}
        {second}
        echo "rc=$?"
        kill -0 $first && echo first-alive
        kill $first
        """))
    return case.run([script])


def second_copy_prints_nothing(case):
    done = _while_a_first_copy_runs(
        case, f'"{case.bins.launcher}" "{case.bins.telvo}" query --all')
    expect(done.stdout == "rc=0\nfirst-alive\n", f"printed {done.stdout!r}")
    expect(case.requests() == [], f"requests {case.requests()}")


def copy_of_another_user_counts(case):
    # The second copy runs unprivileged: the first one's executable is hidden from it.
    done = _while_a_first_copy_runs(
        case, "setpriv --reuid=nobody --regid=nogroup --clear-groups "
              f'"{case.bins.launcher}" "{case.bins.telvo}" query --all')
    expect(done.stdout == "rc=0\nfirst-alive\n", f"printed {done.stdout!r}")
    expect(case.requests() == [], f"requests {case.requests()}")


def copy_whose_binary_was_replaced_counts(case):
    # An update of the program replaces the file under the running first copy.
    app = os.path.join(case.dir, "app")
    os.makedirs(app)
    telvo = os.path.join(app, "telvo")
    shutil.copy(case.bins.telvo, telvo)
    done = _while_a_first_copy_runs(
        case, f'"{case.bins.launcher}" "{telvo}" query --all', first_telvo=telvo,
        between=f'cp "{telvo}" "{telvo}.new" && mv -f "{telvo}.new" "{telvo}"')
    expect(done.stdout == "rc=0\nfirst-alive\n", f"printed {done.stdout!r}")
    expect(case.requests() == [], f"requests {case.requests()}")


def others_named_like_telvo_do_not_count(case):
    # Unprivileged, telvo sees another user's processes only by their short name (15 bytes) and
    # command line. A script named telvo (run by the shell), a program that renamed itself
    # telvo, and a program whose long name begins like telvo's are no copies of it.
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    os.chmod(case.dir, 0o755)  # the unprivileged copies run the fake PowerShell in it
    app = os.path.join(case.dir, "app")
    os.makedirs(app)
    long_telvo = os.path.join(app, "telvo-updater-x64")
    shutil.copy(case.bins.telvo, long_telvo)
    other = os.path.join(app, "telvo-updater-x86")
    shutil.copy(shutil.which("sleep"), other)
    script = os.path.join(app, "telvo")
    with open(script, "w") as f:
        f.write("#!/bin/sh\nsleep infinity\n")
    os.chmod(script, 0o755)
    rename = "import ctypes, time; ctypes.CDLL(None).prctl(15, b'telvo', 0, 0, 0); time.sleep(1e6)"
    unprivileged = "setpriv --reuid=nobody --regid=nogroup --clear-groups"
    run = case.add_program("others.sh", textwrap.dedent(f"""\
        #!/bin/sh
        # start NAME COMMAND...: runs COMMAND as root and waits until its short name is NAME.
        start() {{
            name=$1
            shift
            "$@" &
            while [ "$(cat /proc/$!/comm 2>/dev/null)" != "$name" ]; do sleep 0.05; done
        }}
        start telvo "{script}"
        start telvo python3 -c "{rename}"
        start telvo-updater-x "{other}" infinity
        {unprivileged} "{case.bins.launcher}" "{case.bins.telvo}" query --all
        {unprivileged} "{case.bins.launcher}" "{long_telvo}" query --all
        """))
    done = case.run([run])
    expect(done.stdout == "3\n3\n", f"printed {done.stdout!r}, stderr {done.stderr!r}")


def other_programs_do_not_count(case):
    # A process whose executable is named differently (a renamed copy) is not a second copy.
    case.offer(firmware="N.1.07ABC06", companion="1.02.123.5")
    other = os.path.join(case.dir, "telvo-old")
    shutil.copy(shutil.which("sleep"), other)
    script = case.add_program("other.sh", textwrap.dedent(f"""\
        #!/bin/sh
        "{other}" 30 &
        "{case.bins.launcher}" "{case.bins.telvo}" query --all
        """))
    expect_mask(case.run([script]), 3)


GROUPS = {
    "masks": [each_flag_prints_the_same_mask, firmware_update_only, companion_update_only,
              no_update, requests_in_order_with_identity_in_lower_case,
              closed_output_loses_the_line_but_not_the_exit_code],
    "failures": [no_network, server_down, powershell_missing, unknown_bios_version,
                 no_firmware_device, wrong_content_type_clears_only_its_bit],
    "launch": [another_parent, parent_name_must_match_exactly, second_copy_prints_nothing,
               copy_of_another_user_counts, copy_whose_binary_was_replaced_counts,
               other_programs_do_not_count, others_named_like_telvo_do_not_count],
}
SETUP = {
    powershell_missing: dict(powershell=None),
    unknown_bios_version: dict(bios_version=None),
    no_firmware_device: dict(esrt=None),
}


def run_case(bins, test):
    case = Case(bins, **SETUP.get(test, {}))
    try:
        test(case)
        return test.__name__, None
    except Failure as f:
        return test.__name__, str(f)
    except Exception:  # a broken harness is a failure too, with its trace
        return test.__name__, traceback.format_exc()
    finally:
        case.cleanup()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--telvo", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--group", choices=sorted(GROUPS), action="append")
    parser.add_argument("-k", dest="pattern", default="")
    bins = parser.parse_args()
    for name in ("telvo", "server", "launcher"):
        setattr(bins, name, os.path.abspath(getattr(bins, name)))
    sandbox.require()

    tests = [t for g in (bins.group or sorted(GROUPS)) for t in GROUPS[g]
             if bins.pattern in t.__name__]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        for name, problem in pool.map(lambda t: run_case(bins, t), tests):
            print(f"{'PASS' if problem is None else 'FAIL'} {name}")
            if problem is not None:
                failed += 1
                print(textwrap.indent(problem, "    "))
    print(f"{len(tests) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
