#!/usr/bin/env python3
"""Uses Skyvale.scr under Wine in a virtual X display the way a person would: the
settings dialog, the full-screen saver and the preview, skyvale.exe against the native
renderer and the golden manifest, skyvale.exe wallpaper; then the full-screen saver
again on a desktop of two monitors, made by a real Xorg server with its dummy video
driver. The harness is wine_harness.py, each group of tests a file of its own. Exits
non-zero and names the check when one fails.

Usage: run_wine_tests.py --scr Skyvale.scr --helper window_helper.exe --renderer skyvale --exe skyvale.exe
                         [--monitors one|two|both] [--templates DIR] [--keep] [--name NAME]
"""
import argparse
import signal
import subprocess
import sys
import time

from wine_harness import PRIMARY, SECOND, Fatal, Session, check
from check_report import report
import wallpaper_checks
from dialog_tests import dialog_tests
from preview_tests import preview_picture_tests, preview_tests
from renderer_tests import manifest_tests, renderer_tests
from saver_tests import saver_tests
from two_monitor_tests import two_monitor_tests


def timed(what, run, *args):
    """Runs a group of tests, then says how long it took."""
    t0 = time.time()
    try:
        return run(*args)
    finally:
        print(f"-- {what} took {time.time() - t0:.1f} s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scr", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--exe", required=True, help="skyvale.exe, the renderer built for Windows")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--name", default="wine", help="what the closing line calls this run")
    parser.add_argument("--templates", help="booted prefixes (prefixes.py DIR) to copy; without it one is booted")
    parser.add_argument("--monitors", choices=("one", "two", "both"), default="both",
                        help="the tests on one monitor (Xvfb), on two (Xorg's dummy driver), or both in turn")
    args = parser.parse_args()
    # Ended from outside (wine-tests ending early): the servers and prefixes are still stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    s = Session(args)
    started = time.time()
    one, two = args.monitors in ("one", "both"), args.monitors in ("two", "both")
    try:
        t0 = time.time()
        if one:
            s.start_display()
        if two:
            try:
                s.start_two_monitor_display()
            except (Fatal, subprocess.CalledProcessError) as e:
                # The tests on one monitor can still run.
                check(False, "Xorg with the dummy driver shows two monitors", str(e))
                s.two_env = None
        print(f"-- the X servers and Wine prefixes took {time.time() - t0:.1f} s")
        if one:
            timed("skyvale.exe against the native renderer", renderer_tests, s)
            timed("skyvale.exe on the golden manifest", manifest_tests, s)
            timed("the settings dialog", dialog_tests, s)
            timed("the full-screen saver", saver_tests, s)
            timed("the preview", preview_tests, s)
        # Before the two-monitor saver tests, which leave the second head at another mode.
        wallpaper_checks.wallpaper_tests(s, check, s.wine_envs[0] if one else None, s.two_env,
                                         [(x0, y0, x1 - x0, y1 - y0) for x0, y0, x1, y1 in (PRIMARY, SECOND)])
        if one:
            # Last on this prefix: its virtual desktop leaves the prefix's monitor at 320 x 240.
            timed("the preview's picture", preview_picture_tests, s)
        if s.two_env:
            timed("the saver on two monitors", two_monitor_tests, s)
    except Fatal as e:
        check(False, str(e))
    finally:
        s.close()
    return report.finish(args.name, started)


if __name__ == "__main__":
    sys.exit(main())
