#!/usr/bin/env python3
"""skyvale wallpaper on real desktops: the root window of a real Xorg server with its
dummy driver and two heads of different sizes, GNOME's background settings in the
real dconf store on a private D-Bus session bus (the monitors from the same Xorg
server, as in a GNOME session), and a headless sway with two outputs of different
sizes, run as a temporary user of its own (tests/wayland/sway_session.py). Every picture on the screen or in a file is
compared with `skyvale render N --size WxH` of the same build. Exits non-zero and
names the check when one fails.

Usage: wallpaper_tests.py --build build [--keep]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "wine"))
import x_pictures  # noqa: E402  (tests/x_pictures.py)
from x_pictures import png_text, read_png  # noqa: E402
import x_servers  # noqa: E402  (tests/x_servers.py)
from check_report import check, report  # noqa: E402  (tests/check_report.py)
from waiting import wait_for  # noqa: E402  (tests/waiting.py)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "wayland"))
from sway_session import SwaySession  # noqa: E402  (tests/wayland/sway_session.py)
from lock_tests import sway_lock_tests  # noqa: E402  (tests/wallpaper/lock_tests.py)
from kde_tests import kde_tests  # noqa: E402  (tests/wallpaper/kde_tests.py)


WALLPAPER_FILE = re.compile(r"skyvale-[1-9]\d*-(\d+|desktop)-\d+x\d+(-\d+)?\.png")
MONITOR_LINE = re.compile(r"^monitor (\S+) (\d+)x(\d+)\+(\d+)\+(\d+): picture (\d+) at (\d+)x(\d+)")


class Run:
    """One run of skyvale wallpaper: its exit status, output and the monitors it named."""

    def __init__(self, result):
        self.status = result.returncode
        self.out = result.stdout
        self.err = result.stderr
        self.monitors = []  # (name, x, y, w, h, picture)
        self.files = []
        for line in self.out.splitlines():
            m = MONITOR_LINE.match(line)
            if m:
                name, w, h, x, y, n = m.group(1), *map(int, m.groups()[1:6])
                self.monitors.append((name, x, y, w, h, n))
            elif line.startswith("file "):
                self.files.append(line[5:])

    def __str__(self):
        return f"exit {self.status}; out: {self.out.strip()[-400:]}; err: {self.err.strip()[-400:]}"


class Session:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="wallpaper-tests-")
        self.skyvale = os.path.abspath(os.path.join(args.build, "skyvale"))
        self.bare_compositor = os.path.abspath(os.path.join(args.build, "tests", "wayland_bare_compositor"))
        self.data = os.path.join(self.work, "data")
        self.folder = os.path.join(self.data, "skyvale", "wallpapers")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS")}
        self.env["XDG_DATA_HOME"] = self.data
        self.servers = x_servers.Servers(self.work)
        self.renders = {}
        self.bus = None

    def close(self):
        if self.bus and self.bus.poll() is None:
            self.bus.terminate()
            self.bus.wait()
        self.servers.close()
        if self.args.keep:
            print(f"kept {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def wallpaper(self, *args, env=None):
        r = subprocess.run([self.skyvale, "wallpaper", *map(str, args)], env=env or self.env, capture_output=True,
                           text=True, timeout=120)
        return Run(r)

    def render(self, number, width, height):
        """(width, height, RGB) of `skyvale render` at that size."""
        key = (number, width, height)
        if key not in self.renders:
            path = os.path.join(self.work, f"render-{number}-{width}x{height}.bmp")
            subprocess.run([self.skyvale, "render", str(number), "--size", f"{width}x{height}", "-o", path],
                           check=True, capture_output=True, timeout=120)
            self.renders[key] = x_pictures.read_bmp(path)
        return self.renders[key]

    def folder_names(self):
        return sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else []


def monitors_show_their_pictures(s, screen, run, origin=(0, 0)):
    """The monitors whose part of screen (which shows the desktop from origin) is not
    their picture at their size."""
    wrong = []
    for name, x, y, w, h, n in run.monitors:
        want = s.render(n, w, h)[2]
        if x_pictures.crop(screen, x - origin[0], y - origin[1], w, h)[2] != want:
            wrong.append(f"{name} is not picture {n} at {w}x{h}")
    return wrong


def root_pixmap(env):
    r = subprocess.run(["xprop", "-root", "_XROOTPMAP_ID", "ESETROOT_PMAP_ID"], env=env, capture_output=True,
                       text=True, timeout=30)
    return re.findall(r"id # (0x[0-9a-f]+)", r.stdout)


def resources(env):
    """(clients, pixmaps, pixmap bytes) over all the X server's clients, from xrestop."""
    r = subprocess.run(["xrestop", "-b", "-m", "1"], env=env, capture_output=True, text=True, timeout=30)
    clients = len(re.findall(r"^\s*res_base\s*:", r.stdout, re.M))
    pixmaps = sum(int(v) for v in re.findall(r"^\s*pixmaps\s*:\s*(\d+)", r.stdout, re.M))
    pixmap_bytes = sum(int(v) for v in re.findall(r"^\s*pixmap bytes\s*:\s*(\d+)", r.stdout, re.M))
    return clients, pixmaps, pixmap_bytes


