"""Everything around telvo for a run of its window: a notebook on mains power (fixture /sys),
an installed companion 1.02.3.4 (fake `powershell`), and the scripted update server offering
companion 1.02.3.5 and firmware N.1.07ABC06 with real packages.

    rig = UpdateRig(bins, work_dir)       # bins: .telvo, .server, .launcher (absolute paths)
    rig.set_rules({rig.companion.path: {"chunk_bytes": 16384, "chunk_delay_ms": 60}})
    rig.start_window(display_name)         # PVUService.exe -> telvo in the sandbox
    rig.data_file("brindlehub_1.02.3.5.zip")   # the sandbox's data folder, seen from outside
    rig.requests_for(rig.companion.path)   # what the server was asked
    rig.stop_server(); rig.start_server()  # the server goes away and comes back
    rig.wait_exit(20)

The packages' installers are harmless shell scripts that append one line to a marker file
outside the sandbox ("started <program> <arguments>") and, for the companion, list the data
folder, so a test can see what was unpacked and started.
"""
import hashlib
import io
import json
import os
import random
import signal
import subprocess
import sys
import zipfile
from dataclasses import dataclass

from waiting import Failure, expect, scaled, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.dirname(HERE)
sys.path.insert(0, E2E)
sys.path.insert(0, os.path.join(E2E, "..", "fixtures"))
import sandbox  # noqa: E402
from sys_tree import write_sys_tree  # noqa: E402

DATA_FOLDER = sandbox.DATA_FOLDER
SERVER_PORT = sandbox.SERVER_PORT
FIRMWARE_GUID = "0A1B2C3D-1111-2222-3333-444455556666"
INSTALLED_BIOS = "N.1.07ABC05"
OFFERED_BIOS = "N.1.07ABC06"
INSTALLED_COMPANION = "1.02.3.4"
OFFERED_COMPANION = "1.02.3.5"
COMPANION_RECORD = "/APup/02/APUpdate.json"
FIRMWARE_RECORD = "/biosUp/ABC/0a1b2c3d/ABC0a1b2c3d.json"
COMPANION_INSTALLER = f"Brindlehub_Setup_{OFFERED_COMPANION}.exe"
PAYLOAD_BYTES = 1 << 20  # incompressible, so a slowly served package takes a while


@dataclass(frozen=True)
class Package:
    path: str  # on the server
    name: str  # final name in the data folder
    data: bytes

    @property
    def sha256(self):
        return hashlib.sha256(self.data).hexdigest()


def _companion_zip(marker):
    installer = (
        "#!/bin/sh\n"
        "# Stand-in installer: notes how it was started and what the package left beside it.\n"
        f'printf "started %s %s\\n" "$0" "$*" >> "{marker}"\n'
        f'(cd "$(dirname "$0")" && find . -type f | sort; echo end) >> "{marker}"\n')
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        z.writestr(zipfile.ZipInfo(COMPANION_INSTALLER), installer, zipfile.ZIP_DEFLATED)
        z.writestr("brindlehub/readme.txt", "Brindlehub 1.02.3.5\n", zipfile.ZIP_DEFLATED)
        z.writestr("brindlehub/payload.bin", random.Random(7).randbytes(PAYLOAD_BYTES),
                   zipfile.ZIP_STORED)
    return buffer.getvalue()


def _firmware_package(marker):
    return ("#!/bin/sh\n"
            "# Stand-in firmware installer: notes how it was started.\n"
            f'printf "started %s %s\\n" "$0" "$*" >> "{marker}"\n').encode()


