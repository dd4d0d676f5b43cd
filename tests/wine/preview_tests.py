"""The preview (/p HWND): the saver as a child window of a parent window of the test's own,
and its picture, in a virtual desktop whose desktop window is the parent."""
import os
import subprocess

from wine_harness import SAVER_CLASS, Fatal, Screen, bmp_rows, check, wait_for, picture_is_shown

PREVIEW_W, PREVIEW_H = 320, 240


def preview_tests(s):
    print("== preview (/p HWND)")
    # The parent closes when told, or after 30 seconds.
    parent = subprocess.Popen(["wine", s.helper_exe, "parent", "320", "240", "30"], env=s.env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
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
        parent.stdin.write("close\n")
        parent.stdin.flush()
        parent.wait(timeout=15)
        code = proc.wait(timeout=8)
        check(code == 0, "the preview ends with its parent window", str(code))
    except (BrokenPipeError, subprocess.TimeoutExpired) as e:
        check(False, "the preview ends with its parent window", str(e))


def image_number_from_ticks(ticks):
    """The number of the picture the saver draws at that tick count."""
    t = ticks & 0x7FFF
    return ((t & 0x1F) << 10) | (t >> 5)


def reduced_pictures(s, numbers):
    """Each picture of numbers reduced to the preview's size by area averaging, as RGB rows
    joined: the native renderer's contact sheet of one column at that thumbnail size."""
    path = os.path.join(s.renders, "preview-candidates.bmp")
    subprocess.run([s.args.renderer, "sheet", ",".join(map(str, numbers)), "--thumb", f"{PREVIEW_W}x{PREVIEW_H}",
                    "--columns", "1", "-o", path], check=True, stdout=subprocess.DEVNULL, timeout=120)
    rows = bmp_rows(path)
    os.remove(path)
    margin = 8  # around the sheet and between cells; a label band under each thumbnail
    pitch = (len(rows) - margin) // len(numbers)
    for i, number in enumerate(numbers):
        top = margin + i * pitch
        yield number, b"".join(row[3 * margin:3 * (margin + PREVIEW_W)] for row in rows[top:top + PREVIEW_H])


# The saver draws the number from the tick count as its window starts painting, a few
# milliseconds after the helper sees the window (a loaded machine may take longer): the
# ranges of ticks looked through in turn, from that moment on. A sheet of 512 is 140 MB.
TICKS_AFTER = ((-8, 56), (56, 568), (568, 1080))


def picture_of_ticks(s, shown, ticks):
    """(number, tick - ticks) of the picture whose reduction is shown, drawn near ticks; or None."""
    for first, last in TICKS_AFTER:
        numbers = [image_number_from_ticks(t) for t in range(ticks + first, ticks + last)]
        for i, (number, rows) in enumerate(reduced_pictures(s, numbers)):
            if rows == shown:
                return number, first + i
    return None


def preview_picture_tests(s):
    """The preview's picture, pixel for pixel. Wine 8 drops what a child window draws when
    its top-level window belongs to another process (the window's drawable is none), so a
    preview in the test's parent window never reaches the screen. A child of the desktop
    window, which belongs to Wine's desktop process, has a surface of its own: the saver
    previews with the desktop window of a 320 x 240 virtual desktop as its parent. The
    virtual desktop leaves the prefix's monitor at its size, so this runs after every other
    test on this prefix."""
    print("== the preview's picture (/p with a 320 x 240 virtual desktop's window as parent)")
    title = "SkyvalePreview"
    run = subprocess.Popen(["wine", "explorer", f"/desktop={title},{PREVIEW_W}x{PREVIEW_H}", "window_helper.exe",
                            "desktoppreview", os.path.basename(s.scr), "30"],
                           env=s.env, cwd=s.app, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    s.started.append(run)
    said = run.stdout.readline().split()
    started = len(said) == 4 and all(v.isdigit() for v in said) and said[0] != "0"
    check(started and said[1:3] == [str(PREVIEW_W), str(PREVIEW_H)],
          "/p with the desktop window as parent makes the preview window in the 320 x 240 desktop", " ".join(said))
    if not started:
        return
    ticks = int(said[3])

    def desktop_window():
        r = subprocess.run(["xdotool", "search", "--name", f"^{title} - Wine desktop$"], env=s.env,
                           capture_output=True, text=True, timeout=30)
        ids = r.stdout.split()
        return ids[0] if r.returncode == 0 and ids else None
    window = wait_for(desktop_window, 10, 0.1)

    def shot():
        try:
            screen = s.screenshot(window) if window else None
        except Fatal:  # the window went
            return None
        return screen.pixels if screen and (screen.width, screen.height) == (PREVIEW_W, PREVIEW_H) else None

    def steady_picture():
        # Two screenshots alike: not a frame caught half drawn. The next picture comes 3 s later.
        first = shot()
        if not first or not picture_is_shown(Screen(PREVIEW_W, PREVIEW_H, first), (0, 0, PREVIEW_W, PREVIEW_H)):
            return None
        return first if shot() == first else None
    shown = wait_for(steady_picture, 10, 0.1)
    check(shown is not None, "a picture shows in the 320 x 240 preview", f"X window {window}")
    if shown:
        found = picture_of_ticks(s, shown, ticks)
        if found is None:
            Screen(PREVIEW_W, PREVIEW_H, shown).save(os.path.join(s.work, "preview.ppm"))
        check(found is not None,
              "the preview shows, pixel for pixel, the picture of its start's tick count reduced to 320 x 240 "
              "by area averaging", f"none of the pictures of ticks {ticks + TICKS_AFTER[0][0]}.."
              f"{ticks + TICKS_AFTER[-1][1] - 1} (the screenshot is preview.ppm; --keep keeps it)")
        if found is not None:
            print(f"      (picture {found[0]}, of the tick {found[1]} ms after the helper saw the preview window)")
    try:
        run.stdin.write("end\n")
        run.stdin.flush()
        code = run.stdout.readline().strip()
    except BrokenPipeError:
        code = "no helper"
    # The desktop's process lingers for a while; the session ends it.
    check(code == "0", "the preview ends with 0 when its window is closed", code)