def x11_tests(s):
    env = dict(s.env, DISPLAY=s.display)
    os.makedirs(s.folder, exist_ok=True)
    foreign = ["holiday.png", "skyvale-notes.txt", "skyvale-1-2-3x4.jpg", "skyvale-01-5-1024x768.png"]
    for name in foreign:
        with open(os.path.join(s.folder, name), "w") as f:
            f.write("not skyvale's\n")

    run = s.wallpaper(7, "--desktop", "x11", env=env)
    check(run.status == 0 and [m[:5] for m in run.monitors] == [("DUMMY0", 0, 0, 1024, 768),
                                                                 ("DUMMY1", 1024, 0, 800, 600)],
          "x11: both heads are found at their places and sizes", str(run))
    check([m[5] for m in run.monitors] == [7, 8], "x11: picture N on the first monitor, N+1 on the second", str(run))
    screen = x_pictures.screenshot(env)
    wrong = monitors_show_their_pictures(s, screen, run) if screen else ["no screenshot"]
    check(not wrong, "x11: after the program has ended each monitor shows its picture at its size", "; ".join(wrong))
    if screen:
        # For the README (scripts/docs-pictures copies it into docs/).
        shots = os.path.join(os.path.abspath(s.args.build), "wallpaper-screenshots")
        os.makedirs(shots, exist_ok=True)
        save_png(screen, os.path.join(shots, "two-monitors.png"))
    first_pixmap = root_pixmap(env)
    check(len(first_pixmap) == 2 and first_pixmap[0] == first_pixmap[1],
          "x11: _XROOTPMAP_ID and ESETROOT_PMAP_ID name the one pixmap", str(first_pixmap))
    names = s.folder_names()
    check(sorted(set(names) - set(foreign)) == sorted(os.path.basename(f) for f in run.files) and len(run.files) == 2,
          "x11: the two pictures are saved in the wallpaper folder", f"{names} {run.files}")
    saved = [read_png(f) for f in run.files]
    check(saved == [s.render(7, 1024, 768), s.render(8, 800, 600)], "x11: the saved files are the pictures")
    text = png_text(run.files[0]) if run.files else {}
    check(text.get("Title") == "Skyvale 7" and text.get("Skyvale", "").startswith("image=7 size=1024x768"),
          "x11: the files carry the picture's title and recipe", str(text))

    # Each run frees the pixmap of the one before: the server holds no more afterwards.
    before = resources(env)
    for i in range(20):
        again = s.wallpaper(100 + i, "--desktop", "x11", env=env)
        if again.status != 0:
            break
    after = resources(env)
    check(again.status == 0 and before[0] > 0 and after == before,
          "x11: 20 more runs leave the server's clients, pixmaps and pixmap bytes as they were",
          f"before {before}, after {after}; {again}")
    screen = x_pictures.screenshot(env)
    wrong = monitors_show_their_pictures(s, screen, again) if screen else ["no screenshot"]
    check(not wrong, "x11: the last of them is on show", "; ".join(wrong))
    names = s.folder_names()
    check(sorted(set(names) - set(foreign)) == sorted(os.path.basename(f) for f in again.files)
          and set(foreign) <= set(names),
          "x11: earlier wallpaper files are removed, and no other file", str(names))

    span = s.wallpaper(3, "--span", "--desktop", "x11", env=env)
    screen = x_pictures.screenshot(env)
    whole = s.render(3, 1824, 768)
    check(span.status == 0 and screen is not None and screen[2] == whole[2],
          "x11: --span shows one picture of the whole 1824 x 768 desktop", str(span))

    # A screen the root pixmap cannot be painted on (8-bit pseudo-colour): said, exit 1, and
    # the wallpaper folder as it was.
    names = s.folder_names()
    grey = dict(env, DISPLAY=s.servers.start(["Xvfb", "-screen", "0", "1024x768x8", "-nolisten", "tcp"]))
    refused = s.wallpaper(9, "--desktop", "x11", env=grey)
    check(refused.status == 1 and "true-colour" in refused.err and s.folder_names() == names,
          "x11: a screen that is not true-colour is refused, exit 1, the earlier files kept", str(refused))
    # A 30-bit screen: every channel as bright as on a 24-bit one, 8 bits scaled to 10.
    deep = dict(env, DISPLAY=s.servers.start(["Xvfb", "-screen", "0", "1024x768x30", "-ac", "-nolisten", "tcp"]))
    run = s.wallpaper(9, "--desktop", "x11", env=deep)
    width, height, red, green, blue, pixels = x_pictures.root_pixels(deep, 1024, 768)
    _, _, rgb = s.render(9, 1024, 768)
    ten = [(v * 1023 + 127) // 255 for v in range(256)]
    want = [(ten[rgb[k]] << 20) | (ten[rgb[k + 1]] << 10) | ten[rgb[k + 2]] for k in range(0, len(rgb), 3)]
    brightest = max(max(p >> 20 & 1023, p >> 10 & 1023, p & 1023) for p in pixels)
    check(run.status == 0 and (red, green, blue) == (0x3FF00000, 0xFFC00, 0x3FF) and pixels == want,
          "x11: on a 30-bit screen the root window holds the picture with each channel scaled to 10 bits",
          f"{run}; masks {red:#x} {green:#x} {blue:#x}; brightest channel {brightest} of 1023, "
          f"{sum(a != b for a, b in zip(pixels, want))} pixels differ")
    shown, names = root_pixmap(env), s.folder_names()
    dry = s.wallpaper(9, "--dry-run", "--desktop", "x11", env=env)
    check(dry.status == 0 and [m[5] for m in dry.monitors] == [9, 10] and len(dry.files) == 2
          and "set X11 root window background 1824x768" in dry.out,
          "x11: --dry-run names the monitors, numbers, files and setting", str(dry))
    check(root_pixmap(env) == shown and s.folder_names() == names, "x11: --dry-run changes nothing")


def start_bus(s):
    """A private session bus (what dbus-run-session starts), on which D-Bus starts
    Debian's dconf-service when gsettings first writes; the dconf store in the test's
    folder."""
    runtime = os.path.join(s.work, "runtime")
    os.makedirs(runtime, mode=0o700)
    # The service the bus starts inherits these: the store is the test's, not the user's.
    store = {"GSETTINGS_BACKEND": "dconf", "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(s.work, "config"),
             "HOME": s.work}
    s.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, env=dict(s.env, **store))
    address = s.bus.stdout.readline().strip()
    if not address:
        raise x_servers.Fatal("dbus-daemon gave no address")
    return dict(store, DBUS_SESSION_BUS_ADDRESS=address)


