#!/usr/bin/env python3
"""skyvale-wayland under a real headless sway: exact pictures per output, the cadence, the
background under windows and the saver over them, outputs added, removed, resized and
scaled, the ways it ends, and its memory over many pictures.

Usage: wayland_tests.py --build BUILD_DIR
Prints one line a check and closes with 'N passed, N failed'."""
import argparse
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import x_pictures  # noqa: E402  (tests/x_pictures.py)
import living_frames  # noqa: E402  (tests/living_frames.py)
from sway_session import SwaySession  # noqa: E402
from check_report import Report  # noqa: E402  (tests/check_report.py)
from waiting import wait_for  # noqa: E402  (tests/waiting.py)

PICTURE = 4242
# One of the slowest pictures at 7680 x 4320 (about half a second on one core).
SLOW_8K_PICTURE = 2745
LINE = re.compile(r"^(\S+) (\d+)x(\d+) picture (\d+)$")
PAINTED = re.compile(r"^(\S+): picture \d+ shown ([\d.]+) ms after it was due$")


class Saver:
    """skyvale-wayland in the session; its --verbose lines read as they come."""

    def __init__(self, sway, program, *args):
        self.started = time.monotonic()
        self.process = sway.popen([program, "--verbose", *args], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.seen = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, matching, timeout):
        """The next line that matches (a compiled pattern), as a match, or None."""
        end = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                return None
            if line is None:
                self.lines.put(None)
                return None
            self.seen.append(line)
            found = matching.match(line)
            if found:
                return found

    def pictures(self, outputs, timeout):
        """{output: (width, height, number)} once each of outputs has shown a picture."""
        shown = {}
        end = time.monotonic() + timeout
        while set(outputs) - set(shown):
            found = self.next_line(LINE, end - time.monotonic())
            if not found:
                break
            shown[found[1]] = (int(found[2]), int(found[3]), int(found[4]))
        return shown

    def picture_at(self, output, width, height, timeout):
        """The number of the first picture the output shows at width x height, or None
        (an output can show one at an earlier size first)."""
        end = time.monotonic() + timeout
        while True:
            found = self.next_line(LINE, end - time.monotonic())
            if not found:
                return None
            if found[1] == output and (int(found[2]), int(found[3])) == (width, height):
                return int(found[4])

    def running(self):
        return self.process.poll() is None

    def ended_within(self, seconds):
        """(exit status or None, seconds taken, standard error)."""
        start = time.monotonic()
        try:
            self.process.wait(timeout=seconds + 2)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None, time.monotonic() - start, ""
        return self.process.returncode, time.monotonic() - start, self.process.stderr.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def shows(sway, output, expected, timeout=5):
    """True once the output's screenshot is exactly the expected picture."""
    return bool(wait_for(lambda: sway.screenshot(output) == expected, timeout, 0.1))


def crop(image, left, top, width, height):
    w, _, pixels = image
    rows = [pixels[3 * ((top + y) * w + left):3 * ((top + y) * w + left + width)] for y in range(height)]
    return width, height, b"".join(rows)


def test_pictures(ctx, checks):
    with SwaySession("wl-pictures", [(1024, 768), (800, 600)]) as sway:
        saver = Saver(sway, ctx.program, "--delay", "1")
        try:
            shown = saver.pictures(["HEADLESS-1", "HEADLESS-2"], 10)
            checks.check({o: s[:2] for o, s in shown.items()} == {"HEADLESS-1": (1024, 768),
                                                                    "HEADLESS-2": (800, 600)},
                         "a picture on each output, at the output's size", str(saver.seen))
            if len(shown) < 2:
                return
            checks.check(shown["HEADLESS-1"][2] != shown["HEADLESS-2"][2], "the outputs show different numbers")
            for output, (width, height, number) in sorted(shown.items()):
                checks.check(shows(sway, output, ctx.renderer.picture(number, width, height)),
                             f"{output} shows 'skyvale render {number} --size {width}x{height}' pixel for pixel")
            first = shown["HEADLESS-1"][2]
            later = saver.pictures(["HEADLESS-1"], 4)
            number = later.get("HEADLESS-1", (0, 0, first))[2]
            checks.check(number != first and
                         shows(sway, "HEADLESS-1", ctx.renderer.picture(number, 1024, 768)),
                         "a new picture at the next mark, exact")
            saver.process.send_signal(signal.SIGINT)
            status, taken, _ = saver.ended_within(1)
            checks.check(status == 0 and taken < 1, "SIGINT ends it with exit 0", f"{status} in {taken:.2f} s")
        finally:
            saver.stop()
        # A playlist on one output: its pictures in turn, each exactly as the renderer paints it.
        saver = Saver(sway, ctx.program, "--output", "HEADLESS-1", "--numbers", "100,200", "--delay", "1")
        try:
            order, exact = [], []
            for _ in range(2):
                number = saver.pictures(["HEADLESS-1"], 6).get("HEADLESS-1", (0, 0, None))[2]
                order.append(number)
                exact.append(number is not None and
                             shows(sway, "HEADLESS-1", ctx.renderer.picture(number, 1024, 768), 2))
            checks.check(order == [100, 200] and all(exact),
                         "--numbers 100,200 --delay 1: picture 100, then picture 200, pixel for pixel",
                         f"{order}, exact {exact}")
        finally:
            saver.stop()


