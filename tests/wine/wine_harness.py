"""The harness of the Wine tests: a session of Wine prefixes on an Xvfb display and on
a two-monitor Xorg display, the programs run there (the saver, skyvale.exe,
window_helper.exe, xdotool), screenshots and what is on them. Waits are on conditions
with time-outs; checks report through check_report.

xdotool types, clicks and presses keys; ImageMagick's import takes screenshots;
window_helper.exe (built with the saver) makes a preview parent window and tells
where windows and buttons are and what message boxes say. The prefixes are copies of
a booted one (prefixes.py)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import x_pictures  # noqa: E402  (tests/x_pictures.py)
import x_servers  # noqa: E402  (tests/x_servers.py)
from check_report import check  # noqa: E402,F401  (tests/check_report.py)
from waiting import wait_for  # noqa: E402  (tests/waiting.py)
import prefixes  # noqa: E402
from window_helper import WindowHelper  # noqa: E402

SCREEN_W, SCREEN_H = 1024, 768
SCENE_W, SCENE_H = 640, 480
CENTRED = (192, 144, 832, 624)  # the picture centred on the screen, unscaled
CONTROLS_BOTTOM = 40  # client rows below this are the picture alone
DIALOG = "Skyvale Screensaver"
SAVER_CLASS = "WindowsScreenSaverClass"

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")

# Two heads side by side: the primary 1024 x 768, a second one of 800 x 600 to its right.
PRIMARY = (0, 0, 1024, 768)
SECOND = (1024, 0, 1824, 600)
DESKTOP_W, DESKTOP_H = 1824, 768
# What window_helper says of that desktop: the virtual screen, then each monitor.
TWO_MONITORS = [f"0 0 {DESKTOP_W} {DESKTOP_H}", "0 0 1024 768 primary", "1024 0 1824 600"]

Fatal = x_servers.Fatal


class Session:
    def __init__(self, args):
        self.args = args
        # No "/s" in the path: the saver looks for that switch in its whole command line.
        self.work = tempfile.mkdtemp(prefix="wine-tests-")
        self.app = os.path.join(self.work, "app")
        self.out = os.path.join(self.work, "out")
        self.renders = os.path.join(self.work, "renders")
        for d in (self.app, self.out, self.renders):
            os.makedirs(d)
        self.scr = os.path.join(self.app, os.path.basename(args.scr))
        self.helper_exe = os.path.join(self.app, "window_helper.exe")
        shutil.copy(args.scr, self.scr)
        shutil.copy(args.helper, self.helper_exe)
        self.exe = os.path.join(self.app, "skyvale.exe")
        shutil.copy(args.exe, self.exe)
        self.env = prefixes.wine_env(os.environ, os.path.join(self.work, "prefix"), "win64")
        # Displays from 90 on.
        self.servers = x_servers.Servers(self.work, first_display=90)
        self.wine_envs = []
        self.two_env = None
        self.template = None
        self.helpers = {}
        self.started = []

    # --- environment ----------------------------------------------------------

    def start_display(self):
        self.env["DISPLAY"] = self.servers.start(["Xvfb", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
                                                  "-nolisten", "tcp"])
        self.make_prefix(self.env)

    def start_two_monitor_display(self):
        """Xorg with the dummy driver and its second head lit beside the first, and a
        Wine prefix of its own there: a prefix's desktop belongs to the display its server
        started on, and the one-monitor prefix ends at a virtual desktop's size."""
        self.two_env = dict(self.env)
        self.two_env["DISPLAY"] = self.servers.start_two_head_xorg()
        self.two_env["WINEPREFIX"] = os.path.join(self.work, "prefix-two-monitors")
        self.make_prefix(self.two_env)

    def make_prefix(self, env):
        """A copy of the booted prefix (the run's, with --templates, else one booted here
        once), its server started on env's display and kept up until close()."""
        try:
            if self.template is None:
                if self.args.templates:
                    self.template = os.path.join(self.args.templates, "win64")
                else:
                    self.template = os.path.join(self.work, "template")
                    prefixes.make(self.template, "win64")
            prefixes.copy(self.template, env["WINEPREFIX"])
            self.wine_envs.append(env)
            subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # There is no window manager on the X displays: Wine frames the windows itself.
            # The server's first program starts the prefix's services, which keep its
            # output open: this one has none.
            subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                            "/d", "N", "/f"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True, timeout=60)
        except (RuntimeError, OSError, subprocess.SubprocessError) as e:
            raise Fatal(f"no Wine prefix at {env['WINEPREFIX']}: {e}")
        self.start_desktop(env)

    def start_desktop(self, env):
        """Starts the prefix's desktop on env's display before any test program does: the
        helper's first question (the monitors) needs it."""
        if not self.window_helper(env).ask("monitors"):
            raise Fatal(f"Wine's desktop does not start on {env['DISPLAY']} for {env['WINEPREFIX']}")

    def move_to_two_monitors(self):
        for p in self.started:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.env = self.two_env

    def close(self):
        for helper in self.helpers.values():
            helper.close()
        for p in self.started:
            if p.poll() is None:
                p.kill()
                p.wait()
        for env in self.wine_envs:
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)
        self.servers.close()
        if not self.args.keep:
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print(f"kept {self.work}")

    # --- programs -------------------------------------------------------------

    def saver(self, *switches, cwd=None):
        p = subprocess.Popen(["wine", self.scr, *switches], env=self.env, cwd=cwd or self.out,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        p.started_at = time.time()
        self.started.append(p)
        return p

    def windows_renderer(self, *args):
        return subprocess.run(["wine", self.exe, *[str(a) for a in args]], env=self.env, cwd=self.out,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)

    def window_helper(self, env):
        """The window helper of env's prefix and display."""
        key = (env["WINEPREFIX"], env["DISPLAY"])
        if key not in self.helpers:
            self.helpers[key] = WindowHelper(["wine", self.helper_exe], env)
        return self.helpers[key]

    def helper(self, *args):
        """What window_helper says, asked on the current display; None when it fails."""
        return self.window_helper(self.env).ask(*args)

    def xdo(self, *args):
        subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env, check=True, timeout=30)

    def active_title(self):
        """The title of the window that has the focus, as the X server sees it (the input
        focus: with no window manager there is no active window)."""
        r = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=self.env, capture_output=True,
                           text=True, timeout=30)
        return r.stdout.strip() if r.returncode == 0 else None

    def wait_active(self, title, timeout=10.0):
        """True once the window titled title has the focus."""
        return noted(bool(wait_for(lambda: self.active_title() == title, timeout, 0.1)),
                     f"the focus did not come to \"{title}\" within {timeout:g} s")

    def client(self, title):
        text = self.helper("client", title)
        return tuple(int(v) for v in text.split()) if text else None

    def texts(self, title):
        text = self.helper("texts", title)
        return text.splitlines() if text is not None else None

    def titles(self, window_class):
        text = self.helper("list", window_class)
        return text.splitlines() if text is not None else None

    def saver_windows(self):
        titles = self.titles(SAVER_CLASS)
        return len(titles) if titles is not None else -1

    def wait_window(self, title, timeout=15.0):
        """The client area (x, y, width, height) of the window titled title once it exists, or None."""
        return noted(wait_for(lambda: self.client(title), timeout, 0.05), f"no window \"{title}\" within {timeout:g} s")

    def wait_gone(self, title, timeout=10.0):
        """True once no window is titled title."""
        return noted(wait_for(lambda: not self.client(title), timeout, 0.05),
                     f"\"{title}\" still there after {timeout:g} s")

    def click_control(self, title, control):
        where = self.helper("control", title, control)
        if not where:
            raise Fatal(f"no control {control} in \"{title}\"")
        x, y = where.split()
        self.xdo("mousemove", x, y)
        self.xdo("click", 1)

    def screenshot(self, window="root"):
        picture = x_pictures.screenshot(self.env, window)
        if picture is None:
            raise Fatal("import gave no screenshot")
        return Screen(*picture)

    def render(self, number):
        path = os.path.join(self.renders, f"{number}.bmp")
        if not os.path.exists(path):
            subprocess.run([self.args.renderer, "render", str(number), "-o", path], check=True,
                           stdout=subprocess.DEVNULL, timeout=60)
        return path