def gsettings(env, *args):
    r = subprocess.run(["gsettings", *args], env=env, capture_output=True, text=True, timeout=30)
    return r.stdout.strip() if r.returncode == 0 else f"(gsettings failed: {r.stderr.strip()})"


def background(env):
    return [gsettings(env, "get", "org.gnome.desktop.background", k)
            for k in ("picture-uri", "picture-uri-dark", "picture-options")]


def gnome_tests(s):
    env = dict(s.env, DISPLAY=s.display, **start_bus(s))
    before = background(env)
    check(before[2] == "'zoom'" and "(gsettings failed" not in before[0],
          "gnome: the real schema and dconf store answer", str(before))
    # Found from the session, as a GNOME session says it is one.
    run = s.wallpaper(40, env=dict(env, XDG_CURRENT_DESKTOP="ubuntu:GNOME"))
    desktop_file = os.path.join(s.folder, run.files[0]) if run.files else ""
    uri = "'file://" + (run.files[0] if run.files else "?") + "'"
    check(run.status == 0 and len(run.files) == 1 and background(env) == [uri, uri, "'spanned'"],
          "gnome: picture-uri and picture-uri-dark hold the file's URI, spanned over two monitors", f"{run} "
          f"{background(env)}")
    check(len(run.files) == 1 and run.files[0].endswith("-desktop-1824x768.png"),
          "gnome: one file of the whole 1824 x 768 desktop", str(run.files))
    if run.status == 0:
        picture = read_png(run.files[0])
        wrong = monitors_show_their_pictures(s, picture, run)
        check(not wrong and [m[5] for m in run.monitors] == [40, 41],
              "gnome: in the file each monitor's region is its picture at its size", "; ".join(wrong))
    shown = run.files[0] if run.files else ""
    names = s.folder_names()
    dry = s.wallpaper(45, "--dry-run", "--desktop", "gnome", env=env)
    check(dry.status == 0 and "set org.gnome.desktop.background picture-options 'spanned'" in dry.out
          and background(env) == [uri, uri, "'spanned'"] and s.folder_names() == names,
          "gnome: --dry-run says the settings it would make and changes nothing", str(dry))

    # A failed setting keeps the wallpaper on show and its file.
    no_tool = s.wallpaper(50, "--desktop", "gnome", env=dict(env, PATH="/nonexistent"))
    check(no_tool.status == 1 and "gsettings" in no_tool.err and "not found" in no_tool.err,
          "gnome: without gsettings it says so and exits 1", str(no_tool))
    schemas = os.path.join(s.work, "no-schemas")
    os.makedirs(schemas, exist_ok=True)
    no_schema = s.wallpaper(51, "--desktop", "gnome", env=dict(env, GSETTINGS_SCHEMA_DIR=schemas,
                                                                   XDG_DATA_DIRS=schemas))
    check(no_schema.status == 1 and "org.gnome.desktop.background" in no_schema.err,
          "gnome: a setting that fails says which and exits 1", str(no_schema))
    check(background(env) == [uri, uri, "'spanned'"] and os.path.exists(shown)
          and s.folder_names() == sorted(set(s.folder_names()) - {os.path.basename(f) for f in no_schema.files}),
          "gnome: after the failures the earlier wallpaper is still set and its file there, the new files gone",
          f"{background(env)} {s.folder_names()}")

    span = s.wallpaper(60, "--span", "--desktop", "gnome", env=env)
    uri = "'file://" + (span.files[0] if span.files else "?") + "'"
    check(span.status == 0 and background(env) == [uri, uri, "'spanned'"] and len(span.files) == 1
          and read_png(span.files[0]) == s.render(60, 1824, 768),
          "gnome: --span sets spanned and one picture of the bounding box", f"{span} {background(env)}")
    check(not os.path.exists(shown), "gnome: the earlier desktop file is removed once the new one is set")

    # One monitor: the picture at its size, zoomed.
    subprocess.run(["xrandr", "--output", "DUMMY1", "--off"], env=env, check=True, timeout=30,
                   stdout=subprocess.DEVNULL)
    one = s.wallpaper(70, "--desktop", "gnome", env=env)
    uri = "'file://" + (one.files[0] if one.files else "?") + "'"
    check(one.status == 0 and background(env) == [uri, uri, "'zoom'"] and len(one.files) == 1
          and read_png(one.files[0]) == s.render(70, 1024, 768),
          "gnome: on one monitor its picture at 1024 x 768, zoomed", f"{one} {background(env)}")

    # Two runs at once: one waits for the other, so that the keys name the last one's
    # file, which is the one file left (without the lock both took one generation, and
    # neither removed the other's file, or one removed the file the other had set).
    runs = [subprocess.Popen([s.skyvale, "wallpaper", str(n), "--desktop", "gnome"], env=env, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE) for n in (80, 81)]
    said = [r.communicate(timeout=120) for r in runs]
    done = [Run(subprocess.CompletedProcess(r.args, r.returncode, *out)) for r, out in zip(runs, said)]
    names = [n for n in s.folder_names() if WALLPAPER_FILE.fullmatch(n)]  # not the foreign files x11_tests put there
    uri = "'file://" + os.path.join(s.folder, names[0]) + "'" if names else "?"
    last = [run for run in done if run.files and os.path.basename(run.files[0]) in names]
    check(all(run.status == 0 for run in done) and len(names) == 1 and background(env)[:2] == [uri, uri]
          and len(last) == 1 and read_png(last[0].files[0]) == s.render(last[0].monitors[0][5], 1024, 768),
          "gnome: of two runs at once the later one's file is the one set and the only one left",
          f"{[str(r) for r in done]} {names} {background(env)}")


