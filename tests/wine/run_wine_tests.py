#!/usr/bin/env python3
"""Uses Skyvale.scr under Wine in a virtual X display the way a person would.

xdotool types, clicks and presses keys; ImageMagick's import takes screenshots;
window_helper.exe (built with the saver) makes a preview parent window and tells
where windows and buttons are and what message boxes say. Pictures are checked
against the native renderer. Then the full-screen saver runs again on a desktop of
two monitors, made by a real Xorg server with its dummy video driver. Exits non-zero
and names the check when one fails.

Usage: run_wine_tests.py --scr Skyvale.scr --helper window_helper.exe --renderer skyvale --exe skyvale.exe
"""
import argparse
import concurrent.futures
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import x_pictures  # noqa: E402  (tests/x_pictures.py)
import wallpaper_checks  # noqa: E402  (tests/wine/wallpaper_checks.py)

SCREEN_W, SCREEN_H = 1024, 768
SCENE_W, SCENE_H = 640, 480
CENTRED = (192, 144, 832, 624)  # the picture centred on the screen, unscaled
CONTROLS_BOTTOM = 40  # client rows below this are the picture alone
DIALOG = "Skyvale Screensaver"
SAVER_CLASS = "WindowsScreenSaverClass"
HTML_DIALOG_CLASS = "Internet Explorer_TridentDlgFrame"  # the system's HTML dialog

ID_DRAW, ID_SAVE, ID_EDIT, ID_RANDOM, ID_ABOUT = 1004, 1005, 1006, 1009, 2

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")

# Two heads side by side: the primary 1024 x 768, a second one of 800 x 600 to its right.
PRIMARY = (0, 0, 1024, 768)
SECOND = (1024, 0, 1824, 600)
DESKTOP_W, DESKTOP_H = 1824, 768
# What window_helper says of that desktop: the virtual screen, then each monitor.
TWO_MONITORS = [f"0 0 {DESKTOP_W} {DESKTOP_H}", "0 0 1024 768 primary", "1024 0 1824 600"]
# One of the dummy driver's own modes: with a mode made by --newmode, Wine's desktop
# fails to restore the second head's settings at start-up and then drops that monitor.
SECOND_MODE = "800x600"
XORG_CONF = f"""
Section "ServerFlags"
    Option "AutoAddDevices" "off"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual {DESKTOP_W} {DESKTOP_H}
        Modes "1024x768"
    EndSubSection
EndSection
"""

failures = []
passes = 0


def check(condition, name, detail=""):
    global passes
    if condition:
        passes += 1
        print(f"ok    {name}")
    else:
        failures.append(name)
        print(f"FAIL  {name}" + (f": {detail}" if detail else ""))
    return condition


