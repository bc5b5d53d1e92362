"""A private virtual display for driving telvo's window as a person would.

    display = XDisplay.start(work_dir)      # Xvfb (1280x800) and openbox
    window = display.wait_window("Telvo")   # Geometry(id, x, y, width, height)
    display.click(x, y)                     # real pointer motion and a button press
    shot = display.screenshot("name.png")   # Screenshot: crops, colour counts, raw pixels
    display.stop()

Xvfb and openbox die with the process that started them (parent-death signal), so a test
that is killed by its runner leaves no display behind. The X server listens on its socket
file, which programs in other network namespaces (telvo's sandbox) reach through /tmp.
"""
import ctypes
import os
import shutil
import signal
import subprocess
from dataclasses import dataclass

from waiting import Failure, wait_for

TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "import", "convert")
PR_SET_PDEATHSIG = 1


def missing_tool():
    """The first tool this module needs that is not installed, or None."""
    for tool in TOOLS:
        if shutil.which(tool) is None:
            return tool
    return None


def _die_with_parent():
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


@dataclass(frozen=True)
class Geometry:
    id: str
    x: int
    y: int
    width: int
    height: int


class Screenshot:
    """A saved picture of the whole screen."""

    def __init__(self, path):
        self.path = path

    def _crop_args(self, box):
        x, y, w, h = box
        return [self.path, "-crop", f"{w}x{h}+{x}+{y}", "+repage"]

    def colours(self, box):
        """How many distinct colours the box holds."""
        done = subprocess.run(["convert", *self._crop_args(box), "-format", "%k", "info:"],
                              capture_output=True, text=True, check=True)
        return int(done.stdout.strip())

    def rgb(self, box):
        """The box's pixels as bytes, three per pixel, row by row."""
        done = subprocess.run(["convert", *self._crop_args(box), "-depth", "8", "rgb:-"],
                              capture_output=True, check=True)
        return done.stdout

    def mean(self, box):
        """Mean (r, g, b) of the box."""
        data = self.rgb(box)
        n = max(1, len(data) // 3)
        return tuple(sum(data[c::3]) / n for c in range(3))


class XDisplay:
    def __init__(self, work_dir, number, procs, env):
        self.work_dir = work_dir
        self.name = f":{number}"
        self._procs = procs
        self.env = env

    @classmethod
    def start(cls, work_dir, width=1280, height=800):
        """Starts Xvfb and openbox; raises Failure when the display does not come up."""
        os.makedirs(work_dir, exist_ok=True)
        read_fd, write_fd = os.pipe()
        log = open(os.path.join(work_dir, "xvfb.log"), "w")
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=log, stderr=log, preexec_fn=_die_with_parent)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        log.close()
        if not number:
            xvfb.kill()
            raise Failure("Xvfb did not start: " + open(log.name).read())
        env = dict(os.environ, DISPLAY=f":{number}")
        env.pop("WAYLAND_DISPLAY", None)
        wm_log = open(os.path.join(work_dir, "openbox.log"), "w")
        openbox = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=wm_log,
                                   stderr=wm_log, preexec_fn=_die_with_parent)
        wm_log.close()
        display = cls(work_dir, number, [openbox, xvfb], env)
        wait_for(display._window_manager_ready, 15, "the window manager to start")
        return display

    def stop(self):
        for proc in self._procs:
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    def _run(self, *argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True)

    def _window_manager_ready(self):
        return "window id" in self._run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout

    def find_window(self, title):
        """The visible window of this exact title, or None. (GTK keeps a hidden 10x10 window
        of the same title, which --onlyvisible leaves out.)"""
        found = self._run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$")
        ids = found.stdout.split()
        if not ids:
            return None
        shell = self._run("xdotool", "getwindowgeometry", "--shell", ids[0]).stdout
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        try:
            return Geometry(ids[0], int(values["X"]), int(values["Y"]), int(values["WIDTH"]),
                            int(values["HEIGHT"]))
        except (KeyError, ValueError):
            return None

    def wait_window(self, title, timeout=60, alive=None):
        """Waits for the window; `alive` (optional) tells whether its program still runs."""
        def found():
            if alive is not None and not alive():
                raise Failure(f"the program ended before its window {title!r} appeared")
            return self.find_window(title)
        return wait_for(found, timeout, f"a visible window titled {title!r}")

    def click(self, x, y):
        """Moves the pointer there and presses the left button, as a hand on a mouse would
        (not a synthetic event sent to one window, which GTK ignores)."""
        # One xdotool call keeps the motion before the press. (--sync would wait for a motion
        # that never comes when the pointer already rests there, e.g. a second click.)
        done = self._run("xdotool", "mousemove", str(x), str(y), "click", "1")
        if done.returncode != 0:
            raise Failure(f"xdotool click at ({x}, {y}): {done.stderr.strip()}")

    def screenshot(self, path):
        done = self._run("import", "-window", "root", path)
        if done.returncode != 0:
            raise Failure(f"screenshot failed: {done.stderr.strip()}")
        return Screenshot(path)
