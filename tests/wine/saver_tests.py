"""The full-screen saver (/s) on one monitor: the picture centred in grey tiles, one
saver at a time, new pictures, and the end on a key press or a mouse move."""
import subprocess
import time

from wine_harness import (SCREEN_W, SCREEN_H, CENTRED, check, wait_for, picture_is_shown, picture_summary,
                          margin_tiled_soon)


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