def test_marks(ctx, checks):
    """The time from a mark to the picture on screen (the compositor's next frame with it),
    one output at a time."""
    for width, height in ((1920, 1080), (3840, 2160)):
        with SwaySession("wl-marks", [(width, height)]) as sway:
            saver = Saver(sway, ctx.program, "--delay", "0.4", "--fade", "0")
            try:
                times = []
                end = time.monotonic() + 8
                while len(times) < 7 and time.monotonic() < end:
                    found = saver.next_line(PAINTED, end - time.monotonic())
                    if found:
                        times.append(float(found[2]))
                checks.check(len(times) == 7, f"pictures every 0.4 s at {width} x {height}, each on screen",
                             str(saver.seen[-4:]))
                later = sorted(times[1:])  # the first is shown at once, with no mark before it
                if later:
                    checks.figure(f"from due to on screen at {width} x {height}: "
                                  f"median {later[len(later) // 2]:.1f} ms, "
                                  f"worst {later[-1]:.1f} ms over {len(later)} pictures")
            finally:
                saver.stop()


def test_fade(ctx, checks):
    """--delay 2 --fade 1: a frame caught during the fade is the two pictures mixed with one
    weight for every pixel, and the fade ends on the next picture exactly."""
    with SwaySession("wl-fade", [(640, 480)]) as sway:
        saver = Saver(sway, ctx.program, "--delay", "2", "--fade", "1")
        try:
            first = saver.picture_at("HEADLESS-1", 640, 480, 10)
            before = ctx.renderer.picture(first, 640, 480) if first is not None else None
            checks.check(before is not None and shows(sway, "HEADLESS-1", before), "the first picture, exact")
            # Its line comes with the fade's first frame.
            second = saver.picture_at("HEADLESS-1", 640, 480, 4)
            frames = []
            end = time.monotonic() + 1.0
            while time.monotonic() < end:
                frames.append(sway.screenshot("HEADLESS-1"))
            after = ctx.renderer.picture(second, 640, 480) if second is not None else None
            checks.check(after is not None and shows(sway, "HEADLESS-1", after),
                         f"the fade ends on picture {second} exactly as 'skyvale render' paints it")
            if before is None or after is None:
                return
            fading = [f for f in frames if f and f[2] not in (before[2], after[2])]
            weights = [x_pictures.mix_weight(before, after, f) for f in fading[::max(1, len(fading) // 6)]]
            checks.figure(f"fade frames caught in 1 s: {len(fading)}; weights {[w for w, _ in weights]}")
            checks.check(bool(fading) and all(0 < w < 256 and wrong == 0 for w, wrong in weights),
                         "every frame caught during the fade mixes the two pictures with one weight for every pixel",
                         str(weights))
            checks.check([w for w, _ in weights] == sorted(w for w, _ in weights), "the weight only rises")
        finally:
            saver.stop()


def test_input(ctx, checks):
    with SwaySession("wl-input", [(1024, 768)]) as sway:
        saver = Saver(sway, ctx.program, "--number", str(PICTURE))
        try:
            ready = saver.pictures(["HEADLESS-1"], 10)
            # A keyboard that comes and goes (wtype -M sets the modifiers without pressing a
            # key: the saver stays), then another one, as when a keyboard is plugged in again.
            shifted = sway.run(["wtype", "-s", "300", "-M", "shift", "-m", "shift"])
            stayed = shifted.returncode == 0 and not wait_for(lambda: not saver.running(), 0.3)
            typed = sway.type_keys("x", settle_ms=300)
            status, taken, _ = saver.ended_within(2)
            checks.check(ready and stayed and typed.returncode == 0 and status == 0,
                         "the saver ends on a key (wtype), exit 0, also from a keyboard plugged in later",
                         f"stayed after Shift {stayed}; {typed.stderr.strip()} status {status}")
        finally:
            saver.stop()
        pointer = sway.popen([ctx.virtual_pointer], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            checks.check(pointer.stdout.readline().strip() == "ready", "a virtual pointer joins the seat")

            def move(command):
                pointer.stdin.write(command + "\n")
                pointer.stdin.flush()
                return pointer.stdout.readline().strip() == "done"

            # The pointer shows over the background, and the saver hides it.
            move("move 300 300")
            background = Saver(sway, ctx.program, "--background", "--number", str(PICTURE))
            saver = None
            try:
                background.pictures(["HEADLESS-1"], 10)
                seen = wait_for(lambda: sway.screenshot("HEADLESS-1", cursor=True) not in
                                (None, ctx.renderer.picture(PICTURE, 1024, 768)), 3)
                saver = Saver(sway, ctx.program, "--number", str(PICTURE + 1))
                saver.pictures(["HEADLESS-1"], 10)
                move("move 1 0")
                hidden = wait_for(lambda: sway.screenshot("HEADLESS-1", cursor=True) ==
                                  ctx.renderer.picture(PICTURE + 1, 1024, 768), 3)
                checks.check(seen and hidden, "the pointer shows over the background and the saver hides it",
                             f"shown over the background {seen}, hidden by the saver {hidden}")
            finally:
                background.stop()
                if saver:
                    saver.stop()
            for name, commands in (("a move beyond 4 pixels", ["move 20 0"]), ("a button", ["press"])):
                saver = Saver(sway, ctx.program, "--number", str(PICTURE))
                try:
                    saver.pictures(["HEADLESS-1"], 10)
                    # The first touch tells where the pointer is; a jitter of 3 pixels keeps it.
                    move("move 1 1")
                    move("move 2 2")
                    time.sleep(0.3)
                    still = saver.running()
                    for command in commands:
                        move(command)
                    status, taken, _ = saver.ended_within(2)
                    checks.check(still and status == 0,
                                 f"a pointer jitter of 3 pixels keeps it; {name} ends it, exit 0",
                                 f"running after jitter {still}, status {status}")
                finally:
                    saver.stop()
        finally:
            pointer.stdin.close()
            pointer.wait()


def test_layers(ctx, checks):
    config = 'for_window [app_id="skyvale-test-window"] floating enable, resize set 200 150, move position 0 0'
    with SwaySession("wl-layers", [(1024, 768)], config=config) as sway:
        expected = ctx.renderer.picture(PICTURE, 1024, 768)
        background = Saver(sway, ctx.program, "--background", "--number", str(PICTURE))
        window = None
        try:
            shown = background.pictures(["HEADLESS-1"], 10)
            checks.check(bool(shown) and shows(sway, "HEADLESS-1", expected), "--background paints the output")
            window = sway.popen([ctx.test_window, "ff00ff"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            window.stdout.readline()

            def window_on_top():
                shot = sway.screenshot("HEADLESS-1")
                return shot and crop(shot, 0, 0, 200, 150)[2] == b"\xff\x00\xff" * (200 * 150) and \
                    crop(shot, 0, 150, 1024, 618) == crop(expected, 0, 150, 1024, 618)
            checks.check(bool(wait_for(window_on_top, 5)), "a window shows over the background, the picture around it")
            saver = Saver(sway, ctx.program, "--number", str(PICTURE + 1))
            try:
                over = saver.pictures(["HEADLESS-1"], 10)
                checks.check(bool(over) and
                             shows(sway, "HEADLESS-1", ctx.renderer.picture(PICTURE + 1, 1024, 768)),
                             "the saver covers the window")
            finally:
                saver.stop()
            checks.check(sway.type_keys("x", settle_ms=300).returncode == 0 and
                         not wait_for(lambda: not background.running(), 0.5),
                         "--background takes no input: a key leaves it running")
        finally:
            if window:
                window.stdin.close()
                window.wait()
            background.stop()
        # The classic picture: the catalogue picture in the middle, tiles around it.
        saver = Saver(sway, ctx.program, "--classic", "--number", str(PICTURE))
        try:
            saver.pictures(["HEADLESS-1"], 10)
            catalogue = ctx.renderer.picture(PICTURE, 640, 480)

            def classic():
                shot = sway.screenshot("HEADLESS-1")
                return shot and crop(shot, 192, 144, 640, 480) == catalogue and \
                    crop(shot, 0, 0, 192, 144)[2].count(0) < 192 * 144 * 3 // 2
            checks.check(bool(wait_for(classic, 5)), "--classic: the catalogue picture centred, grey tiles around it")
        finally:
            saver.stop()


def test_outputs(ctx, checks):
    with SwaySession("wl-outputs", [(1024, 768)]) as sway:
        saver = Saver(sway, ctx.program, "--number", str(PICTURE))
        try:
            saver.pictures(["HEADLESS-1"], 10)
            added = sway.add_output(800, 600)
            checks.check(saver.picture_at(added, 800, 600, 10) == PICTURE and
                         shows(sway, added, ctx.renderer.picture(PICTURE, 800, 600)),
                         "an output added gets its picture")
            sway.set_mode("HEADLESS-1", 1280, 720)
            checks.check(saver.picture_at("HEADLESS-1", 1280, 720, 10) == PICTURE and
                         shows(sway, "HEADLESS-1", ctx.renderer.picture(PICTURE, 1280, 720)),
                         "a mode change repaints at the new size")
            sway.set_mode(added, 1600, 1200, scale=2)
            checks.check(saver.picture_at(added, 1600, 1200, 10) == PICTURE and
                         shows(sway, added, ctx.renderer.picture(PICTURE, 1600, 1200)),
                         "an output at scale 2 gets a buffer at its full pixel size")
            sway.set_mode(added, 1920, 1080, scale=1.5)
            checks.check(saver.picture_at(added, 1920, 1080, 10) == PICTURE and
                         shows(sway, added, ctx.renderer.picture(PICTURE, 1920, 1080)),
                         "at scale 1.5 too (through a viewport), pixel for pixel")
            # Beyond the largest picture (its own buffer would pass 2 GiB at scale 2): the
            # largest picture in its proportions, stretched; the other output keeps its own.
            sway.set_mode(added, 16000, 9000, scale=2)
            huge = saver.picture_at(added, 7680, 4320, 30)
            checks.check(huge == PICTURE and saver.running() and
                         shows(sway, "HEADLESS-1", ctx.renderer.picture(PICTURE, 1280, 720)),
                         "an output of 16000 x 9000 pixels gets the largest picture, 7680 x 4320, stretched, "
                         "and the other output keeps its picture", str(saver.seen[-3:]))
        finally:
            saver.stop()
        _, _, errors = saver.ended_within(1)
        checks.check(errors.count("more pixels than the largest picture") == 1,
                     "and that is said once", errors)
        only = Saver(sway, ctx.program, "--number", str(PICTURE), "--output", "HEADLESS-2")
        try:
            shown = only.pictures(["HEADLESS-2"], 10)
            time.sleep(0.3)
            checks.check(list(shown) == ["HEADLESS-2"] and
                         not any(line.startswith("HEADLESS-1 ") for line in only.seen) and
                         sway.screenshot("HEADLESS-1") != ctx.renderer.picture(PICTURE, 1280, 720),
                         "--output NAME covers that output only")
        finally:
            only.stop()
    # Headless outputs cannot be taken away in this sway: its outputs as X windows can.
    with SwaySession("wl-removal", [(800, 600), (640, 480)], backend="x11") as sway:
        saver = Saver(sway, ctx.program, "--delay", "0.5")
        try:
            saver.pictures(["X11-1", "X11-2"], 10)
            sway.remove_output("X11-2")
            removed = saver.next_line(re.compile(r"^X11-2: removed$"), 5)
            # The other output goes on with its pictures; the removed one has none.
            later = [saver.next_line(LINE, 3) for _ in range(3)]
            checks.check(bool(removed) and all(m and m[1] == "X11-1" for m in later) and saver.running(),
                         "an output removed loses its surface; the others go on",
                         str(saver.seen[-5:]))
        finally:
            saver.stop()


def test_ending(ctx, checks):
    with SwaySession("wl-ending", [(7680, 4320), (7680, 4320)]) as sway:
        # The render thread paints one 8K picture after the other (about half a second each for
        # this one), so the output painted second waits for two: until its picture is ready it
        # shows black, and SIGTERM in the meantime comes mid-render.
        outputs = ["HEADLESS-1", "HEADLESS-2"]
        empty = {name: sway.screenshot(name) for name in outputs}
        saver = Saver(sway, ctx.program, "--number", str(SLOW_8K_PICTURE))
        try:
            shots, pending = [], set(outputs)
            while pending and saver.running() and shots.count("black") < 2 and len(shots) < 20:
                target = max(pending)
                shot = sway.screenshot(target)
                while found := saver.next_line(LINE, 0):
                    pending.discard(found[1])
                if target in pending:
                    shots.append("empty" if shot == empty[target] else
                                 "black" if shot and shot[2].count(0) == len(shot[2]) else "other")
            checks.check("black" in shots and "other" not in shots,
                         "until the first picture is ready the output is black, never anything else", str(shots))
            if not pending or not saver.lines.empty():
                # Painted already (a fast machine): the next one, with --delay 0, is being painted.
                saver.stop()
                saver = Saver(sway, ctx.program, "--delay", "0")
                saver.pictures(["HEADLESS-1"], 20)
            saver.process.terminate()
            status, taken, _ = saver.ended_within(1)
            checks.check(status == 0 and taken < 1,
                         "SIGTERM at 7680 x 4320 mid-render ends it within a second, exit 0",
                         f"status {status} in {taken:.2f} s")
        finally:
            saver.stop()
        saver = Saver(sway, ctx.program, "--number", str(PICTURE))
        try:
            saver.pictures(["HEADLESS-1"], 20)
            sway.kill_compositor()
            status, taken, error = saver.ended_within(1)
            checks.check(status == 1 and taken < 1 and "compositor" in error,
                         "the compositor killed: it ends within a second with a message, exit 1",
                         f"{status} in {taken:.2f} s: {error}")
        finally:
            saver.stop()
    bare = subprocess.Popen([ctx.bare_compositor], env={"XDG_RUNTIME_DIR": ctx.folder}, stdout=subprocess.PIPE,
                            text=True)
    try:
        socket = bare.stdout.readline().strip()
        refused = subprocess.run([ctx.program], env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": ctx.folder,
                                                      "WAYLAND_DISPLAY": socket}, capture_output=True, text=True,
                                 timeout=10)
        checks.check(refused.returncode == 1 and "has no layer-shell (zwlr_layer_shell_v1)" in refused.stderr,
                     "a compositor without the layer-shell: a message that says so and exit 1",
                     f"{refused.returncode}: {refused.stderr}")
    finally:
        bare.kill()
        bare.wait()
    # The compositor closes the surface of an output that stays: the program ends, exit 0.
    bare = subprocess.Popen([ctx.bare_compositor, "--closing"], env={"XDG_RUNTIME_DIR": ctx.folder},
                            stdout=subprocess.PIPE, text=True)
    try:
        socket = bare.stdout.readline().strip()
        closed = subprocess.run([ctx.program, "--verbose"], env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": ctx.folder,
                                                                 "WAYLAND_DISPLAY": socket},
                                capture_output=True, text=True, timeout=10)
        checks.check(closed.returncode == 0 and "BARE-1: the compositor closed the surface" in closed.stdout,
                     "the compositor's closed event ends it, exit 0",
                     f"{closed.returncode}: {closed.stdout} {closed.stderr}")
    finally:
        bare.kill()
        bare.wait()
    nowhere = subprocess.run([ctx.program], env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": ctx.folder,
                                                  "WAYLAND_DISPLAY": "skyvale-nothing-here"},
                             capture_output=True, text=True, timeout=10)
    checks.check(nowhere.returncode == 1 and "cannot connect to a Wayland compositor" in nowhere.stderr,
                 "no compositor: a message and exit 1", nowhere.stderr)


def test_memory(ctx, checks):
    with SwaySession("wl-memory", [(1920, 1080)]) as sway:
        saver = Saver(sway, ctx.program, "--delay", "0")
        try:
            def rss_kb():
                with open(f"/proc/{saver.process.pid}/status") as status:
                    return int(next(line for line in status if line.startswith("VmRSS:")).split()[1])
            count = 0
            start = time.monotonic()
            samples = {}
            while count < 200 and time.monotonic() - start < 120:
                if not saver.next_line(LINE, 10):
                    break
                count += 1
                if count >= 20:
                    samples[count] = rss_kb()
            # Pictures and frames (6 and 8 MiB here) come and go whole, and whether one more is
            # alive when RSS is read swings with the render thread's timing. A leak raises the
            # floor: one of 50 kB a picture passes a frame's worth over these 180 pictures.
            early = min((kb for n, kb in samples.items() if n <= 70), default=0)
            late = min((kb for n, kb in samples.items() if n >= 150), default=0)
            checks.check(count == 200 and late - early < 8192,
                         "RSS flat over 200 pictures at 1920 x 1080 (its least over the last 50 within a "
                         "frame's 8 MiB of its least over the 20th to the 70th)",
                         f"{count} pictures, {early} kB then {late} kB" if count >= 20 else "")
            if count == 200:
                checks.figure(f"200 pictures at 1920 x 1080 in {time.monotonic() - start:.1f} s, "
                              f"RSS {early} kB then {late} kB")
        finally:
            saver.stop()


def cpu_seconds(pid):
    """The process's user and system time so far, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_living(ctx, checks):
    """The clock over a fixed picture, the drift, and rest with the outputs' DPMS off."""
    with SwaySession("wl-living", [(640, 480)]) as sway:
        picture = ctx.renderer.picture(PICTURE, 640, 480)
        saver = Saver(sway, ctx.program, "--number", str(PICTURE), "--clock")
        try:
            shown = saver.picture_at("HEADLESS-1", 640, 480, 10) is not None
            shot = wait_for(lambda: (lambda s: s if s and s != picture and s[2].count(0) != len(s[2]) else None)(
                sway.screenshot("HEADLESS-1")), 5, 0.05) if shown else None
            box = living_frames.changed_box(shot, picture) if shot else None
            share = (box[2] - box[0]) * (box[3] - box[1]) / (640 * 480) if box else 0
            checks.check(box is not None and 0 < share < 0.06 and box[0] > 320 and box[1] > 240,
                         "--clock: the output shows the picture but for the clock's box, near the bottom-right "
                         "corner (under 6 % of it)", f"box {box}, {share:.1%}")
            now = time.time()
            # The session runs in the C locale: hours and minutes.
            expected = {time.strftime("%H:%M", time.localtime(now + d)) for d in (-60, 0, 60)}
            text = living_frames.read_text(shot, box) if box else ""
            checks.check(text in expected, "--clock: the box reads the time", f"read {text!r}")
        finally:
            saver.stop()

        day = 19  # hills by day: no black row or column of its own
        saver = Saver(sway, ctx.program, "--number", str(day), "--drift", "--delay", "60")
        try:
            shown = saver.picture_at("HEADLESS-1", 640, 480, 10) is not None
            time.sleep(0.5)
            first = sway.screenshot("HEADLESS-1") if shown else None
            time.sleep(2.5)
            later = sway.screenshot("HEADLESS-1") if shown else None
            if first is None or later is None:
                checks.check(False, "--drift: pictures come")
            else:
                still = living_frames.reduced(ctx.renderer.picture(day, 640, 480))
                apart = [living_frames.mean_difference(living_frames.reduced(f), still) for f in (first, later)]
                checks.figure(f"--drift: frames reduced to 160 x 120 are {apart[0]:.1f} and {apart[1]:.1f} levels "
                              "from the picture")
                checks.check(first != later and max(apart) < 8,
                             "--drift: frames 2.5 s apart differ, and each, reduced to 160 x 120, is close to the "
                             "picture reduced the same way", str(apart))
                checks.check(not living_frames.shows_an_edge(first) and not living_frames.shows_an_edge(later),
                             "--drift: no frame shows the painting's edge")
        finally:
            saver.stop()

        # No frame callbacks, and the saver rests: here a fullscreen window over the background,
        # which sway then leaves unpainted. (This sway's headless outputs ignore "dpms off":
        # their frames go on, and get_outputs still says dpms true.)
        saver = Saver(sway, ctx.program, "--background", "--number", "19", "--drift", "--delay", "60")
        window = None
        try:
            shown = bool(saver.pictures(["HEADLESS-1"], 10))
            drifting = cpu_seconds(saver.process.pid)
            time.sleep(1.0)
            drifting = cpu_seconds(saver.process.pid) - drifting
            window = sway.popen([ctx.test_window, "ff00ff"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            window.stdout.readline()
            sway.command('[app_id="skyvale-test-window"] fullscreen enable')
            time.sleep(1.5)  # the callback awaited is late after a second
            resting = cpu_seconds(saver.process.pid)
            time.sleep(3.0)
            resting = cpu_seconds(saver.process.pid) - resting
            checks.figure(f"--background --drift at 640 x 480: {drifting:.2f} s of CPU in 1 s drifting, "
                          f"{resting:.2f} s in 3 s covered")
            checks.check(shown and drifting > 0 and resting <= 0.02,
                         "with no frame callbacks coming (a fullscreen window over the background) the saver's "
                         "CPU time stays flat over 3 s", f"{resting:.2f} s in 3 s, {drifting:.2f} s in 1 s before")
            window.stdin.close()
            window.wait()
            window = None
            before = sway.screenshot("HEADLESS-1")
            moved = wait_for(lambda: (lambda s: s if s and s != before else None)(sway.screenshot("HEADLESS-1")),
                             5, 0.1)
            checks.check(moved is not None and saver.running(), "uncovered, the drift goes on")
        finally:
            if window:
                window.stdin.close()
                window.wait()
            saver.stop()


class Context:
    pass


def test_command_line(ctx, checks):
    """What the program says before it reaches a compositor: its version, a usage error in
    one line with a pointer to the help, and a help that cannot be written."""
    def run(*args, shell=None):
        return subprocess.run(shell or [ctx.program, *args], shell=bool(shell), capture_output=True, text=True,
                              timeout=10, env={k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"})
    version = run("--version")
    checks.check(version.returncode == 0 and
                 re.fullmatch(r"skyvale-wayland \d+\.\d+\.\d+\n", version.stdout),
                 "--version prints its name and version", version.stdout + version.stderr)
    hint = "Run 'skyvale-wayland --help' for more.\n"
    for args, message in ((["--number", "12a"], "skyvale-wayland: --number: '12a' is not an image number\n"),
                          (["--number", "40000"], "skyvale-wayland: Image number must be in the range of "
                                                  "[0,32767].\n"),
                          (["--bogus"], "skyvale-wayland: unknown option '--bogus'\n")):
        usage = run(*args)
        checks.check(usage.returncode == 2 and usage.stderr == message + hint and usage.stdout == "",
                     f"{' '.join(args)}: one line and the pointer to the help, exit 2",
                     f"exit {usage.returncode}: {usage.stderr!r}")
    for option in ("--help", "--version"):
        full = run(shell=f"'{ctx.program}' {option} >/dev/full")
        checks.check(full.returncode == 1 and "No space left on device" in full.stderr,
                     f"{option} into a full disk fails with a message", full.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    checks = Report()
    start = time.time()
    ctx = Context()
    with tempfile.TemporaryDirectory(prefix="skyvale-wayland-tests-") as folder:
        os.chmod(folder, 0o755)
        ctx.folder = folder
        ctx.renderer = x_pictures.ExpectedPictures(os.path.join(build, "skyvale"), folder)
        # The session's user runs copies that it can read, whatever the build folder's modes.
        for name, source in (("program", "skyvale-wayland"), ("virtual_pointer", "tests/wayland_virtual_pointer"),
                             ("test_window", "tests/wayland_test_window"),
                             ("bare_compositor", "tests/wayland_bare_compositor")):
            target = os.path.join(folder, os.path.basename(source))
            shutil.copy2(os.path.join(build, source), target)
            os.chmod(target, 0o755)
            setattr(ctx, name, target)
        for test in (test_command_line, test_pictures, test_fade, test_input, test_layers, test_outputs, test_ending, test_marks,
                     test_memory, test_living):
            began = time.monotonic()
            try:
                test(ctx, checks)
            except Exception as error:  # a harness failure fails the run, naming the test
                checks.check(False, f"{test.__name__} ran", repr(error))
            checks.figure(f"{test.__name__}: {time.monotonic() - began:.1f} s")
    return checks.finish("wayland tests", start)


if __name__ == "__main__":
    sys.exit(main())
