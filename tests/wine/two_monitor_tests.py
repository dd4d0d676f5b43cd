"""The full-screen saver on two monitors of Xorg with the dummy driver: a picture of
its own on each, the margins, the second head going and coming back."""
import os
import subprocess
import time

from wine_harness import (SCENE_W, SCENE_H, GOLDEN, PRIMARY, SECOND, DESKTOP_W, DESKTOP_H, TWO_MONITORS, check,
                          wait_for, bmp_rows, picture_mismatch, picture_summary, margin_tiled_soon)
from saver_tests import ends_on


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
        wait_for(lambda: (s.helper("monitors") or "").splitlines() == wanted, 10, 0.2)
        s.helper("displaychange", "Screen Saver")

    def client_becomes(area):
        return wait_for(lambda: s.client("Screen Saver"), 10, 0.2, until=lambda got: got == area)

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