class Fatal(Exception):
    pass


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
        self.env = dict(os.environ)
        self.env["WINEPREFIX"] = os.path.join(self.work, "prefix")
        self.env["WINEDEBUG"] = "-all"
        self.env.pop("WINEDLLOVERRIDES", None)
        self.servers = []
        self.wine_envs = []
        self.two_env = self.two_boot = None
        self.started = []

    # --- environment ----------------------------------------------------------

    def start_x_server(self, command):
        """Starts an X server on the first free display from 90 on and returns its
        name. The server writes the number to a pipe once it takes connections
        (-displayfd), so a display that someone else's server answers on is never
        taken for ours."""
        for n in range(90, 160):
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            read_end, write_end = os.pipe()
            server = subprocess.Popen([*command, f":{n}", "-displayfd", str(write_end)], pass_fds=(write_end,),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            said = b""
            deadline = time.time() + 15
            while time.time() < deadline and not said.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.time()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    break
                said += chunk
            os.close(read_end)
            if said.strip() == str(n).encode():
                self.servers.append(server)
                return f":{n}"
            server.kill()
            server.wait()
        raise Fatal(f"could not start {command[0]}")

    def start_display(self):
        self.env["DISPLAY"] = self.start_x_server(["Xvfb", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
                                                   "-nolisten", "tcp"])

    def start_two_monitor_display(self):
        """Xorg with the dummy driver, then a second head lit beside the first, and a
        Wine prefix of its own booted there in the background: Wine keeps the monitors
        it found when its prefix was made."""
        conf = os.path.join(self.work, "xorg.conf")
        with open(conf, "w") as f:
            f.write(XORG_CONF)
        conf_dir = os.path.join(self.work, "xorg.conf.d")
        os.makedirs(conf_dir, exist_ok=True)
        self.two_env = dict(self.env)
        self.two_env["DISPLAY"] = self.start_x_server(["Xorg", "-config", conf, "-configdir", conf_dir, "-logfile",
                                                       os.path.join(self.work, "Xorg.log"), "-noreset", "-nolisten",
                                                       "tcp"])
        self.two_env["WINEPREFIX"] = os.path.join(self.work, "prefix-two-monitors")
        for args in (["--addmode", "DUMMY1", SECOND_MODE],
                     ["--output", "DUMMY1", "--mode", SECOND_MODE, "--right-of", "DUMMY0"]):
            subprocess.run(["xrandr", *args], env=self.two_env, stdout=subprocess.DEVNULL, check=True, timeout=30)
        # A plain query makes the server probe its outputs again; Wine asks only for the
        # current state, which until then may still lack the second head's monitor.
        subprocess.run(["xrandr"], env=self.two_env, stdout=subprocess.DEVNULL, check=True, timeout=30)
        self.two_boot = self.boot_wine_in_background(self.two_env)

    def boot_wine_in_background(self, env):
        self.wine_envs.append(env)
        boot_env = dict(env)
        # No runtime or browser-engine installers during the prefix set-up.
        boot_env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
        return subprocess.Popen(["wineboot", "-i"], env=boot_env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def finish_boot(self, env, boot):
        if boot.wait(timeout=180) != 0:
            raise Fatal(f"wineboot failed on {env['DISPLAY']}")
        # Keep the server up between the programs of the run; stopped in close().
        subprocess.run(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # There is no window manager on the X displays: Wine frames the windows itself.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                        "/d", "N", "/f"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=60)

    def move_to_two_monitors(self):
        for p in self.started:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.env = self.two_env

    def close(self):
        for p in self.started + [b for b in (self.two_boot,) if b]:
            if p.poll() is None:
                p.kill()
                p.wait()
        for env in self.wine_envs:
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)
        for server in self.servers:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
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

    def helper(self, *args):
        r = subprocess.run(["wine", self.helper_exe, *[str(a) for a in args]], env=self.env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                           timeout=30)
        return r.stdout if r.returncode == 0 else None

    def xdo(self, *args):
        subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env, check=True, timeout=30)

    def active_title(self):
        """The title of the window that has the focus, as the X server sees it."""
        r = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=self.env, capture_output=True,
                           text=True, timeout=30)
        return r.stdout.strip() if r.returncode == 0 else None

    def wait_active(self, title, timeout=10.0):
        """True once the window titled title has the focus."""
        return bool(wait_for(lambda: self.active_title() == title, timeout))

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
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.client(title)
            if found:
                return found
            time.sleep(0.2)
        return None

    def wait_gone(self, title, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.client(title):
                return True
            time.sleep(0.2)
        return False

    def click_control(self, title, control):
        where = self.helper("control", title, control)
        if not where:
            raise Fatal(f"no control {control} in \"{title}\"")
        x, y = where.split()
        self.xdo("mousemove", x, y)
        self.xdo("click", 1)

    def screenshot(self):
        picture = x_pictures.screenshot(self.env)
        if picture is None:
            raise Fatal("import gave no screenshot")
        return Screen(*picture)

    def render(self, number):
        path = os.path.join(self.renders, f"{number}.bmp")
        if not os.path.exists(path):
            subprocess.run([self.args.renderer, "render", str(number), "-o", path], check=True,
                           stdout=subprocess.DEVNULL, timeout=60)
        return path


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


def caption_number(title_line):
    prefix, suffix = "Image ", " - Skyvale Screensaver"
    if title_line and title_line.startswith(prefix) and title_line.endswith(suffix):
        try:
            return int(title_line[len(prefix):-len(suffix)])
        except ValueError:
            return None
    return None


def dialog_captions(s):
    return [t for t in (s.titles("#32770") or []) if t.endswith("Skyvale Screensaver")]


def type_into_edit(s, text):
    s.click_control(s.current_dialog_title, ID_EDIT)
    s.xdo("key", "End")
    for _ in range(6):
        s.xdo("key", "BackSpace")
    if text:
        s.xdo("type", "--delay", "30", text)


def wait_caption(s, number, timeout=20.0):
    wanted = f"Image {number} - Skyvale Screensaver"
    if s.wait_window(wanted, timeout):
        s.current_dialog_title = wanted
        return True
    return False


def compare_dialog_picture(s, number, name, timeout=5.0):
    """The dialog shows the renderer's picture number within timeout (it repaints after its
    caption changes)."""
    client = s.client(s.current_dialog_title)
    rows = bmp_rows(s.render(number))
    bad = wait_for(lambda: picture_mismatch(s.screenshot(), client, rows) if client else -1,
                   timeout, 0.1, until=lambda b: b == 0)
    check(bad == 0, name, f"{bad} pixels differ from the renderer's picture {number}")


def dialog_tests(s):
    print("== settings dialog (/c)")
    s.current_dialog_title = DIALOG
    proc = s.saver("/c")
    client = s.wait_window(DIALOG, 30)
    if not check(client is not None, "dialog opens with caption \"Skyvale Screensaver\""):
        raise Fatal("no dialog")
    check(client[2:] == (SCENE_W, SCENE_H), "dialog client area is 640 x 480", str(client))
    children = s.texts(DIALOG) or []
    for label in ("Random Image", "Save", "About", "Draw", "Image number:", "12345"):
        check(label in children, f"dialog shows \"{label}\"", str(children))

    type_into_edit(s, "4711")
    s.click_control(s.current_dialog_title, ID_DRAW)
    if check(wait_caption(s, 4711), "Draw 4711 sets the caption \"Image 4711 - Skyvale Screensaver\""):
        compare_dialog_picture(s, 4711, "Draw 4711 shows the renderer's picture 4711 pixel for pixel")

    type_into_edit(s, "32768")
    s.click_control(s.current_dialog_title, ID_DRAW)
    box = s.wait_window("Bad Image Number", 10)
    if check(box is not None, "32768 is refused with a \"Bad Image Number\" message box"):
        check("Image number must be in the range of [0,32767]." in (s.texts("Bad Image Number") or []),
              "the refusal says \"Image number must be in the range of [0,32767].\"")
        s.xdo("key", "Return")
        check(s.wait_gone("Bad Image Number"), "the refusal closes with Enter")
        check(s.client("Image 4711 - Skyvale Screensaver") is not None,
              "after the refusal the caption still names picture 4711")
        compare_dialog_picture(s, 4711, "after the refusal picture 4711 stays")
        # The focus is back in the edit box: these keys empty it without a click.
        s.xdo("key", "End")
        for _ in range(6):
            s.xdo("key", "BackSpace")
        s.click_control(s.current_dialog_title, ID_DRAW)
        if check(wait_caption(s, 0), "focus back in the edit box; empty text draws picture 0"):
            compare_dialog_picture(s, 0, "the empty box shows the renderer's picture 0")

    s.click_control(s.current_dialog_title, ID_RANDOM)
    number = None
    deadline = time.time() + 20
    while time.time() < deadline:
        captions = dialog_captions(s)
        number = caption_number(captions[0]) if len(captions) == 1 else None
        if number is not None and number != 0:
            break
        time.sleep(0.3)
    if check(number is not None and 0 <= number <= 32767 and number != 0,
             "Random Image puts the number it drew in the caption", str(number)):
        s.current_dialog_title = f"Image {number} - Skyvale Screensaver"
        compare_dialog_picture(s, number, f"Random Image shows the renderer's picture {number}")

        s.click_control(s.current_dialog_title, ID_SAVE)
        save_box = s.wait_window("Save As", 15)
        if check(save_box is not None, "Save opens the save-file dialog"):
            s.xdo("key", "Return")  # accept the suggested name
            saved = os.path.join(s.out, f"Skyvale{number}.Bmp")
            expected = open(s.render(number), "rb").read()
            deadline = time.time() + 15
            while time.time() < deadline and not (
                    os.path.exists(saved) and os.path.getsize(saved) == len(expected)):
                time.sleep(0.2)
            check(os.path.exists(saved), f"the suggested name Skyvale{number}.Bmp is used",
                  str(sorted(os.listdir(s.out))))
            check(os.path.exists(saved) and open(saved, "rb").read() == expected,
                  "the saved file is byte-identical to the renderer's BMP")
            s.wait_gone("Save As")
            if os.path.exists(saved):
                save_over_read_only(s, saved)

    # Back in the dialog (a click on the picture), Escape means About.
    client = s.wait_window(s.current_dialog_title, 10)
    s.wait_active(s.current_dialog_title)
    s.xdo("mousemove", client[0] + 320, client[1] + 300)
    s.xdo("click", 1)
    s.xdo("key", "Escape")
    # Either the system's HTML dialog shows the page, or a box names the HTML route's failure
    # and the rich-text About box follows; each route is checked for what it shows.
    failures = ("Could not show HTML dialog", "Error loading MSHTML.DLL", "Error loading URLMON.DLL",
                "CreateURLMoniker() failed")

    def route():
        if s.titles(HTML_DIALOG_CLASS):
            return "html"
        listed = s.titles("#32770") or []
        return next((t for t in failures if t in listed), None)
    taken = wait_for(route, 20)
    if not check(taken is not None, "Escape opens About by one of its two routes"):
        pass
    elif taken == "html":
        about = s.wait_window("About Skyvale", 15)
        if check(about is not None, "the HTML route shows the page \"About Skyvale\""):
            check_about_text(s, about)
            s.xdo("key", "alt+F4")
            check(s.wait_gone("About Skyvale"), "the About page closes")
    else:
        print(f"      (the HTML route fails here with \"{taken}\")")
        check("Dialog box without web link will be shown." in (s.texts(taken) or []),
              "the failure says \"Dialog box without web link will be shown.\"")
        s.xdo("key", "Return")
        about = s.wait_window("About Skyvale", 15)
        if check(about is not None, "then the rich-text About box opens"):
            check_about_text(s, about)
            s.xdo("key", "alt+F4")
            check(s.wait_gone("About Skyvale"), "the About box closes")
    check(s.client(s.current_dialog_title) is not None, "Escape did not close the settings dialog")

    s.wait_active(s.current_dialog_title)
    where = s.helper("control", s.current_dialog_title, ID_ABOUT).split()
    s.xdo("mousemove", *where)
    s.xdo("keydown", "ctrl")
    s.xdo("click", 1)
    s.xdo("keyup", "ctrl")
    about = s.wait_window("About Skyvale", 15)
    check(about is not None and s.client("Could not show HTML dialog") is None,
          "About with Ctrl held opens the rich-text box directly")
    if about:
        s.xdo("key", "alt+F4")
        check(s.wait_gone("About Skyvale"), "the About box closes again")

    s.wait_active(s.current_dialog_title)
    s.xdo("key", "alt+F4")
    try:
        code = proc.wait(timeout=15)
        check(code == 0, "closing the dialog ends the program with 0", str(code))
    except subprocess.TimeoutExpired:
        check(False, "closing the dialog ends the program")


def wait_for(condition, timeout, step=0.2, until=bool):
    """The first value of condition() that until() accepts (by default a true one) within
    timeout seconds, else the last one."""
    deadline = time.time() + timeout
    value = condition()
    while not until(value) and time.time() < deadline:
        time.sleep(step)
        value = condition()
    return value


def check_about_text(s, about, timeout=5.0):
    """Within timeout the About window shows light text on black."""
    x0, y0, w, h = about

    def counts():
        screen = s.screenshot()
        black = light = 0
        for y in range(y0 + 2, y0 + h - 2, 2):
            for x in range(x0 + 2, x0 + w - 20, 2):
                r, g, b = screen.rgb(x, y)
                if r + g + b < 30:
                    black += 1
                elif r > 200 and g > 200 and b > 200:
                    light += 1
        return black, light

    def readable(c):
        black, light = c
        total = black + light
        return total > 0 and black > 0.6 * total and light > 0.01 * total
    black, light = wait_for(counts, timeout, 0.2, until=readable)
    check(readable((black, light)), "the About text is light on a black background", f"black {black} light {light}")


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


def start_full_screen(s, name):
    """Starts /s: the process, and the first screenshot with a picture centred on it (None
    when none shows within 20 seconds, a failed check named name)."""
    proc = s.saver("/s")

    def shown():
        screen = s.screenshot()
        return screen if picture_is_shown(screen, CENTRED) else None
    screen = wait_for(shown, 20, 0.3)
    check(screen is not None, name)
    return proc, screen


def ends_on(s, proc, action, name, rect=CENTRED):
    """After action, the picture leaves the screen within a second and the program ends.

    The window hides at once; the program ends once the render thread has stopped, within
    the layer it paints."""
    # Mouse moves count only once the quiet time after start (0.5 s) is well past.
    time.sleep(max(0.0, proc.started_at + 1.2 - time.time()))
    action()
    t0 = time.time()
    gone = False
    while time.time() - t0 < 1.0:
        # No scene picture left there (a row compared with the one shown can be black in both).
        if not picture_is_shown(s.screenshot(), rect):
            gone = True
            break
        time.sleep(0.05)
    check(gone, f"{name}: the saver leaves the screen within a second")
    print(f"      (the picture was gone {time.time() - t0:.2f} s after the input)")
    try:
        code = proc.wait(timeout=6)
        check(code == 0, f"{name}: the program ends with 0", str(code))
        print(f"      (the program ended {time.time() - t0:.1f} s after the input)")
    except subprocess.TimeoutExpired:
        check(False, f"{name}: the program ends")


def saver_tests(s):
    print("== full-screen saver (/s)")
    proc, shown = start_full_screen(s, "/s shows a picture within 20 seconds")
    if shown is None:
        return
    # The virtual display offers one mode only, so the request for 640 x 480 is refused
    # and the saver runs on the larger screen, with a margin.
    check(s.client("Screen Saver") == (0, 0, SCREEN_W, SCREEN_H),
          "the saver window covers the whole 1024 x 768 screen", str(s.client("Screen Saver")))
    ok, detail = margin_tiled_soon(s, shown, CENTRED)
    check(ok, "the picture is centred at (192,144)-(832,624) with grey 64 x 64 tiles around it",
          detail)
    check(s.saver_windows() == 1, "one saver window")
    second = s.saver("/s")
    try:
        code = second.wait(timeout=15)
        check(code == 0, "a second /s exits at once", str(code))
    except subprocess.TimeoutExpired:
        check(False, "a second /s exits at once")
    check(s.saver_windows() == 1, "a second /s starts no second saver")
    centre = CENTRED
    later = shown
    deadline = time.time() + 8
    while time.time() < deadline:
        time.sleep(0.5)
        later = s.screenshot()
        if later.region(centre) != shown.region(centre) and picture_is_shown(later, centre):
            break
    check(later.region(centre) != shown.region(centre) and
          picture_is_shown(later, centre), "a new picture follows within a few seconds",
          picture_summary(later, centre))
    check(proc.poll() is None, "the saver is still running before any input")
    ends_on(s, proc, lambda: s.xdo("key", "space"), "a key press")

    proc, shown = start_full_screen(s, "/s shows a picture again")
    if shown is not None:
        def move():
            for x, y in ((300, 300), (320, 330), (360, 380)):
                s.xdo("mousemove", x, y)
                time.sleep(0.05)
        ends_on(s, proc, move, "a mouse move")


def preview_tests(s):
    print("== preview (/p HWND)")
    parent = subprocess.Popen(["wine", s.helper_exe, "parent", "320", "240", "8"], env=s.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    s.started.append(parent)
    handle = parent.stdout.readline().strip()
    if not check(handle.isdigit(), "the test's parent window reports its handle", handle):
        return
    area = s.wait_window("Preview Parent", 10)
    proc = s.saver("/p", handle)
    child = None
    deadline = time.time() + 15
    while time.time() < deadline and child is None:
        for line in (s.helper("children", "Preview Parent") or "").splitlines():
            if line.startswith(SAVER_CLASS + " "):
                child = line.split(" ", 3)
        time.sleep(0.2)
    check(child is not None and child[1:] == ["320", "240", "Preview"],
          "/p makes the child window \"Preview\" filling the parent's 320 x 240 client area",
          str(child))
    check(s.saver_windows() == 0, "the preview is a child window, not a full-screen saver")
    if area:
        x0, y0, w, h = area
        if wait_for(lambda: picture_is_shown(s.screenshot(), (x0, y0, x0 + w, y0 + h)), 3):
            print("      (the picture shows in the parent window)")
        else:
            # Wine 8 gives a child window of another process no surface of its own, so
            # what it draws does not reach the screen; on Windows it does.
            print("      (note: this Wine does not show another process's child window)")
        # Input over the preview belongs to the control panel, not to the saver.
        s.xdo("mousemove", x0 + 20, y0 + 20)
        s.xdo("mousemove", x0 + 200, y0 + 150)
        s.xdo("click", 1)
        try:
            proc.wait(timeout=0.8)  # the preview would end at once if they did
            ended = True
        except subprocess.TimeoutExpired:
            ended = False
        check(not ended, "mouse moves and clicks do not end the preview")
    try:
        parent.wait(timeout=15)
        code = proc.wait(timeout=8)
        check(code == 0, "the preview ends with its parent window", str(code))
    except subprocess.TimeoutExpired:
        check(False, "the preview ends with its parent window")


def save_over_read_only(s, saved):
    """Save again over the file, now read-only, and say yes to replacing it: "Save failed.",
    and the file stays as it was, read-only."""
    os.chmod(saved, 0o444)
    before = open(saved, "rb").read()
    s.click_control(s.current_dialog_title, ID_SAVE)
    if not check(s.wait_window("Save As", 15) is not None, "Save opens the save-file dialog again"):
        return
    s.xdo("key", "Return")  # the same name
    time.sleep(1.0)
    s.xdo("key", "Return")  # yes, replace it
    failed = s.wait_window("Error", 15)
    check(failed is not None, "saving over a read-only file says \"Save failed.\"")
    if failed:
        s.xdo("key", "Return")
        s.wait_gone("Error")
    s.wait_gone("Save As")
    check(open(saved, "rb").read() == before and (os.stat(saved).st_mode & 0o222) == 0,
          "and the read-only file is kept as it was, read-only")
    os.chmod(saved, 0o644)


def renderer_tests(s):
    """skyvale.exe, the renderer cross-built for Windows, paints what the native one does."""
    r = s.windows_renderer("render", 12345, "-o", "win12345.bmp")
    check(r.returncode == 0, "skyvale.exe render 12345 exits 0", r.stderr.strip())
    made = os.path.join(s.out, "win12345.bmp")
    same = os.path.exists(made) and open(made, "rb").read() == open(s.render(12345), "rb").read()
    check(same, "skyvale.exe render 12345 writes the native renderer's file byte for byte")
    r = s.windows_renderer("hash", "100-131", "--jobs", 3)
    native = subprocess.run([s.args.renderer, "hash", "100-131"], stdout=subprocess.PIPE, text=True,
                            stderr=subprocess.DEVNULL, check=True, timeout=60).stdout
    check(r.returncode == 0 and r.stdout.replace("\r\n", "\n") == native,
          "skyvale.exe hash 100-131 on three threads prints the native digests")
    # Names outside any code page, through the wide command line and file APIs.
    utf8 = dict(s.env, LANG="C.UTF-8")
    os.makedirs(os.path.join(s.out, "日本"), exist_ok=True)
    wide = lambda *args: subprocess.run(["wine", s.exe, *args], env=utf8, cwd=s.out, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, timeout=120)
    r = wide("render", "12345", "-o", "日本\\x.bmp")
    made = os.path.join(s.out, "日本", "x.bmp")
    check(r.returncode == 0 and os.path.exists(made) and open(made, "rb").read() == open(s.render(12345), "rb").read(),
          "skyvale.exe render 12345 -o 日本\\x.bmp writes there", r.stderr.strip())
    r = wide("render", "1-2", "-d", "Ελλάδα2")
    check(r.returncode == 0 and sorted(os.listdir(os.path.join(s.out, "Ελλάδα2"))) == ["Skyvale1.bmp", "Skyvale2.bmp"],
          "skyvale.exe render 1-2 -d Ελλάδα2 makes the folder and its files", r.stderr.strip())
    # A read-only file is never replaced.
    read_only = os.path.join(s.out, "ro.bmp")
    with open(read_only, "w") as f:
        f.write("kept")
    os.chmod(read_only, 0o444)
    r = s.windows_renderer("render", 7, "-o", "ro.bmp")
    check(r.returncode == 1 and "cannot write 'ro.bmp': Permission denied" in r.stderr and
          open(read_only).read() == "kept" and (os.stat(read_only).st_mode & 0o222) == 0,
          "skyvale.exe keeps a read-only file: exit 1, Permission denied", r.stderr.strip())
    os.chmod(read_only, 0o644)


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


class Catalogue:
    """Names the picture on screen: the digest of its pixels, as the image holds them
    (rows of blue, green, red), looked up in tests/golden/catalogue.txt."""

    def __init__(self):
        self.numbers = {}
        self.seen = {}
        with open(os.path.join(GOLDEN, "catalogue.txt")) as f:
            for line in f:
                number, digest = line.split()
                self.numbers[int(digest, 16)] = int(number)

    def number_in(self, screen, rect):
        rgb = screen.region(rect)
        if rgb not in self.seen:
            bgr = bytearray(rgb)
            bgr[0::3], bgr[2::3] = rgb[2::3], rgb[0::3]
            self.seen[rgb] = self.numbers.get(fnv1a64(bgr))
        return self.seen[rgb]


def scene_rect_on(monitor):
    """The picture's place on a monitor larger than it: centred, unscaled."""
    x0, y0, x1, y1 = monitor
    left, top = x0 + (x1 - x0 - SCENE_W) // 2, y0 + (y1 - y0 - SCENE_H) // 2
    return left, top, left + SCENE_W, top + SCENE_H


def monitor_numbers(s, catalogue, rects, timeout, unlike=None):
    """The pictures' numbers on the monitors once each shows a picture of the
    catalogue and two screenshots in a row agree; with unlike, a state in which every
    monitor shows another picture than there. (numbers, screenshot) or (None, last)."""
    deadline = time.time() + timeout
    last = None
    screen = None
    while time.time() < deadline:
        screen = s.screenshot()
        numbers = tuple(catalogue.number_in(screen, r) for r in rects)
        known = None not in numbers
        if known and numbers == last and (unlike is None or all(a != b for a, b in zip(numbers, unlike))):
            return numbers, screen
        last = numbers if known else None
        time.sleep(0.1)
    return None, screen


def two_monitor_tests(s):
    print("== full-screen saver on two monitors (Xorg with the dummy driver)")
    s.move_to_two_monitors()
    seen = (s.helper("monitors") or "").splitlines()
    if not check(seen == TWO_MONITORS, "Wine sees the desktop 1824 x 768: 1024 x 768 primary, 800 x 600 to its right",
                 f"{seen}; X says " + subprocess.run(["xrandr", "--listmonitors"], env=s.env, stdout=subprocess.PIPE,
                                                     text=True).stdout.replace("\n", " ")):
        return
    catalogue = Catalogue()
    rects = [scene_rect_on(PRIMARY), scene_rect_on(SECOND)]
    proc = s.saver("/s")
    numbers, shown = monitor_numbers(s, catalogue, rects, 25)
    if not check(numbers is not None, "/s shows a catalogue picture at the centre of each monitor",
                 "; ".join(picture_summary(shown, r) for r in rects) if shown else ""):
        return
    check(s.client("Screen Saver") == (0, 0, DESKTOP_W, DESKTOP_H),
          "the saver window covers the whole 1824 x 768 desktop", str(s.client("Screen Saver")))
    check(numbers[0] != numbers[1], f"each monitor shows a picture of its own: {numbers[0]} and {numbers[1]}")
    for monitor, rect, number, name in zip((PRIMARY, SECOND), rects, numbers, ("primary", "second")):
        bad = picture_mismatch(shown, rect, bmp_rows(s.render(number)), first_row=0)
        check(bad == 0, f"the {name} monitor shows the renderer's picture {number} at {rect[:2]}",
              f"{bad} pixels differ")
        ok, detail = margin_tiled_soon(s, shown, rect, monitor)
        check(ok, f"grey 64 x 64 tiles from the {name} monitor's corner fill its margin", detail)
    uncovered = {shown.row(SECOND[0], y, SECOND[2] - SECOND[0]) for y in range(SECOND[3], DESKTOP_H, 8)}
    check(uncovered == {bytes(3 * (SECOND[2] - SECOND[0]))}, "the desktop below the smaller monitor stays black")

    after, later = monitor_numbers(s, catalogue, rects, 8, unlike=numbers)
    check(after is not None and after[0] != after[1],
          "at the next mark both monitors get a new picture, again two different ones", f"{numbers} -> {after}")
    check(proc.poll() is None, "the saver is still running before any input")
    changed, second = display_change_tests(s, catalogue, rects, after or numbers)
    later, rects[1] = (changed, second) if changed else (later, rects[1])

    def move_on_second():
        for x, y in ((1300, 300), (1330, 330), (1400, 400)):
            s.xdo("mousemove", x, y)
            time.sleep(0.05)
    if later is not None:
        ends_on(s, proc, move_on_second, "a mouse move over the second monitor", rects[1])


def display_change_tests(s, catalogue, rects, numbers):
    """The second head goes, then comes back at 640 x 480, while the saver runs. Wine 8
    tells its programs nothing of it, so window_helper sends WM_DISPLAYCHANGE as
    Windows would. Returns a screenshot with both monitors showing pictures and where
    the second one's picture is then, or (None, None)."""
    def set_second(wanted, *output):
        subprocess.run(["xrandr", "--output", "DUMMY1", *output], env=s.env, check=True, timeout=30)
        subprocess.run(["xrandr"], env=s.env, stdout=subprocess.DEVNULL, check=True, timeout=30)
        deadline = time.time() + 10
        while (s.helper("monitors") or "").splitlines() != wanted and time.time() < deadline:
            time.sleep(0.2)
        s.helper("displaychange", "Screen Saver")

    def client_becomes(area):
        deadline = time.time() + 10
        while s.client("Screen Saver") != area and time.time() < deadline:
            time.sleep(0.2)
        return s.client("Screen Saver")

    set_second(["0 0 1024 768", "0 0 1024 768 primary"], "--off")
    got = client_becomes((0, 0, 1024, 768))
    check(got == (0, 0, 1024, 768), "the second monitor gone, the window covers the primary alone", str(got))
    shown, _ = monitor_numbers(s, catalogue, rects[:1], 8, unlike=numbers[:1])
    check(shown is not None, "and the primary goes on getting new pictures")

    # Back as large as the scene: its picture must now fill it, where it was centred.
    second = (1024, 0, 1024 + SCENE_W, SCENE_H)
    set_second([f"0 0 {second[2]} 768", "0 0 1024 768 primary", " ".join(map(str, second))],
               "--mode", f"{SCENE_W}x{SCENE_H}", "--right-of", "DUMMY0")
    got = client_becomes((0, 0, second[2], 768))
    check(got == (0, 0, second[2], 768), "the second monitor back at 640 x 480, the window covers both again", str(got))
    again, screen = monitor_numbers(s, catalogue, [rects[0], second], 8, unlike=(shown or numbers[:1]) + (-1,))
    if not check(again is not None and again[0] != again[1],
                 "and each monitor shows a picture of its own again, the second one filling it", str(again)):
        return None, None
    bad = picture_mismatch(screen, second, bmp_rows(s.render(again[1])), first_row=0)
    check(bad == 0, f"the second monitor shows the renderer's picture {again[1]} at (1024, 0)", f"{bad} pixels differ")
    return screen, second


def manifest_tests(s):
    """skyvale.exe paints every picture of the golden manifest, at its size, as recorded."""
    entries = []
    with open(os.path.join(GOLDEN, "manifest.txt")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                entries.append(line.split())

    # One run per size, hashing that size's list: a Wine process takes longer to start
    # than a picture takes to paint.
    sizes = {}
    for entry in entries:
        sizes.setdefault(entry[2] if len(entry) > 2 else "640x480", []).append(entry)

    def digests(size):
        numbers = ",".join(e[0] for e in sizes[size])
        r = s.windows_renderer("hash", numbers, "--size", size)
        # skyvale.exe always writes to stderr once it runs (progress, or why it failed);
        # nothing at all there is a Wine start-up that failed under load: try it again.
        if r.returncode != 0 and not r.stderr.strip():
            r = s.windows_renderer("hash", numbers, "--size", size)
        if r.returncode != 0:
            return [f"exit {r.returncode}: {r.stderr.strip()[-300:]}"] * len(sizes[size])
        return r.stdout.splitlines()

    t0 = time.time()
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        got = dict(zip(sizes, pool.map(digests, sizes)))
    wrong = []
    for size, listed in sizes.items():
        lines = got[size] + [""] * max(0, len(listed) - len(got[size]))
        wrong += [f"{' '.join(e)}: {g}" for e, g in zip(listed, lines) if g.strip() != " ".join(e[:2])]
        if len(got[size]) > len(listed):
            wrong.append(f"{size}: {len(got[size]) - len(listed)} lines more than asked for")
    check(not wrong, f"skyvale.exe hashes the {len(entries)} pictures of the golden manifest as recorded "
          f"({time.time() - t0:.0f} s)", "; ".join(wrong[:5]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scr", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--exe", required=True, help="skyvale.exe, the renderer built for Windows")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--name", default="wine", help="what the closing line calls this run")
    args = parser.parse_args()
    s = Session(args)
    started = time.time()
    try:
        s.start_display()
        boot = s.boot_wine_in_background(s.env)
        try:
            s.start_two_monitor_display()
        except (Fatal, subprocess.CalledProcessError) as e:
            # The tests on one monitor can still run.
            check(False, "Xorg with the dummy driver shows two monitors", str(e))
        s.finish_boot(s.env, boot)
        if s.two_boot:
            s.finish_boot(s.two_env, s.two_boot)
        renderer_tests(s)
        manifest_tests(s)
        dialog_tests(s)
        saver_tests(s)
        preview_tests(s)
        # Before the two-monitor saver tests, which leave the second head at another mode.
        wallpaper_checks.wallpaper_tests(s, check, s.wine_envs[0], s.two_env if s.two_boot else None,
                                         [(x0, y0, x1 - x0, y1 - y0) for x0, y0, x1, y1 in (PRIMARY, SECOND)])
        if s.two_boot:
            two_monitor_tests(s)
    except Fatal as e:
        failures.append(str(e))
        print(f"FAIL  {e}")
    finally:
        s.close()
    print(f"{args.name}: {passes} passed, {len(failures)} failed ({time.time() - started:.0f} s)")
    if failures:
        print("failed checks:\n  " + "\n  ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
