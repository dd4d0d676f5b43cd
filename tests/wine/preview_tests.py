"""The preview (/p HWND) in a parent window of the test's own."""
import subprocess
import time

from wine_harness import SAVER_CLASS, check, wait_for, picture_is_shown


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

    def saver_child():
        lines = (s.helper("children", "Preview Parent") or "").splitlines()
        return next((line.split(" ", 3) for line in lines if line.startswith(SAVER_CLASS + " ")), None)
    child = wait_for(saver_child, 15, 0.2)
    check(child is not None and child[1:] == ["320", "240", "Preview"],
          "/p makes the child window \"Preview\" filling the parent's 320 x 240 client area",
          str(child))
    check(s.saver_windows() == 0, "the preview is a child window, not a full-screen saver")
    if area:
        x0, y0, w, h = area
        if wait_for(lambda: picture_is_shown(s.screenshot(), (x0, y0, x0 + w, y0 + h)), 3, 0.2):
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
