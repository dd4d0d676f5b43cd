"""skyvale wallpaper --desktop kde and the Plasma wallpaper package, with the real
plasmashell: started once, on the two heads of the tests' Xorg server, in a private D-Bus
session whose activation environment has DISPLAY (Plasma's services are started by the
bus), its configuration and data in the test's folder. Every screen is compared, outside
Plasma's panel, with `skyvale render N --size WxH` of the same build."""
import glob
import os
import shutil
import signal
import subprocess
import time

import x_pictures  # noqa: E402  (tests/x_pictures.py)
import x_servers  # noqa: E402  (tests/x_servers.py)
from check_report import check, report  # noqa: E402  (tests/check_report.py)
from waiting import wait_for  # noqa: E402  (tests/waiting.py)

HERE = os.path.dirname(os.path.abspath(__file__))
PLUGIN = "org.skyvale.wallpaper"
SCREENS = [(0, 0, 1024, 768), (1024, 0, 800, 600)]


def bus_processes(address):
    """The ids of the processes whose environment names the bus at address: plasmashell and
    whatever the bus started for it (they leave the bus's process tree)."""
    found = []
    names = {(name + "=" + address).encode() for name in ("DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS")}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if names & set(f.read().split(b"\0")):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def cpu_seconds(pid):
    """(name, user and system seconds) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            name, fields = f.read().split(" (", 1)[1].rsplit(")", 1)
        return name, (int(fields.split()[11]) + int(fields.split()[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


class Plasma:
    """plasmashell on display, in a session bus of its own; env is that session's."""

    def __init__(self, s, display):
        self.s = s
        home = os.path.join(s.work, "kde-home")
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700)
        # A data folder whose name has to be percent-encoded in the image plugin's URL.
        self.data = os.path.join(home, "data é #1")
        self.env = dict(s.env, DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=self.data,
                        XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                        PATH=os.path.dirname(s.skyvale) + os.pathsep + s.env.get("PATH", ""))
        self.folder = os.path.join(self.data, "skyvale", "wallpapers")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env)
        self.address = self.bus.stdout.readline().strip()
        if not self.address:
            raise x_servers.Fatal("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.shell = None
        self.log = os.path.join(home, "plasmashell.log")

    def start(self):
        # No animations: each new picture is on show at once, not after a cross-fade of
        # frames that cost the test CPU time and a wait.
        os.makedirs(self.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kdeglobals"), "w") as f:
            f.write("[KDE]\nAnimationDurationFactor=0\n")
        # The services the bus starts for plasmashell need the display and the test's folders.
        subprocess.run(["dbus-update-activation-environment", "DISPLAY", "HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME",
                        "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "PATH"], env=self.env, check=True, timeout=30)
        # Qt Quick's software renderer shows a picture pixel for pixel as OpenGL does, at a
        # quarter of the CPU time that Mesa's software OpenGL takes here.
        with open(self.log, "w") as log:
            self.shell = subprocess.Popen(["plasmashell", "--no-respawn"], stdout=log, stderr=subprocess.STDOUT,
                                          env=dict(self.env, QT_QUICK_BACKEND="software"))
        # Ready once its scripting interface answers with both screens.
        return wait_for(lambda: self.script("print(screenCount)"), 90, 0.25, until=lambda n: n == "2")

    def script(self, text):
        """What a script run in plasmashell printed, or None when it failed."""
        r = subprocess.run(["qdbus", "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript",
                            text], env=self.env, capture_output=True, text=True, timeout=30)
        return r.stdout.strip() if r.returncode == 0 else None

    def wallpaper(self, *args, **env):
        return self.s.wallpaper(*args, env=dict(self.env, **env))

    def folder_names(self):
        return sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else []

    def close(self):
        """Ends plasmashell, its bus and everything the bus started: the CPU seconds each
        program used (by name), and the names of those that would not end."""
        used = {}

        def end(pids):
            for pid in pids:
                seconds = cpu_seconds(pid)
                if seconds:
                    used[seconds[0]] = used.get(seconds[0], 0) + seconds[1]
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            return wait_for(lambda: [p for p in pids if not gone(p)], 10, 0.1, until=lambda p: not p)

        # All at once while the bus is there (a service that ends may still call on it), then
        # the bus, then whatever the bus started meanwhile.
        left = end(bus_processes(self.address))
        if self.shell:
            self.shell.wait(timeout=10)
        self.bus.terminate()
        self.bus.wait(timeout=10)
        left += end(bus_processes(self.address))
        names = [(cpu_seconds(pid) or (str(pid),))[0] for pid in left]
        for pid in left:
            os.kill(pid, signal.SIGKILL)
        return used, names


def gone(pid):
    """Whether the process has ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def panel_rects(plasma):
    """The panels' rectangles (x, y, w, h), from the scripting interface."""
    said = plasma.script("panels().forEach(function(p) { var g = screenGeometry(p.screen);"
                         " print(p.location + ' ' + p.height + ' ' + g.x + ' ' + g.y + ' ' + g.width + ' ' + g.height"
                         " + '\\n'); })") or ""
    rects = []
    for line in said.splitlines():
        location, thickness, x, y, w, h = line.split()
        thickness, x, y, w, h = map(int, (thickness, x, y, w, h))
        rects.append({"top": (x, y, w, thickness), "bottom": (x, y + h - thickness, w, thickness),
                      "left": (x, y, thickness, h), "right": (x + w - thickness, y, thickness, h)}[location])
    return rects


def outside(image, panels):
    """The pixels of image (width, height, RGB) with the panels' rectangles blacked out: the
    part a wallpaper shows."""
    width, height, pixels = image
    pixels = bytearray(pixels)
    for px, py, pw, ph in panels:
        left, right = max(px, 0), min(px + pw, width)
        for y in range(max(py, 0), min(py + ph, height)):
            if left < right:
                pixels[(y * width + left) * 3:(y * width + right) * 3] = bytes((right - left) * 3)
    return bytes(pixels)


def screens_show(plasma, wanted, panels, timeout=20):
    """The screens not showing their wanted (width, height, RGB) picture outside the panels,
    once all do (after Plasma's cross-fade) or time is up."""
    def wrong():
        shot = x_pictures.screenshot(plasma.env)
        if not shot:
            return ["no screenshot"]
        bad = []
        for i, ((x, y, w, h), picture) in enumerate(zip(SCREENS, wanted)):
            # The panels in the screen's own coordinates.
            here = [(px - x, py - y, pw, ph) for px, py, pw, ph in panels]
            if outside(x_pictures.crop(shot, x, y, w, h), here) != outside(picture, here):
                bad.append(f"screen {i}")
        return bad
    return wait_for(wrong, timeout, 0.3, until=lambda w: not w)


def image_settings(plasma):
    return plasma.script("for (var i = 0; i < screenCount; ++i) { var d = desktopForScreen(i);"
                         " d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                         " print(d.wallpaperPlugin + ' ' + d.readConfig('Image') + '\\n'); }")


def without_plasmashell(s, plasma):
    """plasmashell not running (the bus is there, nobody on it), no session bus, no qdbus:
    one line each, exit 1, and no file written."""
    cases = {
        "plasmashell not running": ({}, "plasmashell is not running"),
        "found from a Plasma session, plasmashell not running": ({"XDG_CURRENT_DESKTOP": "KDE"},
                                                                  "plasmashell is not running"),
        "no session bus": ({"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(s.work, "no-bus")},
                           "session bus"),
        "no qdbus": ({"PATH": "/nonexistent"}, "qdbus not found (Debian: qdbus-qt5)"),
    }
    for name, (env, said) in cases.items():
        args = [31] + ([] if "XDG_CURRENT_DESKTOP" in env else ["--desktop", "kde"])
        run = plasma.wallpaper(*args, **env)
        lines = run.err.splitlines()
        check(run.status == 1 and len(lines) == 1 and said in lines[0] and not run.files
              and plasma.folder_names() == [],
              f"kde, {name}: one line saying so, exit 1, nothing written", str(run))


def wallpaper_command(s, plasma, panels):
    run = plasma.wallpaper(21, "--desktop", "kde")
    check(run.status == 0 and [m[:5] for m in run.monitors] == [("screen0", *SCREENS[0]), ("screen1", *SCREENS[1])]
          and [m[5] for m in run.monitors] == [21, 22] and len(run.files) == 2,
          "kde: both screens found at their places and sizes, pictures 21 and 22, a file each", str(run))
    wrong = screens_show(plasma, [s.render(21, 1024, 768), s.render(22, 800, 600)], panels)
    check(not wrong, "kde: each screen shows its picture at its size, pixel for pixel, outside the panel",
          "; ".join(wrong))
    settings = image_settings(plasma) or ""
    check(all("%C3%A9%20%231" in line and line.startswith("org.kde.image file://") for line in settings.splitlines())
          and len(settings.splitlines()) == 2,
          "kde: each desktop has the image plugin, its file named by a percent-encoded URL", settings)

    shown = plasma.folder_names()
    dry = plasma.wallpaper(40, "--dry-run", "--desktop", "kde")
    check(dry.status == 0 and [m[5] for m in dry.monitors] == [40, 41]
          and sum(line.startswith("set plasma desktop of screen") for line in dry.out.splitlines()) == 2
          and image_settings(plasma) == settings and plasma.folder_names() == shown,
          "kde: --dry-run says what it would set, and sets and writes nothing", str(dry))

    span = plasma.wallpaper(50, "--span", "--desktop", "kde")
    whole = s.render(50, 1824, 768)
    shares = [x_pictures.crop(whole, *SCREENS[0]), x_pictures.crop(whole, *SCREENS[1])]
    wrong = screens_show(plasma, shares, panels)
    check(span.status == 0 and len(span.files) == 2 and not wrong,
          "kde: --span shows on each screen its share of one 1824 x 768 picture", f"{span} {wrong}")
    check(plasma.folder_names() == sorted(os.path.basename(f) for f in span.files),
          "kde: the earlier files are removed once the new ones are on show, each new under a new name",
          f"{plasma.folder_names()} {run.files}")

    daily = plasma.wallpaper("--daily", "--date", "2026-12-25", "--desktop", "kde")
    shown = [s.render(24181, 1024, 768), s.render(24182, 800, 600)]
    wrong = screens_show(plasma, shown, panels)
    check(daily.status == 0 and not wrong, "kde: --daily --date 2026-12-25 shows pictures 24181 and 24182",
          f"{daily} {wrong}")
    screen_goes(s, plasma, panels, daily, shown)
    other_activity(s, plasma, panels)


def other_activity(s, plasma, panels):
    """Another activity, whose desktops show the files that a run in this one removes: it
    shows the new ones when it is back."""
    first = plasma.script("print(currentActivity())")
    second = plasma.script("var a = createActivity('Second'); setCurrentActivity(a); print(currentActivity())")
    run = plasma.wallpaper(70, "--desktop", "kde")
    wanted = [s.render(70, 1024, 768), s.render(71, 800, 600)]
    here = screens_show(plasma, wanted, panels)
    back = plasma.script(f"setCurrentActivity('{first}'); print(currentActivity())")
    there = screens_show(plasma, wanted, panels)
    check(second and second != first and back == first and run.status == 0 and not here and not there,
          "kde: a run in a second activity shows its pictures there, and in the first, whose files it removed",
          f"{first} {second} {back} {run} {here} {there}")


def screen_goes(s, plasma, panels, before, shown):
    """A screen that goes away while the pictures are painted (a qdbus in front of Qt's
    takes it away before skyvale's second call, once Plasma has seen it go): plasmashell
    refuses, it is said on one line, exit 1, the new files are removed and the earlier
    wallpaper stays on show."""
    real = shutil.which("qdbus", path=plasma.env["PATH"])
    shim = os.path.join(s.work, "qdbus-shim")
    os.makedirs(shim)
    with open(os.path.join(shim, "qdbus"), "w") as f:
        f.write(f"""#!/bin/sh
case "$4" in *desktopForScreen*)
  xrandr --output DUMMY1 --off
  until [ "$('{real}' org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript 'print(screenCount)')" = 1 ]
  do sleep 0.1; done;;
esac
exec '{real}' "$@"
""")
    os.chmod(os.path.join(shim, "qdbus"), 0o755)
    run = plasma.wallpaper(60, "--desktop", "kde", PATH=shim + os.pathsep + plasma.env["PATH"])
    subprocess.run(["xrandr", "--output", "DUMMY1", "--mode", x_servers.SECOND_MODE, "--right-of", "DUMMY0"],
                   env=plasma.env, check=True, timeout=30, stdout=subprocess.DEVNULL)
    back = wait_for(lambda: plasma.script("print(screenCount)"), 30, 0.1, until=lambda n: n == "2")
    check(run.status == 1 and run.err == "skyvale wallpaper: plasmashell refused the script: the screens changed "
          "while the pictures were painted\n" and len(run.files) == 2,
          "kde: a screen gone while the pictures were painted is said on one line, exit 1", str(run))
    wrong = screens_show(plasma, shown, panels) if back == "2" else ["the second screen did not come back"]
    check(plasma.folder_names() == sorted(os.path.basename(f) for f in before.files) and not wrong,
          "kde: after it the new files are gone, and the earlier ones are there and on show",
          f"{plasma.folder_names()} {wrong}")


def plugin(s, plasma, panels):
    """The wallpaper package as the install step lays it out, installed with kpackagetool5,
    chosen through the scripting interface: each screen painted by it at its size."""
    prefix = os.path.join(s.work, "prefix")
    subprocess.run(["cmake", "--install", s.args.build, "--prefix", prefix], check=True, capture_output=True,
                   timeout=120)
    package = os.path.join(prefix, "share", "plasma", "wallpapers", PLUGIN)
    tool = ["kpackagetool5", "--type", "Plasma/Wallpaper"]
    installed = subprocess.run([*tool, "--install", package], env=plasma.env, capture_output=True, text=True,
                               timeout=60)
    listed = subprocess.run([*tool, "--list"], env=plasma.env, capture_output=True, text=True, timeout=60)
    check(installed.returncode == 0 and PLUGIN in listed.stdout.split()
          and os.path.isfile(os.path.join(plasma.data, "plasma", "wallpapers", PLUGIN, "metadata.json")),
          "kde: kpackagetool5 installs the package the install step lays out, and lists it",
          installed.stdout + installed.stderr)

    # The picture of the day as the wallpaper command reckons it, for the second screen.
    today = plasma.wallpaper("--daily", "--dry-run", "--desktop", "kde")
    day = today.monitors[0][5] if today.status == 0 and today.monitors else None
    chosen = plasma.script(
        "var modes = [['number', 300], ['daily', 0]];"
        "for (var i = 0; i < screenCount; ++i) { var d = desktopForScreen(i);"
        f" d.wallpaperPlugin = '{PLUGIN}'; d.currentConfigGroup = ['Wallpaper', '{PLUGIN}', 'General'];"
        " d.writeConfig('Mode', modes[i][0]); d.writeConfig('Number', modes[i][1]);"
        " print(d.wallpaperPlugin + '\\n'); }")
    check(chosen == f"{PLUGIN}\n{PLUGIN}", "kde: the scripting interface chooses the package on both screens",
          str(chosen))
    wanted = [s.render(300, 1024, 768), s.render(day if day is not None else 0, 800, 600)]
    wrong = screens_show(plasma, wanted, panels, timeout=30)
    check(day is not None and not wrong,
          f"kde: the package paints picture 300 at 1024 x 768 (a fixed number) and the picture of the day ({day}) "
          "at 800 x 600", "; ".join(wrong))
    with open(plasma.log, errors="replace") as f:
        complaints = [line.strip() for line in f if PLUGIN in line or "skyvale" in line.lower()]
    check(not complaints, "kde: plasmashell loads the package's QML without a warning", "\n".join(complaints))
    cache = os.path.join(plasma.env["XDG_CACHE_HOME"], "skyvale", "plasma")
    check(sorted(os.listdir(cache)) == [f"skyvale-DUMMY0-300-1024x768.png", f"skyvale-DUMMY1-{day}-800x600.png"],
          "kde: the package keeps one file a screen in the cache folder", str(os.listdir(cache)))

    # The settings page, as the settings dialog holds it (tests/wallpaper/plasma_settings.qml).
    harness = os.path.join(s.work, "plasma-settings")
    os.makedirs(harness)
    shutil.copy(os.path.join(HERE, "plasma_settings.qml"), harness)
    os.symlink(os.path.join(package, "contents", "ui", "config.qml"), os.path.join(harness, "page.qml"))
    page = subprocess.run(["qmlscene", os.path.join(harness, "plasma_settings.qml")], capture_output=True, text=True,
                          timeout=60, env=dict(plasma.env, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software"))
    said = [line.split("qml: ", 1)[1] for line in page.stderr.splitlines() if line.startswith("qml: ")]
    for line in said:
        verdict, _, name = line.partition(" ")
        name, _, seen = name.partition(": ")
        check(verdict == "ok", "kde settings page: " + name, seen)
    warnings = [line for line in page.stderr.splitlines() if "page.qml" in line or "config.qml" in line]
    check(page.returncode == 0 and len(said) == 5 and not warnings,
          "kde settings page: qmlscene loads it without a warning and runs every check",
          f"exit {page.returncode}: {page.stderr[-600:]}")


def lock_screen(s, plasma):
    """Plasma's lock screen (its greeter, in its testing mode, which locks nothing) with the
    package as its wallpaper plugin: each screen its picture at its size, below the clock."""
    greeters = glob.glob("/usr/lib/*/libexec/kscreenlocker_greet")
    if not check(len(greeters) == 1, "kde: Plasma's lock screen greeter is installed (Debian: libkscreenlocker5)",
                 str(greeters)):
        return
    with open(os.path.join(plasma.env["XDG_CONFIG_HOME"], "kscreenlockerrc"), "w") as f:
        f.write(f"[Greeter]\nWallpaperPlugin={PLUGIN}\n\n"
                f"[Greeter][Wallpaper][{PLUGIN}][General]\nMode=number\nNumber=400\n")
    greeter = subprocess.Popen([greeters[0], "--testing"], env=dict(plasma.env, QT_QUICK_BACKEND="software"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # The greeter's clock and date stand in the upper part of each screen: the lower half is compared.
        def wrong():
            shot = x_pictures.screenshot(plasma.env)
            if not shot:
                return ["no screenshot"]
            bad = []
            for i, (x, y, w, h) in enumerate(SCREENS):
                top = h // 2
                picture = s.render(400, w, h)
                if x_pictures.crop(shot, x, y + top, w, h - top)[2] != x_pictures.crop(picture, 0, top, w, h - top)[2]:
                    bad.append(f"screen {i}")
            return bad
        seen = wait_for(wrong, 30, 0.3, until=lambda w: not w)
        check(not seen, "kde: the lock screen shows picture 400 on each screen at its size", "; ".join(seen))
    finally:
        seconds = cpu_seconds(greeter.pid)
        greeter.terminate()
        greeter.wait(timeout=10)
        report.figure(f"the lock screen's greeter: {seconds[1] if seconds else 0:.1f} s of CPU")


def kde_tests(s):
    env = dict(s.env, DISPLAY=s.display)
    # GNOME's tests turned the second head off.
    subprocess.run(["xrandr", "--output", "DUMMY1", "--mode", x_servers.SECOND_MODE, "--right-of", "DUMMY0"],
                   env=env, check=True, timeout=30, stdout=subprocess.DEVNULL)
    plasma = Plasma(s, s.display)
    try:
        without_plasmashell(s, plasma)
        started = time.monotonic()
        screens = plasma.start()
        if not check(screens == "2", "kde: plasmashell answers on its scripting interface with two screens",
                     f"{screens}; {open(plasma.log, errors='replace').read()[-800:]}"):
            return
        report.figure(f"plasmashell ready in {time.monotonic() - started:.1f} s")
        panels = panel_rects(plasma)
        check(len(panels) == 1, "kde: plasmashell has its panel", str(panels))
        wallpaper_command(s, plasma, panels)
        plugin(s, plasma, panels)
        lock_screen(s, plasma)
    finally:
        used, left = plasma.close()
        report.figure(f"plasmashell and the services its bus started: {sum(used.values()):.1f} s of CPU ("
                      + ", ".join(f"{name} {seconds:.1f} s" for name, seconds in sorted(used.items())) + ")")
        check(not left, "kde: plasmashell and its services end with the test", str(left))
