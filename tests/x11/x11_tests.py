#!/usr/bin/env python3
"""The screen saver under a virtual X server: exact pictures in a test window, resizing,
a picture per monitor on Xorg's dummy driver with two heads (following its monitors as they change),
visuals it refuses, and the real saver daemon running it.

Usage: x11_tests.py --build BUILD_DIR
Prints one line a check and closes with 'N passed, N failed'."""
import argparse
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import x_pictures  # noqa: E402  (tests/x_pictures.py)
import x_servers  # noqa: E402  (tests/x_servers.py)
import living_frames  # noqa: E402  (tests/living_frames.py)
from x_pictures import crop  # noqa: E402
from check_report import Report  # noqa: E402  (tests/check_report.py)
from waiting import wait_for  # noqa: E402  (tests/waiting.py)
from xsecurelock_tests import test_xsecurelock  # noqa: E402  (tests/x11/xsecurelock_tests.py)

PICTURE = 4242
DAY_PICTURE = 19  # hills by day


class Xvfb:
    """A virtual X server on a display number of its own choosing."""

    def __init__(self, width, height, depth=24):
        self.process, self.display = x_servers.start_server(
            ["Xvfb", "-screen", "0", f"{width}x{height}x{depth}", "-ac", "-nolisten", "tcp", "-noreset"])

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("XSCREENSAVER_WINDOW", None)
        env.update(extra)
        return env

    def stop(self):
        self.process.terminate()
        self.process.wait()


class XorgTwoHeads:
    """Xorg on its dummy driver with two heads side by side: a 1024 x 768 monitor and an 800 x 600
    one to its right, on a 1824 x 768 screen."""

    CONFIG = """Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1824x768" 60.00 1824 1880 1920 2000 768 790 792 800
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 1824 768
    Modes "1824x768"
  EndSubSection
EndSection
"""

    def __init__(self, folder):
        config = os.path.join(folder, "xorg-dummy.conf")
        with open(config, "w") as f:
            f.write(self.CONFIG)
        os.makedirs(os.path.join(folder, "xorg.conf.d"), exist_ok=True)
        try:
            self.process, self.display = x_servers.start_server(
                ["Xorg", "-config", config, "-configdir", os.path.join(folder, "xorg.conf.d"), "-logfile",
                 os.path.join(folder, "xorg.log"), "-ac", "-nolisten", "tcp", "-noreset"])
        except x_servers.Fatal:
            raise x_servers.Fatal(f"Xorg did not start on the dummy driver (see {folder}/xorg.log)")
        for command in (["xrandr", "--addmode", "DUMMY1", "800x600"],
                        ["xrandr", "--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0", "--output", "DUMMY1",
                         "--mode", "800x600", "--pos", "1024x0", "--fb", "1824x768"]):
            subprocess.run(command, env=self.env(), check=True)

    env = Xvfb.env
    stop = Xvfb.stop


def screenshot(xvfb, window):
    return x_pictures.screenshot(xvfb.env(), window)


class Renderer(x_pictures.ExpectedPictures):
    """Expected pictures and border tiles of the build under test."""

    def __init__(self, build, folder):
        super().__init__(os.path.join(build, "skyvale"), folder)
        self.border_tile = os.path.join(build, "tests", "x11_border_tile")

    def tile(self, number):
        pgm = subprocess.run([self.border_tile, str(number)], check=True, capture_output=True).stdout
        header = b"P5\n64 64\n255\n"
        assert pgm.startswith(header)
        return pgm[len(header):]


def is_black(image):
    return image is not None and image[2].count(0) == len(image[2])


