"""skyvale lock on the wallpaper tests' headless sway (wallpaper_tests.py starts it): swaylock
locks the screen with each output's picture at its size, as grim sees the outputs; the
files are gone once the screen is locked and stay gone after it is unlocked; and the
refusals (no swaylock, a compositor that is not a wlroots one, no Wayland session) say so
on one line, exit 1 and leave the wallpaper folder as it was."""
import os
import re
import shutil
import signal
import subprocess

from check_report import check
from waiting import wait_for

OUTPUT_LINE = re.compile(r"^output (\S+) (\d+)x(\d+)\+(\d+)\+(\d+): picture (\d+) at (\d+)x(\d+)$")


class LockRun:
    """One run of skyvale lock: its exit status, output, and the (output, picture, w, h) it named."""

    def __init__(self, result):
        self.status = result.returncode
        self.out = result.stdout
        self.err = result.stderr
        self.outputs = [(m.group(1), int(m.group(6)), int(m.group(7)), int(m.group(8)))
                        for m in map(OUTPUT_LINE.match, self.out.splitlines()) if m]
        self.files = [line[5:] for line in self.out.splitlines() if line.startswith("file ")]

    def __str__(self):
        return f"exit {self.status}; out: {self.out.strip()[-400:]}; err: {self.err.strip()[-400:]}"


def sway_lock_tests(s, sway, renderer, data, wallpaper_shares):
    """wallpaper_shares: what each output shows as the wallpaper, which is on show as the
    lock begins (the span of picture 16, its numbered files in the folder)."""
    folder = os.path.join(data, "skyvale", "wallpapers")
    errors = os.path.join(sway.folder, "lock-errors.txt")

    def lock(*args, **env):
        # swaylock's process stays once the screen is locked: its error output goes to a
        # file, so that nothing waits on a pipe it holds.
        with open(errors, "w") as err:
            os.chown(errors, sway.uid, sway.gid)
            done = sway.run([renderer, "lock", *map(str, args)], timeout=120, capture_output=False,
                            stdout=subprocess.PIPE, stderr=err,
                            env=dict({"XDG_DATA_HOME": data}, **env))
        with open(errors) as err:
            done.stderr = err.read()
        return LockRun(done)

    def lockers():
        return subprocess.run(["pgrep", "-u", sway.user, "-x", "swaylock"], capture_output=True,
                              text=True).stdout.split()

    def screens():
        return [sway.screenshot(name) for name in ("HEADLESS-1", "HEADLESS-2")]

    def lock_files():
        return [n for n in os.listdir(folder) if n.startswith("skyvale-lock-")]

    before = sorted(os.listdir(folder))
    # The default: the pictures after the wallpaper's (16, spanning both outputs).
    run = lock()
    wanted = [s.render(n, w, h) for _, n, w, h in run.outputs]
    shown = wait_for(screens, 10, 0.2, until=lambda got: got == wanted)
    check(run.status == 0 and "after the wallpaper's pictures: 17\n" in run.out
          and run.outputs == [("HEADLESS-1", 17, 1024, 768), ("HEADLESS-2", 18, 800, 600)] and len(run.files) == 2,
          "lock: by default pictures 17 and 18, after the wallpaper's 16, each output at its size", str(run))
    check(shown == wanted, "lock: swaylock shows each output its picture, pixel for pixel (grim -o)")
    pids = lockers()
    check(pids and not lock_files() and sorted(os.listdir(folder)) == before,
          "lock: once the screen is locked skyvale lock has returned, swaylock runs on and the lock's files are gone",
          f"swaylock {pids}, folder {sorted(os.listdir(folder))}")
    for pid in pids:
        os.kill(int(pid), signal.SIGUSR1)  # swaylock's own way to unlock
    gone = wait_for(lambda: not lockers(), 10)
    back = wait_for(screens, 10, 0.2, until=lambda got: got == wallpaper_shares)
    check(gone and back == wallpaper_shares and sorted(os.listdir(folder)) == before,
          "lock: unlocked, the wallpaper shows again and nothing of the lock is left")

    # swaylock's own options are passed on after "--": one it refuses, and the lock fails whole.
    refused = lock(5, "--", "--no-such-option")
    # Its password checker, a process of its own, ends a moment after it.
    check(refused.status == 1 and refused.err.strip().splitlines()[-1:] ==
          ["skyvale lock: swaylock could not lock the screen (exit status 1)"] and wait_for(lambda: not lockers(), 5)
          and sorted(os.listdir(folder)) == before,
          "lock: an option swaylock refuses is passed on; exit 1, its files removed",
          f"{refused}; swaylock {lockers()}; folder {sorted(os.listdir(folder))}")

    daily = lock("--daily", "--date", "2026-12-25", "--dry-run")
    check(daily.status == 0 and daily.outputs == [("HEADLESS-1", 24181, 1024, 768), ("HEADLESS-2", 24182, 800, 600)]
          and "run swaylock -f -i HEADLESS-1:" in daily.out and sorted(os.listdir(folder)) == before,
          "lock: --daily --date --dry-run names that day's picture and the next and locks nothing", str(daily))

    def refusal(run, message, what):
        lines = run.err.splitlines()
        check(run.status == 1 and len(lines) == 1 and lines[0].startswith("skyvale lock: " + message) and
              not lockers() and sorted(os.listdir(folder)) == before, what, str(run))

    refusal(lock(5, PATH="/nonexistent"), "swaylock not found (Debian: swaylock)",
            "lock: without swaylock one line, exit 1, nothing written")
    refusal(lock(5, WAYLAND_DISPLAY=""), "no Wayland session",
            "lock: outside a Wayland session one line, exit 1, nothing written")
    # A compositor of the tests' own with no output management, as a compositor that is not a wlroots one.
    bare = os.path.join(sway.folder, "bare_compositor")
    shutil.copy2(s.bare_compositor, bare)
    os.chmod(bare, 0o755)
    compositor = sway.popen([bare], stdout=subprocess.PIPE, text=True)
    try:
        socket = compositor.stdout.readline().strip()
        refusal(lock(5, WAYLAND_DISPLAY=socket, SWAYSOCK=""),
                "this compositor is not a wlroots one (wlr-randr: compositor doesn't support "
                "wlr-output-management-unstable-v1)",
                "lock: on a compositor that is not a wlroots one one line, exit 1, nothing written")
    finally:
        compositor.kill()
        compositor.wait()
