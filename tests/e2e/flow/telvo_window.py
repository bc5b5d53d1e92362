"""telvo's window as a user sees it: where its buttons are and what they show.

Positions come from the page's layout in the 560x315 window: a title bar of 10 % of the
height, then the main area (80 %) whose right column (two thirds wide) is a grid of four equal
rows; the firmware row sits in grid row 2, the companion row in grid row 3. Each row is a
panel (70 % wide) and its action button (20 % wide, 45 % high), centred together with 0.75 rem
between them and 0.5 rem to the right edge. The close icon is the last item of the title bar.

What a button shows is told apart by its white pixels: a text label ("下载", "升级", "重试",
a percentage) is two or more characters wide, the spinner and the play triangle are narrow,
and a label stays still while the spinner turns.
"""
import os
import time

from waiting import Failure, expect, scaled, wait_for

WIDTH, HEIGHT = 560, 315
TITLE_BAR = HEIGHT * 0.10
MAIN = HEIGHT * 0.80
LEFT_COLUMN = WIDTH / 3
GRID_ROW = MAIN / 4
ROW_MARGIN = 8   # 0.5 rem
ROW_GAP = 12     # 0.75 rem
ROWS = {"firmware": 2, "companion": 3}
BUTTON_W_SHARE, BUTTON_H_SHARE, PANEL_W_SHARE = 0.20, 0.45, 0.70
NARROW_MAX = 21  # the 20 px spinner, the 18 px play icon
WIDE_MIN = 24    # two 16 px characters or more
WHITE = 150


def _row_geometry(row):
    """(panel box, button box) of a row, relative to the window, as (x, y, w, h)."""
    width = WIDTH - LEFT_COLUMN - ROW_MARGIN
    panel_w, button_w = width * PANEL_W_SHARE, width * BUTTON_W_SHARE
    start = LEFT_COLUMN + (width - panel_w - ROW_GAP - button_w) / 2
    centre_y = TITLE_BAR + GRID_ROW * (ROWS[row] - 0.5)
    panel_h, button_h = GRID_ROW * 0.5, GRID_ROW * BUTTON_H_SHARE
    panel = (start, centre_y - panel_h / 2, panel_w, panel_h)
    button = (start + panel_w + ROW_GAP, centre_y - button_h / 2, button_w, button_h)
    return panel, button


def _inset(box, by=2):
    x, y, w, h = box
    return (round(x) + by, round(y) + by, round(w) - 2 * by, round(h) - 2 * by)


def white_width(rgb, box):
    """Width in pixels of the span of columns holding white pixels (0: none)."""
    _, _, w, h = box
    columns = [c for c in range(w)
               if any(min(rgb[3 * (r * w + c):3 * (r * w + c) + 3]) > WHITE for r in range(h))]
    return columns[-1] - columns[0] + 1 if columns else 0


TITLE = "Telvo"