class TestWindow:
    def __init__(self, build, xvfb, width, height, *extra):
        self.process = subprocess.Popen([os.path.join(build, "tests", "x11_test_window"), str(width), str(height),
                                         *extra], env=xvfb.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        self.id = self.process.stdout.readline().strip()

    def alpha(self):
        """(lowest alpha, highest alpha, pixels not black) of the window's pixels."""
        self.process.stdin.write("alpha\n")
        self.process.stdin.flush()
        words = self.process.stdout.readline().split()
        return tuple(int(w) for w in words[1:]) if words[:1] == ["alpha"] else None

    def destroy(self):
        if self.process.poll() is None:
            self.process.stdin.write("destroy\n")
            self.process.stdin.flush()
            self.process.wait()


class Hack:
    def __init__(self, build, xvfb, *args, env=None):
        self.started = time.monotonic()
        self.process = subprocess.Popen([os.path.join(build, "skyvale-x11"), *args], env=env or xvfb.env(),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def ended_within(self, seconds):
        """(exit status or None, seconds taken, standard error)."""
        start = time.monotonic()
        try:
            self.process.wait(timeout=seconds + 2)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None, time.monotonic() - start, ""
        taken = time.monotonic() - start
        return self.process.returncode, taken, self.process.stderr.read()

    def takes_signals(self, timeout=30):
        """Waits until the saver blocks SIGTERM to read it itself, so that a signal sent now is
        answered rather than fatal (a loaded machine can take longer than any fixed pause to
        get there); whether it did."""
        def blocked():
            try:
                with open(f"/proc/{self.process.pid}/status") as status:
                    for line in status:
                        if line.startswith("SigBlk:"):
                            return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
            except OSError:
                pass
            return False
        return bool(wait_for(blocked, timeout, 0.005))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def picture_in(xvfb, window, timeout, other_than=None):
    """The window's first screenshot within timeout that is not black (nor other_than), or None."""
    def painted():
        shot = screenshot(xvfb, window)
        return shot if shot and not is_black(shot) and shot != other_than else None
    return wait_for(painted, timeout, 0.02)


def classic_in(xvfb, window, expected, timeout=5):
    """The first screenshot of a 1024 x 768 window with the 640 x 480 picture in its centre, or None."""
    def centred():
        shot = screenshot(xvfb, window)
        return shot if shot and crop(shot, 192, 144, 640, 480) == expected else None
    return wait_for(centred, timeout)


def shows(xvfb, window, expected, timeout=5):
    """True once the window shows exactly the expected picture."""
    return bool(wait_for(lambda: screenshot(xvfb, window) == expected, timeout))


def test_pictures_and_ending(build, renderer, checks):
    xvfb = Xvfb(1280, 1024)
    try:
        for extra in ([], ["-no-shm"]):
            how = "plain XPutImage" if extra else "MIT-SHM"
            window = TestWindow(build, xvfb, 800, 600)
            hack = Hack(build, xvfb, "-window-id", window.id, "-number", str(PICTURE), *extra)
            checks.check(shows(xvfb, window.id, renderer.picture(PICTURE, 800, 600)),
                         f"800 x 600 window shows picture {PICTURE} at 800 x 600 ({how})")
            subprocess.run(["xdotool", "windowsize", window.id, "500", "300"], env=xvfb.env(), check=True)
            checks.check(shows(xvfb, window.id, renderer.picture(PICTURE, 500, 300)),
                         f"resized to 500 x 300 it shows the 500 x 300 picture ({how})")
            window.destroy()
            status, taken, errors = hack.ended_within(1.0)
            checks.check(status == 0 and taken <= 1.0 and errors == "",
                         f"window destroyed: exit 0 within a second, nothing said ({how})",
                         f"status {status}, {taken:.2f} s, stderr {errors!r}")
            hack.stop()

        window = TestWindow(build, xvfb, 1024, 768)
        hack = Hack(build, xvfb, "-window-id", window.id, "-number", str(PICTURE), "-classic")
        catalogue = renderer.picture(PICTURE, 640, 480)
        shot = classic_in(xvfb, window.id, catalogue)
        checks.check(shot is not None, "-classic on 1024 x 768: the centre is the 640 x 480 picture")
        if shot:
            tile = renderer.tile(PICTURE)
            def pixel(x, y):
                return shot[2][3 * (y * 1024 + x):3 * (y * 1024 + x) + 3]
            wrong = [(x, y) for y in range(768) for x in range(1024)
                     if not (192 <= x < 832 and 144 <= y < 624)
                     and pixel(x, y) != bytes([tile[(y % 64) * 64 + x % 64]]) * 3]
            checks.check(not wrong, "-classic on 1024 x 768: the margin is the picture's border tile",
                         f"{len(wrong)} pixels differ, first at {wrong[:1]}")
        window.destroy()
        hack.stop()

        # As the daemon starts it, with the window named in the environment (decimal here).
        window = TestWindow(build, xvfb, 640, 480)
        hack = Hack(build, xvfb, "-root", "-number", str(PICTURE),
                    env=xvfb.env(XSCREENSAVER_WINDOW=str(int(window.id, 16))))
        checks.check(shows(xvfb, window.id, renderer.picture(PICTURE, 640, 480)),
                     "-root draws on the window in $XSCREENSAVER_WINDOW")
        hack.process.send_signal(signal.SIGTERM)
        status, taken, errors = hack.ended_within(1.0)
        checks.check(status == 0 and errors == "", "SIGTERM while showing: exit 0", f"status {status}, {errors!r}")
        window.destroy()

        # A preview-sized window, smaller than any painted size: the smallest, scaled down.
        window = TestWindow(build, xvfb, 200, 150)
        hack = Hack(build, xvfb, "-window-id", window.id, "-number", str(PICTURE))
        shot = picture_in(xvfb, window.id, 5)
        checks.check(shot is not None and shot[:2] == (200, 150), "200 x 150 preview window gets a picture")
        window.destroy()
        status, _, errors = hack.ended_within(1.0)
        checks.check(status == 0 and errors == "", "preview window destroyed: exit 0 quietly",
                     f"status {status}, {errors!r}")

        # Its own window: q ends it, and so does the close button.
        for how in ("q", "Escape", "close"):
            hack = Hack(build, xvfb, "-window", "-number", str(PICTURE))
            own = wait_for(lambda: subprocess.run(["xdotool", "search", "--classname", "skyvale-x11"],
                                                  env=xvfb.env(), capture_output=True, text=True).stdout.split(), 5)
            if own:
                picture_in(xvfb, own[0], 5)
                if how == "close":
                    subprocess.run([os.path.join(build, "tests", "x11_test_window"), "--close", own[0]],
                                   env=xvfb.env(), check=True)
                else:
                    # The window is gone by the time xdotool sends the key's release: it says so.
                    subprocess.run(["xdotool", "key", "--window", own[0], how], env=xvfb.env(), capture_output=True)
            status, _, errors = hack.ended_within(1.0)
            checks.check(bool(own) and status == 0, f"-window ends with exit 0 on {how}",
                         f"window {own}, status {status}, {errors!r}")

        window_status = subprocess.run([os.path.join(build, "skyvale-x11"), "-window-id", "0x1fffff0"],
                                       env=xvfb.env(), capture_output=True, text=True)
        checks.check(window_status.returncode == 1 and "0x1fffff0" in window_status.stderr,
                     "-window-id of no window: exit 1 naming it", window_status.stderr)
    finally:
        xvfb.stop()


def test_cadence(build, renderer, checks):
    xvfb = Xvfb(640, 480)
    try:
        window = TestWindow(build, xvfb, 640, 480)
        delay = 2.0
        hack = Hack(build, xvfb, "-window-id", window.id, "-delay", "2", "-fade", "0")
        first = picture_in(xvfb, window.id, 5)
        first_at = time.monotonic()
        checks.figure(f"time to first picture at 640 x 480: {first_at - hack.started:.2f} s")
        checks.check(first is not None and first_at - hack.started <= delay + 1.0,
                     "the first picture arrives within the delay plus its render time")
        second = picture_in(xvfb, window.id, delay + 3, other_than=first)
        gap = time.monotonic() - first_at
        checks.figure(f"next picture after {gap:.2f} s at -delay 2")
        checks.check(second is not None and delay - 0.15 <= gap <= delay + 1.5,
                     "a new picture follows after the delay, not before", f"after {gap:.2f} s")
        hack.stop()
        window.destroy()

        # A playlist: its pictures in turn, each exactly as the renderer paints it.
        window = TestWindow(build, xvfb, 640, 480)
        hack = Hack(build, xvfb, "-window-id", window.id, "-numbers", "100,200", "-delay", "1", "-fade", "0")
        first = picture_in(xvfb, window.id, 5)
        second = picture_in(xvfb, window.id, 4, other_than=first)
        checks.check(first == renderer.picture(100, 640, 480) and second == renderer.picture(200, 640, 480),
                     "-numbers 100,200 -delay 1: picture 100, then picture 200, pixel for pixel")
        hack.stop()
        window.destroy()
    finally:
        xvfb.stop()


def test_fade(build, renderer, checks):
    """-numbers 100,200 -delay 2 -fade 5: the fade held to 1 s and said so; a frame caught
    during it is the two pictures mixed with one weight for every pixel, and it ends on
    picture 200 exactly."""
    xvfb = Xvfb(320, 240)
    try:
        window = TestWindow(build, xvfb, 320, 240)
        hack = Hack(build, xvfb, "-window-id", window.id, "-numbers", "100,200", "-delay", "2", "-fade", "5")
        first = None
        while first is None and time.monotonic() < hack.started + 10:
            shot = screenshot(xvfb, window.id)
            if shot and not is_black(shot):
                first = shot
        changed = picture_in(xvfb, window.id, 4, other_than=first)
        changed_at = time.monotonic()
        frames = [changed]
        while time.monotonic() < changed_at + 1.3:
            frames.append(screenshot(xvfb, window.id))
        after = frames[-1]
        time.sleep(0.2)
        still = screenshot(xvfb, window.id)
        hack.process.send_signal(signal.SIGTERM)
        status, _, errors = hack.ended_within(1.0)
        checks.check(status == 0 and errors == "skyvale-x11: the fade is shortened to half the delay, 1 s\n",
                     "-fade 5 with -delay 2: shortened to 1 s, said once", repr(errors))
        if first is None or changed is None or after != still:
            checks.check(False, "a first picture, a change, and a still picture 1.3 s after the change",
                         f"{first is not None}, {changed is not None}, {after == still}")
            return
        checks.check(first == renderer.picture(100, 320, 240), "the fade starts from picture 100")
        fading = [f for f in frames if f and f not in (first, after)]
        # A few across the fade are enough to see its shape; each is checked in every pixel.
        checked = fading[::max(1, len(fading) // 6)]
        weights = [x_pictures.mix_weight(first, after, f) for f in checked]
        checks.figure(f"fade frames caught in 1.3 s: {len(fading)}; weights of {len(checked)}: "
                      f"{[w for w, _ in weights]}")
        checks.check(bool(fading) and all(0 < w < 256 and wrong == 0 for w, wrong in weights),
                     "every frame caught during the fade mixes the two pictures with one weight for every pixel",
                     str(weights))
        checks.check([w for w, _ in weights] == sorted(w for w, _ in weights), "the weight only rises")
        checks.check(after == renderer.picture(200, 320, 240),
                     "the fade ends on picture 200, exactly as 'skyvale render 200' paints it")
        window.destroy()
    finally:
        xvfb.stop()


def clock_reads(shot, picture, expected_texts, checks, what):
    """Checks that the screenshot is the picture but for a small box near its bottom-right
    corner that reads one of the expected texts; the box, or None."""
    box = living_frames.changed_box(shot, picture)
    width, height = shot[:2]
    share = (box[2] - box[0]) * (box[3] - box[1]) / (width * height) if box else 0
    checks.check(box is not None and 0 < share < 0.06 and box[0] > width // 2 and box[1] > height // 2,
                 f"{what}: the frame is the picture but for the clock's box, near the bottom-right corner "
                 f"(under 6 % of the screen)", f"box {box}, {share:.1%}")
    if box is None:
        return None
    text = living_frames.read_text(shot, box)
    checks.check(text in expected_texts, f"{what}: the box reads the time", f"read {text!r}, "
                 f"expected one of {sorted(expected_texts)}")
    return box


def minutes_around(format_):
    """The clock's text in format_ for the minutes about now (a screenshot may straddle one)."""
    now = time.time()
    return {time.strftime(format_, time.localtime(now + d)) for d in (-60, 0, 60)}


def test_living(build, renderer, checks, folder):
    """The clock, the drift and the battery rule, in a 640 x 480 window."""
    xvfb = Xvfb(640, 480)
    try:
        # The clock over a fixed picture: the locale's hours and minutes (C here).
        window = TestWindow(build, xvfb, 640, 480)
        hack = Hack(build, xvfb, "-window-id", window.id, "-number", str(PICTURE), "-clock",
                    env=xvfb.env(LANG="C", LC_ALL="C"))
        picture = renderer.picture(PICTURE, 640, 480)
        shot = picture_in(xvfb, window.id, 10)
        if shot is not None:
            clock_reads(shot, picture, minutes_around("%H:%M"), checks, "-clock")
        else:
            checks.check(False, "-clock: a picture comes")
        hack.stop()

        # The drift: the picture painted larger, its window moving; frames a few seconds apart
        # differ, each is still the picture, and neither shows an edge. A day picture has no
        # black row or column of its own.
        window.destroy()
        window = TestWindow(build, xvfb, 640, 480)
        hack = Hack(build, xvfb, "-window-id", window.id, "-number", str(DAY_PICTURE), "-drift", "-delay", "8")
        first = picture_in(xvfb, window.id, 10)
        time.sleep(3)
        later = screenshot(xvfb, window.id)
        hack.stop()
        if first is None or later is None:
            checks.check(False, "-drift: pictures come")
        else:
            still = living_frames.reduced(renderer.picture(DAY_PICTURE, 640, 480))
            other = living_frames.reduced(renderer.picture(PICTURE, 640, 480))
            apart = [living_frames.mean_difference(living_frames.reduced(f), still) for f in (first, later)]
            control = living_frames.mean_difference(other, still)
            checks.figure(f"-drift: frames reduced to 160 x 120 are {apart[0]:.1f} and {apart[1]:.1f} levels from "
                          f"the picture, another picture {control:.1f}")
            checks.check(first != later, "-drift: frames 3 s apart differ")
            checks.check(max(apart) < 8 and max(apart) < control / 3,
                         "-drift: each frame, reduced to 160 x 120, is close to the picture reduced the same way",
                         f"{apart}, another picture {control:.1f}")
            checks.check(not living_frames.shows_an_edge(first) and not living_frames.shows_an_edge(later),
                         "-drift: no frame shows the painting's edge")

        # On battery: no drift, no fade and no seconds, and a picture stays the battery delay.
        supply = os.path.join(folder, "battery_supply")
        for name, files in (("BAT0", {"type": "Battery", "status": "Discharging"}),
                            ("AC", {"type": "Mains", "online": "0"})):
            os.makedirs(os.path.join(supply, name), exist_ok=True)
            for key, value in files.items():
                with open(os.path.join(supply, name, key), "w") as f:
                    f.write(value + "\n")
        window.destroy()
        window = TestWindow(build, xvfb, 640, 480)
        # The clock's minute must not turn during the next few seconds: it would change the
        # frame that is to stand still.
        second = time.localtime().tm_sec
        if second > 50:
            time.sleep(61 - second)
        hack = Hack(build, xvfb, "-window-id", window.id, "-numbers", "100,200", "-delay", "1", "-battery-delay", "3",
                    "-drift", "-fade", "1", "-clock", "-clock-format", "%H:%M:%S",
                    env=xvfb.env(SKYVALE_POWER_SUPPLY=supply, LANG="C", LC_ALL="C"))
        first = picture_in(xvfb, window.id, 10)
        first_at = time.monotonic()
        hundred = renderer.picture(100, 640, 480)
        if first is not None:
            clock_reads(first, hundred, minutes_around("%H:%M"), checks, "on battery, -clock-format %H:%M:%S")
        time.sleep(1.5)
        checks.check(first is not None and screenshot(xvfb, window.id) == first,
                     "on battery: the frame stands still for 1.5 s (no drift, no seconds in the clock)")
        changed = picture_in(xvfb, window.id, 5, other_than=first)
        gap = time.monotonic() - first_at
        hack.stop()
        two_hundred = renderer.picture(200, 640, 480)
        checks.check(changed is not None and gap >= 2.8, "on battery: a picture stays the battery delay, 3 s",
                     f"after {gap:.2f} s")
        after = living_frames.changed_box(changed, two_hundred) if changed is not None else None
        outside = after is not None and (after[2] - after[0]) * (after[3] - after[1]) < 0.06 * 640 * 480
        checks.check(outside, "on battery: picture 200 comes as a cut, not a fade (its first frame is the picture "
                     "but for the clock)")
        window.destroy()
    finally:
        xvfb.stop()


def test_stop_at_8k(build, checks):
    xvfb = Xvfb(7680, 4320)
    try:
        window = TestWindow(build, xvfb, 7680, 4320)
        hack = Hack(build, xvfb, "-window-id", window.id, "-delay", "0")
        # About 2 s on 15 cores, 11 s on two busy ones.
        shot = picture_in(xvfb, window.id, 60)
        checks.figure(f"time to first picture at 7680 x 4320: {time.monotonic() - hack.started:.2f} s")
        checks.check(shot is not None and shot[:2] == (7680, 4320), "7680 x 4320 window gets a 7680 x 4320 picture")
        # With no delay it paints one picture after another: a signal now lands in a render.
        times = []
        for pause in (0.3, 0.9, 1.6):
            hack.takes_signals()
            time.sleep(pause)
            hack.process.send_signal(signal.SIGTERM)
            status, taken, errors = hack.ended_within(1.0)
            times.append(taken)
            if not checks.check(status == 0 and taken <= 1.0,
                                f"SIGTERM {pause} s into painting at 7680 x 4320: exit 0 within a second",
                                f"status {status}, {taken:.2f} s, {errors!r}"):
                break
            hack = Hack(build, xvfb, "-window-id", window.id, "-delay", "0")
        hack.stop()
        checks.figure("SIGTERM to exit during a 7680 x 4320 render: " + ", ".join(f"{t:.3f} s" for t in times))
        # And at once, in the first render, before anything is on screen.
        hack = Hack(build, xvfb, "-window-id", window.id)
        checks.check(hack.takes_signals(), "the saver takes charge of SIGTERM before its first render")
        time.sleep(0.1)
        hack.process.send_signal(signal.SIGTERM)
        status, taken, errors = hack.ended_within(1.0)
        checks.check(status == 0 and taken <= 1.0, "SIGTERM during the first 8K render: exit 0 within a second",
                     f"status {status}, {taken:.2f} s, {errors!r}")
        window.destroy()
    finally:
        xvfb.stop()


def peak_memory_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    except (OSError, StopIteration):
        return None


def test_huge_and_argb_windows(build, renderer, checks):
    """A window far larger than the largest picture, and a 32-bit window with an alpha channel."""
    xvfb = Xvfb(1024, 768)
    try:
        window = TestWindow(build, xvfb, 32767, 32767)
        # The screen shows the picture's top-left corner, enlarged: a day sky, which is never black
        # (a night sky's corner can be).
        hack = Hack(build, xvfb, "-window-id", window.id, "-number", str(DAY_PICTURE))
        shot = picture_in(xvfb, "root", 60)
        peak = peak_memory_kb(hack.process.pid)
        checks.check(shot is not None, "a 32767 x 32767 window gets a picture, scaled from the largest size",
                     "the screen stayed black")
        checks.check(peak is not None and peak < 600000, "and its memory stays bounded (under 600 MB at its peak)",
                     f"{peak} kB")
        checks.figure(f"peak memory for a 32767 x 32767 window: {peak} kB")
        hack.process.send_signal(signal.SIGTERM)
        status, taken, errors = hack.ended_within(1.0)
        checks.check(status == 0 and taken <= 1.0, "and it ends on SIGTERM within a second",
                     f"status {status}, {taken:.2f} s, {errors!r}")
        window.destroy()

        # A window that grows to that size while the saver runs: painted as above, not at its own size.
        window = TestWindow(build, xvfb, 640, 480)
        hack = Hack(build, xvfb, "-window-id", window.id, "-number", str(DAY_PICTURE))
        first = picture_in(xvfb, window.id, 10)
        # Stopped meanwhile, so that the new size and the Expose that follows it wait for the
        # saver together, as they do when it is busy.
        hack.process.send_signal(signal.SIGSTOP)
        subprocess.run(["xdotool", "windowsize", window.id, "32767", "32767"], env=xvfb.env(), check=True)
        hack.process.send_signal(signal.SIGCONT)
        # Its events and the painting at the new size: the peak, over three seconds.
        end = time.monotonic() + 3
        while time.monotonic() < end:
            time.sleep(0.1)
        peak = peak_memory_kb(hack.process.pid)
        shot = picture_in(xvfb, "root", 10)
        checks.check(first is not None and shot is not None and peak is not None and peak < 600000,
                     "a 640 x 480 window resized to 32767 x 32767 while the saver runs keeps its memory bounded "
                     "(under 600 MB at its peak) and shows a picture", f"{peak} kB")
        hack.process.send_signal(signal.SIGTERM)
        status, taken, errors = hack.ended_within(1.0)
        checks.check(status == 0 and taken <= 1.0, "and it ends on SIGTERM within a second",
                     f"status {status}, {taken:.2f} s, {errors!r}")
        window.destroy()

        window = TestWindow(build, xvfb, 640, 480, "--argb")
        hack = Hack(build, xvfb, "-window-id", window.id, "-number", str(PICTURE))
        alpha = wait_for(lambda: (lambda a: a if a and a[2] > 0 else None)(window.alpha()), 10)
        checks.check(alpha is not None and alpha[0] == 255 and alpha[1] == 255,
                     "a 32-bit ARGB window is painted opaque (alpha 255 in every pixel)", f"alpha {alpha}")
        hack.stop()
        window.destroy()

        window = TestWindow(build, xvfb, 64, 64, "--input-only")
        run = subprocess.run([os.path.join(build, "skyvale-x11"), "-window-id", window.id], env=xvfb.env(),
                             capture_output=True, text=True, timeout=10)
        checks.check(run.returncode == 1 and "is an InputOnly window" in run.stderr,
                     "an InputOnly window is refused with exit 1, named as such", run.stderr)
        window.destroy()
    finally:
        xvfb.stop()
    version = subprocess.run([os.path.join(build, "skyvale-x11"), "--version"], capture_output=True, text=True)
    checks.check(version.returncode == 0 and re.fullmatch(r"skyvale-x11 \d+\.\d+\.\d+\n", version.stdout),
                 "skyvale-x11 --version prints its name and version",
                 version.stdout + version.stderr)
    full = subprocess.run(f"'{build}/skyvale-x11' --help >/dev/full", shell=True, capture_output=True, text=True)
    checks.check(full.returncode == 1 and "No space left on device" in full.stderr,
                 "skyvale-x11 --help into a full disk fails with a message", full.stderr)


def placed_in(xorg, want, timeout=10):
    """The first screenshot of the root within timeout whose areas all hold what want gives
    ([((left, top, width, height), (width, height, RGB bytes)), ...], None for black), or None."""
    def placed():
        shot = screenshot(xorg, "root")
        return shot if shot and all(is_black(crop(shot, *area)) if p is None else crop(shot, *area)[2] == p[2]
                                    for area, p in want) else None
    return wait_for(placed, timeout)


def test_two_monitors(build, renderer, checks, folder):
    xorg = XorgTwoHeads(folder)
    try:
        monitors = subprocess.run(["xrandr", "--listmonitors"], env=xorg.env(), capture_output=True,
                                  text=True).stdout
        checks.check("1024/" in monitors and "800/" in monitors and "+1024+0" in monitors,
                     "Xorg's dummy driver runs two heads, 1024 x 768 and 800 x 600 beside it", monitors)
        two = [((0, 0, 1024, 768), renderer.picture(PICTURE, 1024, 768)),
               ((1024, 0, 800, 600), renderer.picture(PICTURE, 800, 600)), ((1024, 600, 800, 168), None)]
        picture = renderer.picture(PICTURE, 640, 480)
        hack = Hack(build, xorg, "-root", "-number", str(PICTURE), "-classic")
        checks.check(placed_in(xorg, [((192, 144, 640, 480), picture), ((1024 + 80, 60, 640, 480), picture)]),
                     "-root -classic on two monitors: the picture centred on each among tiles")
        hack.stop()
        hack = Hack(build, xorg, "-root", "-number", str(PICTURE))
        checks.check(placed_in(xorg, two),
                     "-root on two monitors: a picture on each, painted at its size, nothing below the smaller")
        # The monitors change while the screen keeps its size: the saver hears it from RandR.
        changes = [(["--setmonitor", "whole", "1824/482x768/203+0+0", "DUMMY0,DUMMY1"],
                    [((0, 0, 1824, 768), renderer.picture(PICTURE, 1824, 768))],
                    "a monitor set across both heads: one picture across the screen, at its size, no seam"),
                   (["--delmonitor", "whole"], two, "that monitor removed: a picture on each head again"),
                   (["--output", "DUMMY1", "--mode", "640x480", "--fb", "1824x768"],
                    [((0, 0, 1024, 768), renderer.picture(PICTURE, 1024, 768)), ((1024, 0, 640, 480), picture),
                     ((1664, 0, 160, 768), None), ((1024, 480, 640, 288), None)],
                    "the second head set to 640 x 480: its picture at that size, black where it was")]
        for args, want, name in changes:
            subprocess.run(["xrandr", *args], env=xorg.env(), check=True, stdout=subprocess.DEVNULL)
            shot = placed_in(xorg, want)
            checks.check(shot is not None and shot[:2] == (1824, 768), f"xrandr {' '.join(args)}: {name}")
        hack.stop()
    finally:
        xorg.stop()


def test_visuals(build, renderer, checks):
    """An 8-bit screen is refused; a 16- and a 30-bit one show the picture at their own depth,
    each channel scaled to its mask's width (read as the server holds it, not through a
    screenshot's 8 bits)."""
    xvfb = Xvfb(640, 480, 8)
    try:
        run = subprocess.run([os.path.join(build, "skyvale-x11"), "-root"], env=xvfb.env(), capture_output=True,
                             text=True, timeout=10)
        checks.check(run.returncode == 1 and "needs a TrueColor visual" in run.stderr,
                     "an 8-bit screen is refused with exit 1 and a message", run.stderr)
    finally:
        xvfb.stop()
    rgb = renderer.picture(PICTURE, 640, 480)[2]
    for depth, widths in ((16, (5, 6, 5)), (30, (10, 10, 10))):
        xvfb = Xvfb(640, 480, depth)
        try:
            hack = Hack(build, xvfb, "-root", "-number", str(PICTURE))
            shifts = (widths[1] + widths[2], widths[2], 0)

            def scaled(value, bits):
                # Narrower channels keep the top bits, wider ones scale 255 to full.
                return value >> (8 - bits) if bits <= 8 else (value * ((1 << bits) - 1) + 127) // 255
            want = [sum(scaled(rgb[k + c], widths[c]) << shifts[c] for c in range(3)) for k in range(0, len(rgb), 3)]

            def shown():
                return x_pictures.root_pixels(xvfb.env(), 640, 480)[5] == want
            checks.check(bool(wait_for(shown, 10, 0.1)),
                         f"a {depth}-bit screen shows the picture with each channel scaled to its "
                         f"{'/'.join(map(str, widths))} bits")
            hack.stop()
        finally:
            xvfb.stop()


def test_daemon(build, renderer, checks):
    # The daemon refuses to run modules as root: as root the test makes a user of its own,
    # otherwise it runs the daemon as the user it runs as.
    root = os.geteuid() == 0
    user = "skyvale-saver-test" if root else pwd.getpwuid(os.geteuid()).pw_name
    as_user = ["runuser", "-u", user, "--"] if root else []
    home = tempfile.mkdtemp(prefix="skyvale-saver-home-")
    xvfb = Xvfb(1024, 768)
    daemon = None
    try:
        if root:
            subprocess.run(["userdel", user], capture_output=True)
            subprocess.run(["useradd", "-M", "-d", home, "-s", "/bin/sh", user], check=True)
        bin_dir = os.path.join(home, "bin")
        os.makedirs(bin_dir)
        shutil.copy2(os.path.join(build, "skyvale-x11"), bin_dir)
        with open(os.path.join(home, ".xscreensaver"), "w") as settings:
            settings.write("mode:\t\tone\nselected:\t0\nlock:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\n"
                           "splash:\t\tFalse\ntimeout:\t1:00:00\ndpmsEnabled:\tFalse\n"
                           # The first entry shows a known picture; the second is the line people list.
                           "programs:\t\\\n"
                           f"\t\tskyvale-x11 --root -number {PICTURE}\t\\n\\\n"
                           "\t\tskyvale-x11 --root\t\\n\\\n\n")
        info = pwd.getpwnam(user)
        for folder, _, files in os.walk(home) if root else ():
            for name in [folder] + [os.path.join(folder, f) for f in files]:
                os.chown(name, info.pw_uid, info.pw_gid)
        os.chmod(home, 0o755)
        env = ["env", "-i", f"HOME={home}", f"DISPLAY={xvfb.display}", f"PATH={bin_dir}:/usr/bin:/bin"]
        daemon = subprocess.Popen([*as_user, *env, "xscreensaver", "--no-splash"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

        def command(*what):
            return subprocess.run([*as_user, *env, "xscreensaver-command", *what],
                                  capture_output=True, text=True)

        checks.check(bool(wait_for(lambda: command("-time").returncode == 0, 10, 0.2)),
                     f"the daemon starts as the unprivileged user {user}")
        command("-activate")
        expected = renderer.picture(PICTURE, 1024, 768)
        checks.check(shows(xvfb, "root", expected, 10),
                     "xscreensaver-command -activate: the screen shows the Skyvale picture")

        def hack_running():
            listing = subprocess.run(["ps", "-u", user, "-o", "stat=,comm="], capture_output=True, text=True).stdout
            return any(line.split()[1:] == ["skyvale-x11"] and not line.startswith("Z")
                       for line in listing.splitlines() if line.strip())

        checks.check(hack_running(), "the module runs under the daemon")
        command("-deactivate")
        checks.check(bool(wait_for(lambda: not hack_running(), 5)),
                     "xscreensaver-command -deactivate: the module is gone")
        # Just "skyvale-x11 --root": a picture with its number from the clock, at the screen's size.
        select = command("-select", "2")
        shot = picture_in(xvfb, "root", 10, other_than=expected) if select.returncode == 0 else None
        checks.check(shot is not None and shot[:2] == (1024, 768) and hack_running(),
                     "xscreensaver-command -select 2 runs 'skyvale-x11 --root': a full-screen picture", select.stderr)
        command("-deactivate")
        checks.check(bool(wait_for(lambda: not hack_running(), 5)), "and -deactivate ends it")
        command("-exit")
        try:
            daemon.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
    finally:
        if daemon and daemon.poll() is None:
            daemon.terminate()
            daemon.wait()
        # Whatever the test's own user still runs was started here: end it by its process ID.
        left = subprocess.run(["ps", "-u", user, "-o", "pid="], capture_output=True,
                              text=True).stdout.split() if root else []
        for pid in left:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.2 if left else 0)
        if root:
            subprocess.run(["userdel", user], capture_output=True)
        shutil.rmtree(home, ignore_errors=True)
        xvfb.stop()


def check_wallpaper_timer(root, checks, folder):
    """The picture-of-the-day timer and service, as systemd's own checker sees them: in user
    mode, with the unpacked renderer in place of /usr/bin/skyvale (the checker looks the
    command up on this machine)."""
    units = os.path.join(root, "usr/lib/systemd/user")
    names = ["skyvale-wallpaper.service", "skyvale-wallpaper.timer"]
    if not checks.check(all(os.path.isfile(os.path.join(units, n)) for n in names),
                        "the package holds the wallpaper timer and its service in usr/lib/systemd/user"):
        return
    with open(os.path.join(units, names[0])) as f:
        service = f.read()
    command = "ExecStart=/usr/bin/skyvale wallpaper --daily"
    checks.check(command in service, "the service sets the picture of the day with the packaged renderer")
    copies = os.path.join(folder, "units")
    os.makedirs(copies, exist_ok=True)
    for name in names:
        with open(os.path.join(units, name)) as f, open(os.path.join(copies, name), "w") as out:
            out.write(f.read().replace("/usr/bin/skyvale", os.path.join(root, "usr/bin/skyvale")))
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    verify = subprocess.run(["systemd-analyze", "verify", "--user", "--man=no",
                             *[os.path.join(copies, n) for n in names]],
                            env=dict(os.environ, XDG_RUNTIME_DIR=runtime), capture_output=True, text=True)
    checks.check(verify.returncode == 0 and not (verify.stdout + verify.stderr).strip(),
                 "systemd-analyze verify --user finds nothing to say of the timer and the service",
                 (verify.stdout + verify.stderr).strip())


def check_installed_units(build, checks, folder):
    """`cmake --install --prefix P`: the service names P's renderer, and systemd's checker
    takes the units as installed, for a plain prefix and one that needs quoting in a unit
    (a space, and % that systemd would read as a specifier)."""
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    for name in ("plain", "with space %h"):
        prefix = os.path.join(folder, "prefixes", name)
        installed = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
        if not checks.check(installed.returncode == 0, f"cmake --install --prefix '{prefix}' installs",
                            installed.stderr[-500:]):
            continue
        units = [os.path.join(prefix, "lib/systemd/user", n)
                 for n in ("skyvale-wallpaper.service", "skyvale-wallpaper.timer")]
        with open(units[0]) as f:
            command = next((line for line in f if line.startswith("ExecStart=")), "").strip()
        renderer = os.path.join(prefix, "bin/skyvale")
        said = renderer.replace("%", "%%")
        wanted = f"ExecStart={said if name == 'plain' else chr(34) + said + chr(34)} wallpaper --daily"
        checks.check(command == wanted, f"installed to '{prefix}', the service runs that prefix's renderer",
                     f"{command!r}, not {wanted!r}")
        verify = subprocess.run(["systemd-analyze", "verify", "--user", "--man=no", *units],
                                env=dict(os.environ, XDG_RUNTIME_DIR=runtime), capture_output=True, text=True)
        checks.check(verify.returncode == 0 and not (verify.stdout + verify.stderr).strip(),
                     f"systemd-analyze verify --user takes the units installed to '{prefix}' as they are",
                     (verify.stdout + verify.stderr).strip())


def test_package(build, renderer, checks, folder):
    made = subprocess.run(["cpack", "-G", "DEB", "-B", folder], cwd=build, capture_output=True, text=True)
    packages = [f for f in os.listdir(folder) if f.startswith("skyvale_") and f.endswith("_amd64.deb")]
    if not checks.check(made.returncode == 0 and len(packages) == 1, "cpack -G DEB makes skyvale_<version>_amd64.deb",
                        made.stderr[-500:]):
        return
    package = os.path.join(folder, packages[0])
    fields = subprocess.run(["dpkg-deb", "-f", package, "Depends"], capture_output=True, text=True).stdout
    checks.check(all(library in fields for library in ("libx11-6", "libwayland-client0", "libc6")),
                 "its dependencies come from dpkg-shlibdeps", fields)
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        project = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)
    version = subprocess.run(["dpkg-deb", "-f", package, "Version"], capture_output=True, text=True).stdout.strip()
    checks.check(version == project, "the package's version is the project's", f"{version}, not {project}")
    if shutil.which("lintian"):
        lint = subprocess.run(["lintian", "--display-info", package], capture_output=True, text=True)
        errors = [line for line in lint.stdout.splitlines() if line.startswith("E:")]
        checks.check(lint.returncode == 0 and not errors, "lintian finds no errors", "\n".join(errors) or lint.stderr)
        unhardened = [line for line in lint.stdout.splitlines() if "hardening-" in line]
        checks.check(not unhardened, "lintian finds the binaries built with Debian's hardening flags",
                     "\n".join(unhardened))
    else:
        checks.check(False, "lintian is installed", "apt-get install lintian")
    root = os.path.join(folder, "root")
    subprocess.run(["dpkg-deb", "-x", package, root], check=True)
    expected_files = ["usr/bin/skyvale", "usr/libexec/xscreensaver/skyvale-x11", "usr/libexec/xsecurelock/saver_skyvale",
                      "usr/share/xscreensaver/config/skyvale-x11.xml", "usr/share/man/man1/skyvale.1.gz",
                      "usr/share/man/man6/skyvale-x11.6.gz", "usr/bin/skyvale-wayland",
                      "usr/share/man/man1/skyvale-wayland.1.gz",
                      "usr/share/plasma/wallpapers/org.skyvale.wallpaper/metadata.json",
                      "usr/share/plasma/wallpapers/org.skyvale.wallpaper/contents/ui/main.qml"]
    missing = [f for f in expected_files if not os.path.isfile(os.path.join(root, f))]
    checks.check(not missing,
                 "the package lays out the renderer, the X11 module, its XML, the Wayland saver, the Plasma wallpaper "
                 "and the manual pages",
                 f"missing {missing}")
    check_wallpaper_timer(root, checks, folder)
    check_installed_units(build, checks, folder)
    bmp = os.path.join(folder, "unpacked.bmp")
    subprocess.run([os.path.join(root, "usr/bin/skyvale"), "render", str(PICTURE), "-o", bmp],
                   capture_output=True)
    checks.check(os.path.exists(bmp) and x_pictures.read_bmp(bmp) == renderer.picture(PICTURE, 640, 480),
                 "the unpacked renderer paints the picture")
    # The command line the settings tool makes from the XML, with every switch on (-number,
    # added below, overrides the playlist's).
    settings = ElementTree.parse(os.path.join(root, "usr/share/xscreensaver/config/skyvale-x11.xml")).getroot()
    args = [settings.find("command").get("arg")]
    for number in settings.iter("number"):
        args += number.get("arg").replace("%", number.get("default")).split()
    for switch in settings.iter("boolean"):
        args += switch.get("arg-set").split()
    checks.check(settings.get("name") == "skyvale-x11" and
                 args == ["--root", "--delay", "3", "--fade", "1", "--battery-delay", "60", "--drift", "--clock",
                          "--classic", "--shuffle", "--daily"] and
                 [s.get("arg") for s in settings.iter("string")] == ["--clock-format %", "--clock-font %",
                                                                     "--numbers %"],
                 "the settings XML names the module and offers the delay, the fade, the drift, the clock, the "
                 "classic picture, the playlist and the battery delay", str(args))
    xvfb = Xvfb(1024, 768)
    try:
        window = TestWindow(build, xvfb, 1024, 768)
        hack = subprocess.Popen([os.path.join(root, "usr/libexec/xscreensaver/skyvale-x11"), *args,
                                 "-number", str(PICTURE)], env=xvfb.env(XSCREENSAVER_WINDOW=window.id))
        catalogue = renderer.picture(PICTURE, 640, 480)
        checks.check(classic_in(xvfb, window.id, catalogue) is not None,
                     "the unpacked module takes the XML's options and shows the classic picture")
        window.destroy()
        try:
            hack.wait(timeout=3)
        except subprocess.TimeoutExpired:
            hack.kill()
            hack.wait()
        test_xsecurelock(root, renderer, checks, xvfb, 1024, 768, PICTURE)
    finally:
        xvfb.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    checks = Report()
    start = time.time()
    with tempfile.TemporaryDirectory(prefix="skyvale-x11-tests-") as folder:
        # The savers run on mains whatever machine runs the tests: a power-supply class with
        # no battery (the daemon's own runs have the machine's, and show fixed pictures).
        os.environ["SKYVALE_POWER_SUPPLY"] = os.path.join(folder, "power_supply")
        os.mkdir(os.environ["SKYVALE_POWER_SUPPLY"])
        renderer = Renderer(build, folder)
        test_pictures_and_ending(build, renderer, checks)
        test_cadence(build, renderer, checks)
        test_fade(build, renderer, checks)
        test_living(build, renderer, checks, folder)
        test_stop_at_8k(build, checks)
        test_huge_and_argb_windows(build, renderer, checks)
        test_two_monitors(build, renderer, checks, folder)
        test_visuals(build, renderer, checks)
        test_daemon(build, renderer, checks)
        test_package(build, renderer, checks, folder)
    return checks.finish("x11 tests", start)


if __name__ == "__main__":
    sys.exit(main())