def noted(result, in_vain):
    """result of a wait, saying in_vain when it ran out: such a wait costs its whole
    time-out, and the check after it may not tell."""
    if not result:
        print(f"      ({in_vain})")
    return result


class Screen:
    """An RGB screenshot."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.width, self.height) + self.pixels)

    def rgb(self, x, y):
        o = (y * self.width + x) * 3
        return self.pixels[o], self.pixels[o + 1], self.pixels[o + 2]

    def row(self, x, y, n):
        o = (y * self.width + x) * 3
        return self.pixels[o:o + 3 * n]

    def region(self, rect):
        x0, y0, x1, y1 = rect
        return b"".join(self.row(x0, y, x1 - x0) for y in range(y0, y1))


def bmp_rows(path):
    """The rows of a 24-bit BMP, top row first, each as RGB bytes."""
    width, height, rgb = x_pictures.read_bmp(path)
    return [rgb[3 * width * y:3 * width * (y + 1)] for y in range(height)]


def picture_mismatch(screen, client, rows, first_row=CONTROLS_BOTTOM):
    """How many pixels of the client area's rows first_row.. differ from the picture."""
    cx, cy = client[0], client[1]
    bad = 0
    for y in range(first_row, SCENE_H):
        got = screen.row(cx, cy + y, SCENE_W)
        if got != rows[y]:
            bad += sum(1 for i in range(0, len(got), 3) if got[i:i + 3] != rows[y][i:i + 3])
    return bad