class TelvoWindow:
    def __init__(self, display, geometry, shots_dir, say=print, program_state=None):
        """`program_state` (optional) returns a text on the program behind the window (runs,
        its web process, its stderr) for the message of a failed step."""
        self.display = display
        self.geometry = geometry
        self.shots_dir = shots_dir
        self.say = say
        self.program_state = program_state
        self._shot_count = 0
        # Pictures taken only to look at the window stay beside the display's logs.
        self._probe = os.path.join(display.work_dir, "probe.png")
        os.makedirs(shots_dir, exist_ok=True)
        expect((geometry.width, geometry.height) == (WIDTH, HEIGHT),
               f"window is {geometry.width}x{geometry.height}, not {WIDTH}x{HEIGHT}")

    # ---- places --------------------------------------------------------------------------

    def _abs(self, box):
        x, y, w, h = box
        return (self.geometry.x + x, self.geometry.y + y, w, h)

    def window_box(self):
        return (self.geometry.x, self.geometry.y, WIDTH, HEIGHT)

    def button_box(self, row):
        return self._abs(_inset(_row_geometry(row)[1]))

    def panel_box(self, row):
        return self._abs(_inset(_row_geometry(row)[0]))

    def _centre(self, box):
        x, y, w, h = box
        return round(x + w / 2), round(y + h / 2)

    def click(self, point, effect, what, timeout=30, times=1):
        """Clicks at `point` once the window takes input (still mapped where it was, active)
        and waits for the click's `effect` (a probe, see wait_for); returns what it returned.
        `times` 2 is a double click. When the effect is missing, the failure says what was on
        screen."""
        self._wait_for_input()
        self.display.click(*point, times=times)
        try:
            return wait_for(effect, timeout, what)
        except Failure as missing:
            raise Failure(f"{missing} after the click at {point}\n{self.describe()}") from None

    def click_button(self, row, effect, what, timeout=30, times=1):
        return self.click(self._centre(self.button_box(row)), effect, what, timeout, times)

    def click_close(self, effect, what, timeout=30):
        # The close icon: the last 16 px icon of the title bar, with 8 px padding each side.
        point = (self.geometry.x + WIDTH - 16, self.geometry.y + round(TITLE_BAR / 2))
        return self.click(point, effect, what, timeout)

    def _wait_for_input(self, timeout=30):
        limit = time.monotonic() + scaled(timeout)
        while (problem := self.display.window_ready(TITLE, self.geometry)) is not None:
            if time.monotonic() >= limit:
                raise Failure(f"the window does not take input: {problem}\n{self.describe()}")
            time.sleep(0.1)

    def describe(self):
        """What is on screen now, for a failure message: a screenshot's path, how many colours
        the window holds, what each row's button shows, and the program's state."""
        self._shot_count += 1
        path = os.path.join(self.shots_dir, f"{self._shot_count:02d}-at-failure.png")
        lines = [f"on screen: {path}"]
        try:
            picture = self.display.screenshot(path)
            lines.append(f"  the window holds {picture.colours(self.window_box())} colours"
                         " (a blank window holds a few)")
            for row in ROWS:
                box = self.button_box(row)
                width = white_width(picture.rgb(box), box)
                shows = ("nothing white" if width == 0 else "a text label" if width >= WIDE_MIN
                         else "a narrow icon or the spinner")
                lines.append(f"  the {row} button shows {shows} ({width} px of white)")
        except Failure as f:
            lines.append(f"  no screenshot: {f}")
        if self.program_state is not None:
            lines.append(self.program_state())
        return "\n".join(lines)

    # ---- what is shown -------------------------------------------------------------------

    def shot(self, label):
        """Saves a numbered screenshot and checks that the window is there and painted: many
        colours inside it, and not the bare screen."""
        self._shot_count += 1
        path = os.path.join(self.shots_dir, f"{self._shot_count:02d}-{label}.png")
        picture = self.display.screenshot(path)
        colours = picture.colours(self.window_box())
        expect(colours >= 32, f"{os.path.basename(path)}: the window shows only {colours} colours")
        outside = picture.mean((5, 5, 40, 40))
        inside = picture.mean(self.window_box())
        expect(outside != inside,
               f"{os.path.basename(path)}: the window looks like the bare screen")
        return picture

    def wait_painted(self, timeout=60):
        """Waits for the page to be drawn (the web view paints after the window maps)."""
        def painted():
            picture = self.display.screenshot(self._probe)
            return picture.colours(self.window_box()) >= 32
        wait_for(painted, timeout, "the page to be painted in the window", interval=0.25)

    def _button_pixels(self, row):
        picture = self.display.screenshot(self._probe)
        box = self.button_box(row)
        return picture.rgb(box), box

    def wait_steady(self, row, kind, timeout=60, still=3, interval=0.3, guard=None):
        """Waits until the row's button shows a still `kind` of content: "label" (text) or
        "icon" (the play triangle); returns its pixels. `guard` (optional) runs before each
        look and raises Failure when waiting on makes no sense any more."""
        history = []

        def steady():
            if guard is not None:
                guard()
            rgb, box = self._button_pixels(row)
            width = white_width(rgb, box)
            fits = width >= WIDE_MIN if kind == "label" else 0 < width <= NARROW_MAX
            history.append(rgb if fits else None)
            recent = history[-still:]
            return (len(recent) == still and recent[0] is not None
                    and all(r == recent[0] for r in recent)) and recent[0]
        return wait_for(steady, timeout, f"the {row} button to show a still {kind}",
                        interval=interval)

    def find_colour(self, colour, tolerance=12, min_pixels=40):
        """Centre of the pixels of the window close to `colour` (r, g, b), or None when fewer
        than `min_pixels` are; finds the dialogs' coloured buttons."""
        picture = self.display.screenshot(self._probe)
        box = self.window_box()
        rgb, w = picture.rgb(box), box[2]
        xs, ys = [], []
        for i in range(0, len(rgb), 3):
            if all(abs(rgb[i + c] - colour[c]) <= tolerance for c in range(3)):
                xs.append((i // 3) % w)
                ys.append((i // 3) // w)
        if len(xs) < min_pixels:
            return None
        return (box[0] + (min(xs) + max(xs)) // 2, box[1] + (min(ys) + max(ys)) // 2)

    def button_differs(self, row, pixels):
        """A probe: true once the row's button no longer shows exactly `pixels`."""
        return lambda: self._button_pixels(row)[0] != pixels

