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
        wait_for(display._window_manager_ready, 30, "the window manager to start")
        return display

    def _alive(self):
        """Raises Failure when Xvfb or openbox has ended: nothing on this display can work."""
        for proc, name in zip(self._procs, ("openbox", "Xvfb")):
            if proc.poll() is not None:
                raise Failure(f"{name} ended with {proc.returncode} (logs in {self.work_dir})")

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
        self._alive()
        return "window id" in self._run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout

    def _property(self, window, name):
        """The text after "=" of a window property (or the root's with window None), or None
        when it is not set."""
        where = ["-root"] if window is None else ["-id", window]
        line = self._run("xprop", *where, name).stdout
        return line.split("=", 1)[1].strip() if "=" in line else None

    def active_window(self):
        """The id (in decimal, as xdotool prints it) of the window that the window manager
        made active, or None."""
        line = self._run("xprop", "-root", "_NET_ACTIVE_WINDOW").stdout
        if "#" not in line:
            return None
        try:
            return str(int(line.split("#", 1)[1].split(",")[0].strip(), 16))
        except ValueError:
            return None

    def find_window(self, title):
        """The visible window of this exact title, or None. (GTK keeps a hidden 10x10 window
        of the same title, which --onlyvisible leaves out.)"""
        found = self._run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$")
        ids = found.stdout.split()
        return self._geometry(ids[0]) if ids else None

    def _geometry(self, window):
        shell = self._run("xdotool", "getwindowgeometry", "--shell", window).stdout
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        try:
            return Geometry(window, int(values["X"]), int(values["Y"]), int(values["WIDTH"]),
                            int(values["HEIGHT"]))
        except (KeyError, ValueError):
            return None

    def wait_window(self, title, timeout=60, alive=None):
        """Waits until the window is mapped and the window manager is done with it: framed
        (_NET_FRAME_EXTENTS set), made active, and at the same place in two looks in a row.
        `alive` (optional) tells whether its program still runs. Returns its Geometry."""
        last = []

        def settled():
            self._alive()
            if alive is not None and not alive():
                raise Failure(f"the program ended before its window {title!r} appeared")
            geometry = self.find_window(title)
            if geometry is None:
                return None
            ready = (self._property(geometry.id, "_NET_FRAME_EXTENTS") is not None
                     and self.active_window() == geometry.id and last[-1:] == [geometry])
            last.append(geometry)
            return ready and geometry
        return wait_for(settled, timeout,
                        f"a visible, framed and active window titled {title!r}", interval=0.2)

    def window_ready(self, title, geometry):
        """None when the window is still mapped where it was and active, else what differs."""
        self._alive()
        now = self.find_window(title)
        if now is None:
            return "the window is not mapped"
        if now != geometry:
            return f"the window moved from {geometry} to {now}"
        if self.active_window() != geometry.id:
            return f"the window is not active (active: {self.active_window()})"
        return None

    def click(self, x, y, times=1):
        """Moves the pointer there and presses the left button, as a hand on a mouse would
        (not a synthetic event sent to one window, which GTK ignores); `times` presses 80 ms
        apart make a double click."""
        # One xdotool call keeps the motion before the press. (--sync would wait for a motion
        # that never comes when the pointer already rests there, e.g. a second click.)
        repeat = ["--repeat", str(times), "--delay", "80"] if times > 1 else []
        done = self._run("xdotool", "mousemove", str(x), str(y), "click", *repeat, "1")
        if done.returncode != 0:
            raise Failure(f"xdotool click at ({x}, {y}): {done.stderr.strip()}")

    def screenshot(self, path):
        done = self._run("import", "-window", "root", path)
        if done.returncode != 0:
            raise Failure(f"screenshot failed: {done.stderr.strip()}")
        return Screenshot(path)