def error_tests(s):
    env = dict(s.env, DISPLAY=s.display)
    names = s.folder_names()
    unknown = s.wallpaper(5, "--desktop", "cde", env=env)
    check(unknown.status == 2
          and "unknown desktop 'cde': the desktops are auto, gnome, kde, sway or x11\n" in unknown.err
          and "windows" not in unknown.err,
          "an unknown desktop gets the list of this platform's desktops, as --help gives them, and exit 2",
          str(unknown))
    nothing = s.wallpaper(5, env={k: v for k, v in env.items() if k != "DISPLAY"})
    check(nothing.status == 1 and "--desktop" in nothing.err,
          "with no desktop in the session it asks for --desktop and exits 1", str(nothing))
    usage = [s.wallpaper(*a, env=env) for a in (["--random", "5"], [], ["--date", "2026-12-25"],
                                                ["--daily", "--date", "2026-02-30"], ["32768"])]
    check(all(u.status == 2 for u in usage), "usage mistakes exit 2", "; ".join(map(str, usage)))
    # The picture of the day (the browser viewer's table is the same).
    days = {"1970-01-01": 12345, "2000-02-29": 6625, "2026-12-25": 24181, "2026-12-26": 714, "2100-03-01": 19794}
    said = {}
    for date in days:
        r = s.wallpaper("--daily", "--date", date, "--dry-run", "--desktop", "x11", env=env)
        said[date] = [m[5] for m in r.monitors][:1] + [r.status]
    check(all(said[d] == [n, 0] for d, n in days.items()), "--daily --date gives the picture of that day",
          str(said))
    check(s.folder_names() == names, "none of these changed the wallpaper folder")

    # Standard output that cannot be written: the cause as the system gives it, and a
    # closed pipe ends the program as it ends any other (141 in a shell) unless ignored.
    def closed_pipe():
        reader, writer = os.pipe()
        os.close(reader)
        return writer

    def ignore_sigpipe():
        signal.signal(signal.SIGPIPE, signal.SIG_IGN)

    cases = [("/dev/full", lambda: os.open("/dev/full", os.O_WRONLY), None, 1, "No space left on device"),
             ("a closed pipe", closed_pipe, None, -signal.SIGPIPE, ""),
             ("a closed pipe, SIGPIPE ignored", closed_pipe, ignore_sigpipe, 1, "Broken pipe")]
    for what, output, before, status, cause in cases:
        fd = output()
        r = subprocess.run([s.skyvale, "wallpaper", "--daily", "--dry-run", "--desktop", "x11"], env=env, stdout=fd,
                           stderr=subprocess.PIPE, text=True, timeout=60, preexec_fn=before)
        os.close(fd)
        said = f"skyvale: cannot write to standard output: {cause}\n" if cause else ""
        check(r.returncode == status and r.stderr == said,
              f"standard output to {what}: exit {status}" + (f", '{cause}'" if cause else ""),
              f"exit {r.returncode}, {r.stderr.strip()}")