def picture_is_shown(screen, rect):
    """A scene picture in rect: many colours, and not the grey tile."""
    x0, y0, x1, y1 = rect
    colours = set()
    coloured = 0
    for y in range(y0, y1, 4):
        for x in range(x0, x1, 4):
            r, g, b = screen.rgb(x, y)
            colours.add((r, g, b))
            if not (r == g == b):
                coloured += 1
    return len(colours) >= 200 and coloured > 100


def picture_summary(screen, rect):
    x0, y0, x1, y1 = rect
    colours = {screen.rgb(x, y) for y in range(y0, y1, 4) for x in range(x0, x1, 4)}
    return f"{len(colours)} colours in the picture area"


def margin_is_tiled(screen, rect, area=None):
    """Every pixel of area (the whole screen unless given) outside rect is grey and
    repeats the 64 x 64 tile at area's top left corner."""
    x0, y0, x1, y1 = rect
    ax0, ay0, ax1, ay1 = area or (0, 0, screen.width, screen.height)
    greys = set()
    for y in range(ay0, ay1):
        tile_row = screen.row(ax0, ay0 + (y - ay0) % 64, 64)
        got = screen.row(ax0, y, ax1 - ax0)
        wanted = (tile_row * ((ax1 - ax0) // 64 + 1))[:len(got)]
        spans = [(ax0, ax1)] if not y0 <= y < y1 else [(ax0, x0), (x1, ax1)]
        for sx0, sx1 in spans:
            a, b = 3 * (sx0 - ax0), 3 * (sx1 - ax0)
            if got[a:b] != wanted[a:b]:
                i = next(i for i in range(a, b, 3) if got[i:i + 3] != wanted[i:i + 3])
                return False, f"pixel ({ax0 + i // 3},{y}) = {tuple(got[i:i + 3])}"
            r, g, bl = got[a:b:3], got[a + 1:b:3], got[a + 2:b:3]
            if r != g or g != bl:
                return False, f"a coloured pixel in row {y}"
            greys.update(r)
    return len(greys) >= 32, f"{len(greys)} grey levels"


def margin_tiled_soon(s, screen, rect, area=None):
    """margin_is_tiled, looking again for one picture interval: a screenshot may catch
    the next picture's tiles half drawn."""
    deadline = time.time() + 3.5
    while True:
        ok, detail = margin_is_tiled(screen, rect, area)
        if ok or time.time() > deadline:
            if not ok:
                screen.save(os.path.join(s.work, "untiled.ppm"))
            return ok, detail
        time.sleep(0.3)
        screen = s.screenshot()

