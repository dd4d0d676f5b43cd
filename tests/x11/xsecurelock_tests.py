"""skyvale-x11 as xsecurelock's saver, through the module the package installs in
xsecurelock's helper folder: the real xsecurelock on the x11 tests' virtual X server shows
picture N exactly, and ending the lock ends the saver at once."""
import os
import subprocess
import tempfile
import time

import x_pictures
from waiting import wait_for


def running(pids):
    """Those of pids that still run (a process ended but not yet reaped is not running)."""
    alive = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                    alive.append(pid)
        except FileNotFoundError:
            pass
    return alive


def test_xsecurelock(root, renderer, checks, xvfb, width, height, number):
    """root: the unpacked package; xvfb: a virtual X server of width x height."""
    module = os.path.join(root, "usr/libexec/xsecurelock/saver_skyvale")
    if not checks.check(os.access(module, os.X_OK), "the package installs saver_skyvale in xsecurelock's helper folder"):
        return
    # As the module names it: from xsecurelock's folder to the saver daemon's, beside it.
    saver = os.path.join(root, "usr/libexec/xsecurelock/../xscreensaver/skyvale-x11") + f" -root -number {number}"
    # Its messages go to a file: the saver it starts holds what it is given for them.
    errors = tempfile.TemporaryFile("w+")
    lock = subprocess.Popen(["xsecurelock"], env=xvfb.env(XSECURELOCK_SAVER=module,
                                                          XSECURELOCK_SKYVALE_OPTIONS=f"-number {number}"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)

    def said():
        errors.seek(0)
        return errors.read().strip()[-600:]
    try:
        want = renderer.picture(number, width, height)
        shown = wait_for(lambda: x_pictures.screenshot(xvfb.env()), 20, 0.2, until=lambda got: got == want)
        savers = running(subprocess.run(["pgrep", "-f", saver], capture_output=True, text=True).stdout.split())
        checks.check(shown == want and len(savers) == 1,
                     f"xsecurelock with XSECURELOCK_SAVER=saver_skyvale shows picture {number} exactly, "
                     "from one skyvale-x11 on its one monitor",
                     f"savers {savers}; xsecurelock: {said()}")
        lock.terminate()
        ended = time.monotonic()
        lock.wait(timeout=10)
        left = wait_for(lambda: running(savers), 5, 0.01, until=lambda still: not still)
        taken = time.monotonic() - ended
        checks.check(savers and not left and taken < 1, "ending the lock ends the saver at once",
                     f"{left} still running after {taken:.2f} s")
    finally:
        if lock.poll() is None:
            lock.kill()
            lock.wait()
        errors.close()