def sway_tests(s):
    # A variable of sway's own, which sway replaces in a command even inside quotes.
    with SwaySession("wallpaper", [(1024, 768), (800, 600)], config="set $mod Mod4") as sway:
        # The files are written by the session's user, in a folder of its own.
        data = os.path.join(sway.folder, "data")
        os.makedirs(data)
        os.chown(data, sway.uid, sway.gid)
        folder = os.path.join(data, "skyvale", "wallpapers")
        # The session's user runs a copy it can reach, whatever the modes of the build's folders.
        renderer = os.path.join(sway.folder, "skyvale")
        shutil.copy2(s.skyvale, renderer)
        os.chmod(renderer, 0o755)

        def wallpaper(*args, **env):
            return Run(sway.run([renderer, "wallpaper", *map(str, args)], timeout=120,
                                env=dict({"XDG_DATA_HOME": data}, **env)))

        def shown(run, timeout=10):
            """The outputs not showing their picture, once all do or time is up."""
            def wrong():
                return [f"{name} is not picture {n} at {w}x{h}" for name, x, y, w, h, n in run.monitors
                        if sway.screenshot(name) != s.render(n, w, h)]
            return wait_for(wrong, timeout, 0.2, until=lambda names: not names)

        # Found from the session (SWAYSOCK, WAYLAND_DISPLAY).
        run = wallpaper(12)
        check(run.status == 0 and [m[:5] for m in run.monitors] == [("HEADLESS-1", 0, 0, 1024, 768),
                                                                     ("HEADLESS-2", 1024, 0, 800, 600)]
              and [m[5] for m in run.monitors] == [12, 13] and len(run.files) == 2,
              "sway: both outputs found at their sizes, pictures 12 and 13, a file each", str(run))
        wrong = shown(run)
        check(not wrong, "sway: each output's screenshot (grim -o) is its picture at its size", "; ".join(wrong))
        again = wallpaper(14)
        wrong = shown(again)
        check(again.status == 0 and not wrong, "sway: a second run shows the new pictures", f"{again} {wrong}")
        names = sorted(os.listdir(folder))
        check(names == sorted(os.path.basename(f) for f in again.files),
              "sway: only the files on show are left in the wallpaper folder", str(names))
        missing = wallpaper(16, "--desktop", "sway", PATH="/nonexistent")
        check(missing.status == 1 and "swaymsg" in missing.err and "not found" in missing.err,
              "sway: without swaymsg it says so and exits 1", str(missing))
        check(not shown(again, timeout=0), "sway: after the failure the earlier pictures are still on show")
        # sway expands a background's path as a shell would: folders named with what it
        # expands, runs or rejects get their files shown all the same, nothing run.
        ran = os.path.join(sway.folder, "ran")
        hostile = ["d$HOME", f"b`touch {ran}`$(touch {ran})", "q'x(y);a&b|c<d>{e}",
                   'two  spaces "quoted" back\\slash', "v$mod ${HOME} *?[x] ~ #,"]
        for k, name in enumerate(hostile):
            home = os.path.join(sway.folder, "hostile", name)
            os.makedirs(home)
            os.chown(home, sway.uid, sway.gid)
            run = wallpaper(20 + 2 * k, XDG_DATA_HOME=home)
            wrong = shown(run) if run.status == 0 else ["exit status"]
            check(run.status == 0 and not wrong and not os.path.exists(ran)
                  and all(f.startswith(os.path.join(home, "skyvale", "wallpapers") + "/") for f in run.files),
                  f"sway: a wallpaper folder under {name!r} is shown as it is named, nothing run",
                  f"{run} {wrong}")
        # A path no quoting carries (a line break ends sway's command) is refused before
        # anything is painted; what was on show stays, and its files.
        before = sorted(os.listdir(os.path.join(home, "skyvale", "wallpapers")))
        broken = os.path.join(sway.folder, "hostile", "line\nbreak")
        os.makedirs(broken)
        os.chown(broken, sway.uid, sway.gid)
        refused = wallpaper(40, XDG_DATA_HOME=broken)
        check(refused.status == 1 and "sway cannot be given the file" in refused.err and "line\\x0abreak" in refused.err
              and not refused.files and not shown(run, timeout=0)
              and sorted(os.listdir(os.path.join(home, "skyvale", "wallpapers"))) == before
              and not os.path.exists(os.path.join(broken, "skyvale")),
              "sway: a path with a line break is refused, exit 1, the earlier wallpaper on show and its files kept",
              str(refused))

        # A user who may start no more threads (ulimit -u; root is not held to it, this
        # session's user is): the two heads' pictures are painted all the same.
        xenv = dict(s.env, DISPLAY=s.display)
        subprocess.run(["xrandr", "--output", "DUMMY1", "--mode", x_servers.SECOND_MODE, "--right-of", "DUMMY0"],
                       env=xenv, check=True, timeout=30, stdout=subprocess.DEVNULL)
        limited = Run(sway.run(["bash", "-c", 'ulimit -u 1 && exec "$0" "$@"', renderer, "wallpaper", "30",
                                "--desktop", "x11"], timeout=120, env={"DISPLAY": s.display, "XDG_DATA_HOME": data}))
        screen = x_pictures.screenshot(xenv)
        wrong = monitors_show_their_pictures(s, screen, limited) if screen else ["no screenshot"]
        check(limited.status == 0 and len(limited.monitors) == 2 and not wrong,
              "x11: with no thread to be had for painting, both heads show their pictures", f"{limited} {wrong}")

        # sway has no background across outputs: each shows its share of the one picture.
        span = wallpaper(16, "--span")
        whole = s.render(16, 1824, 768)
        wanted = [x_pictures.crop(whole, 0, 0, 1024, 768), x_pictures.crop(whole, 1024, 0, 800, 600)]
        shares = wait_for(lambda: [sway.screenshot(name) for name in ("HEADLESS-1", "HEADLESS-2")], 10, 0.2,
                          until=lambda got: got == wanted)
        check(span.status == 0 and len(span.files) == 2 and shares == wanted,
              "sway: --span shows on each output its share of one 1824 x 768 picture", str(span))
        # The lock screen, on the same sway, the spanning wallpaper on show.
        sway_lock_tests(s, sway, renderer, data, wanted)

        # An output at scale 2 takes half its pixels in sway's layout: the spanning picture
        # is laid out there, each output's share its layout rectangle, which sway fills
        # the output with (HEADLESS-1's 1024 x 768 pixels are 512 x 384 at 0,0; HEADLESS-2 is at 512,0).
        sway.set_mode("HEADLESS-1", 1024, 768, scale=2)
        scaled = wallpaper(17, "--span")
        whole = s.render(17, 1312, 600)
        wanted = [x_pictures.crop(whole, 0, 0, 512, 384), x_pictures.crop(whole, 512, 0, 800, 600)]
        files = [read_png(f) for f in scaled.files] if scaled.status == 0 else []
        second = wait_for(lambda: sway.screenshot("HEADLESS-2"), 10, 0.2, until=lambda got: got == wanted[1])
        first = sway.screenshot("HEADLESS-1")
        # Scaled up by sway's filter: each 2 x 2 block of the screen against a pixel of the share.
        error = mean_difference(halved(first), wanted[0]) if first and first[:2] == (1024, 768) else 255
        check(scaled.status == 0 and [m[1:5] for m in scaled.monitors] == [(0, 0, 512, 384), (512, 0, 800, 600)]
              and files == wanted and second == wanted[1] and error < 3,
              "sway: --span with an output at scale 2 shares out one 1312 x 600 picture in the layout's coordinates",
              f"{scaled}; HEADLESS-1 differs from its share by {error:.2f} on average")