class UpdateRig:
    def __init__(self, bins, work_dir):
        self.bins = bins
        self.dir = work_dir
        os.makedirs(work_dir, exist_ok=True)
        self.marker = os.path.join(work_dir, "installers.log")
        self.log = os.path.join(work_dir, "requests.log")
        self.script = os.path.join(work_dir, "server-script.json")
        self.root = os.path.join(work_dir, "srv")
        self.bin_dir = os.path.join(work_dir, "bin")
        self.sys_dir = write_sys_tree(
            os.path.join(work_dir, "sys"), bios_version=INSTALLED_BIOS,
            esrt=[(FIRMWARE_GUID, 1)], batteries={"BAT0": ("Charging", "Normal")},
            mains={"AC": "1"}, nets={"lo": "0x9", "eth0": "0x1003"})
        # The web view's process sandbox (bubblewrap) binds these into its own view of /sys.
        for folder in ("block", "bus", "dev", "devices"):
            os.makedirs(os.path.join(self.sys_dir, folder), exist_ok=True)
        os.makedirs(self.bin_dir, exist_ok=True)
        # PowerShell's output of the registry query: a blank line, the version, two blanks.
        self._program("powershell",
                      f"#!/bin/sh\nprintf '\\r\\n{INSTALLED_COMPANION}\\r\\n\\r\\n'\n")
        self.companion = Package(f"/pkg/brindlehub_{OFFERED_COMPANION}.zip",
                                 f"brindlehub_{OFFERED_COMPANION}.zip",
                                 _companion_zip(self.marker))
        self.firmware = Package("/pkg/ABC06_fw.bin", "ABC06_fw.bin",
                                _firmware_package(self.marker))
        for package in (self.companion, self.firmware):
            self._serve(package.path, package.data)
        self._serve(COMPANION_RECORD, json.dumps({
            "ap_version": OFFERED_COMPANION, "ap_path": self.companion.path,
            "ap_checksum": self.companion.sha256, "notes": "demo release"}).encode())
        self._serve(FIRMWARE_RECORD, json.dumps({
            "bios_version": OFFERED_BIOS, "bios_path": self.firmware.path,
            "bios_checksum": self.firmware.sha256}).encode())
        self.set_rules({})
        self.proc = None
        self._server = None

    # ---- server side ---------------------------------------------------------------------

    def _program(self, name, text):
        path = os.path.join(self.bin_dir, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def _serve(self, path, data):
        file = os.path.join(self.root, path.lstrip("/"))
        os.makedirs(os.path.dirname(file), exist_ok=True)
        with open(file, "wb") as f:
            f.write(data)

    def set_rules(self, rules):
        """Replaces the server's misbehaviour rules; it reads the script again on change."""
        with open(self.script + ".new", "w") as f:
            json.dump({"rules": rules}, f)
        os.replace(self.script + ".new", self.script)

    def requests(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def requests_for(self, path):
        return [r for r in self.requests() if r["path"] == path]

    def _listening(self):
        """Whether a socket in the sandbox listens on the update server's port."""
        port = f":{SERVER_PORT:04X}"
        for table in ("tcp", "tcp6"):
            try:
                with open(f"/proc/{self.telvo_pid()}/net/{table}") as f:
                    sockets = [line.split() for line in f.readlines()[1:]]
            except OSError:
                continue
            # 0A: LISTEN
            if any(s[1].endswith(port) and s[3] == "0A" for s in sockets):
                return True
        return False

    def stop_server(self):
        """Kills the update server in the sandbox, as a crash or a power cut would end it,
        and waits until nothing listens on its port."""
        # The kernel keeps 15 characters of a command name.
        name = os.path.basename(self.bins.server)[:15]
        servers = [pid for pid, comm in self._processes() if comm == name]
        if self._server is not None and self._server.poll() is None:
            servers.append(self._server.pid)
        expect(servers, "no update server runs in the sandbox")
        for pid in servers:
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not self._listening(), 30, "the update server's port to close")

    def start_server(self):
        """Starts the update server again in the sandbox's network namespace, with the same
        files, script and request log; waits until it listens. stop() ends it."""
        out = os.path.join(self.dir, "server.out")
        with open(out, "w") as f:
            self._server = subprocess.Popen(
                ["nsenter", f"--target={self.telvo_pid()}", "--net", "--", self.bins.server,
                 "--root", self.root, "--port", str(SERVER_PORT), "--script", self.script,
                 "--log", self.log],
                stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                start_new_session=True)

        def listening():
            with open(out) as f:
                said = f.read()
            if self._server.poll() is not None:
                raise Failure(f"the update server ended with {self._server.returncode}: "
                              f"{said!r}")
            return said.startswith("listening on") and self._listening()
        wait_for(listening, 30, "the update server to listen again in the sandbox")

    def tcp_attempt_fails(self):
        """The sandbox's count of connections that failed while being set up (a refused
        connect counts), from the TCP counters of its network namespace."""
        with open(f"/proc/{self.telvo_pid()}/net/snmp") as f:
            names, values = [line.split() for line in f if line.startswith("Tcp:")][:2]
        return int(values[names.index("AttemptFails")])

    # ---- telvo ---------------------------------------------------------------------------

    def _sandbox_argv(self, env, command):
        argv = [sys.executable, os.path.join(E2E, "sandbox.py"), "--sys", self.sys_dir,
                "--path", self.bin_dir, "--server", self.bins.server, "--server-root", self.root,
                "--server-script", self.script, "--server-log", self.log]
        for name, value in env.items():
            argv += ["--env", f"{name}={value}"]
        return argv + ["--", *command]

    def query(self, *flags):
        """Runs `telvo query` under the launcher in a sandbox of its own; CompletedProcess."""
        return subprocess.run(
            self._sandbox_argv({}, [self.bins.launcher, self.bins.telvo, "query", *flags]),
            capture_output=True, text=True, timeout=120)

    def start_window(self, display_name, xauthority=None):
        """Starts telvo's window mode under the launcher in the sandbox, on that display."""
        env = {"DISPLAY": display_name}
        # In sanitizer builds LeakSanitizer's tracer cannot stop WebKit's threads at exit (it
        # dies with a segfault and fails the run); AddressSanitizer's own checks stay on.
        env["ASAN_OPTIONS"] = ":".join(
            o for o in (os.environ.get("ASAN_OPTIONS"), "detect_leaks=0") if o)
        if xauthority:
            env["XAUTHORITY"] = xauthority
        self._out = open(os.path.join(self.dir, "telvo.out"), "w")
        self._err = open(os.path.join(self.dir, "telvo.err"), "w")
        self.proc = subprocess.Popen(
            self._sandbox_argv(env, [self.bins.launcher, self.bins.telvo]),
            stdout=self._out, stderr=self._err, stdin=subprocess.DEVNULL,
            start_new_session=True)
        self._pid = None

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout=scaled(timeout))
        except subprocess.TimeoutExpired:
            raise Failure(f"telvo still ran {scaled(timeout):g} s after its window should have "
                          "closed")

    def stop(self):
        """Ends the sandbox and everything in it (its own process group)."""
        if self.running():
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        if self._server is not None and self._server.poll() is None:
            self._server.kill()
            self._server.wait()
        for f in (getattr(self, "_out", None), getattr(self, "_err", None)):
            if f:
                f.close()

    def output(self):
        def read(name):
            path = os.path.join(self.dir, name)
            return open(path).read() if os.path.exists(path) else ""
        return read("telvo.out"), read("telvo.err")

    def _processes(self):
        """(pid, command name) of every process in the sandbox, seen from outside."""
        found, todo = [], [self.proc.pid] if self.proc else []
        while todo:
            pid = todo.pop()
            try:
                with open(f"/proc/{pid}/comm") as f:
                    found.append((pid, f.read().strip()))
                with open(f"/proc/{pid}/task/{pid}/children") as f:
                    todo += [int(c) for c in f.read().split()]
            except OSError:
                continue
        return found

    def _telvo_pid(self):
        """telvo's process id among the sandbox's processes, seen from outside."""
        return next((pid for pid, name in self._processes() if name == "telvo"), None)

    def web_processes(self):
        """Process ids of the web view's web processes (WebKit's sandbox runs them as
        children of bubblewrap under telvo)."""
        return [pid for pid, name in self._processes() if name.startswith("WebKitWebProces")]

    def program_state(self):
        """telvo's state for the message of a failed step."""
        out, err = self.output()
        running = "runs" if self.running() else f"ended with {self.proc.returncode}"
        return (f"  telvo {running}; web processes: {self.web_processes() or 'none'}\n"
                f"  telvo stderr (end): {err[-1500:]!r}")

    def telvo_pid(self):
        """telvo's process id, seen from outside; waits for telvo to have started."""
        if self._pid is None:
            self._pid = wait_for(self._telvo_pid, 30, "telvo to start in the sandbox")
        return self._pid

    def data_folder(self):
        """The sandbox's private data folder, reached through telvo's view of the file
        system (/proc/<pid>/root); waits for telvo to have started."""
        return f"/proc/{self.telvo_pid()}/root{DATA_FOLDER}"

    def data_file(self, name):
        return os.path.join(self.data_folder(), name)

    def file_size(self, name):
        """Size of a file in the data folder, or None when it is not there."""
        try:
            return os.stat(self.data_file(name)).st_size
        except OSError:
            return None

    def file_digest(self, name):
        with open(self.data_file(name), "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    def installer_lines(self):
        if not os.path.exists(self.marker):
            return []
        with open(self.marker) as f:
            return f.read().splitlines()