def halved(picture):
    """A (width, height, RGB) picture at half its width and height, each 2 x 2 block averaged."""
    width, height, rgb = picture
    out = bytearray()
    for y in range(0, height - 1, 2):
        top, bottom = rgb[3 * width * y:3 * width * (y + 1)], rgb[3 * width * (y + 1):3 * width * (y + 2)]
        for x in range(0, 3 * (width - 1), 6):
            for c in range(3):
                out.append((top[x + c] + top[x + 3 + c] + bottom[x + c] + bottom[x + 3 + c] + 2) // 4)
    return width // 2, height // 2, bytes(out)


def mean_difference(a, b):
    """The mean difference of two pictures' bytes (255 for pictures of different sizes)."""
    if a[:2] != b[:2]:
        return 255
    return sum(abs(p - q) for p, q in zip(a[2], b[2])) / max(1, len(a[2]))

def save_png(screen, path):
    width, height, pixels = screen
    subprocess.run(["convert", "ppm:-", "-type", "TrueColor", "PNG24:" + path],
                   input=b"P6\n%d %d\n255\n" % (width, height) + pixels, check=True, timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    s = Session(args)
    started = time.time()
    try:
        s.display = s.servers.start_two_head_xorg()
        x11_tests(s)
        error_tests(s)
        gnome_tests(s)
        sway_tests(s)
        kde_tests(s)
    except x_servers.Fatal as e:
        check(False, str(e))
    finally:
        s.close()
    return report.finish("wallpaper", started)


if __name__ == "__main__":
    sys.exit(main())
