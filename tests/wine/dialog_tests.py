"""The settings dialog (/c): drawing a number, refusing a bad one, Random Image,
Save (and saving over a read-only file), and About by its routes."""
import os
import subprocess

from wine_harness import SCENE_W, SCENE_H, DIALOG, Fatal, check, wait_for, bmp_rows, picture_mismatch

HTML_DIALOG_CLASS = "Internet Explorer_TridentDlgFrame"  # the system's HTML dialog
ID_DRAW, ID_SAVE, ID_EDIT, ID_RANDOM, ID_ABOUT = 1004, 1005, 1006, 1009, 2


def caption_number(title_line):
    prefix, suffix = "Image ", " - Skyvale Screensaver"
    if title_line and title_line.startswith(prefix) and title_line.endswith(suffix):
        try:
            return int(title_line[len(prefix):-len(suffix)])
        except ValueError:
            return None
    return None


def dialog_captions(s):
    return [t for t in (s.titles("#32770") or []) if t.endswith("Skyvale Screensaver")]


def type_into_edit(s, text):
    s.click_control(s.current_dialog_title, ID_EDIT)
    s.xdo("key", "End")
    for _ in range(6):
        s.xdo("key", "BackSpace")
    if text:
        s.xdo("type", "--delay", "30", text)


def wait_caption(s, number, timeout=20.0):
    wanted = f"Image {number} - Skyvale Screensaver"
    if s.wait_window(wanted, timeout):
        s.current_dialog_title = wanted
        return True
    return False


def compare_dialog_picture(s, number, name, timeout=5.0):
    """The dialog shows the renderer's picture number within timeout (it repaints after its
    caption changes)."""
    client = s.client(s.current_dialog_title)
    rows = bmp_rows(s.render(number))
    bad = wait_for(lambda: picture_mismatch(s.screenshot(), client, rows) if client else -1,
                   timeout, 0.1, until=lambda b: b == 0)
    check(bad == 0, name, f"{bad} pixels differ from the renderer's picture {number}")


def dialog_tests(s):
    print("== settings dialog (/c)")
    s.current_dialog_title = DIALOG
    proc = s.saver("/c")
    client = s.wait_window(DIALOG, 30)
    if not check(client is not None, "dialog opens with caption \"Skyvale Screensaver\""):
        raise Fatal("no dialog")
    check(client[2:] == (SCENE_W, SCENE_H), "dialog client area is 640 x 480", str(client))
    children = s.texts(DIALOG) or []
    for label in ("Random Image", "Save", "About", "Draw", "Image number:", "12345"):
        check(label in children, f"dialog shows \"{label}\"", str(children))

    type_into_edit(s, "4711")
    s.click_control(s.current_dialog_title, ID_DRAW)
    if check(wait_caption(s, 4711), "Draw 4711 sets the caption \"Image 4711 - Skyvale Screensaver\""):
        compare_dialog_picture(s, 4711, "Draw 4711 shows the renderer's picture 4711 pixel for pixel")

    type_into_edit(s, "32768")
    s.click_control(s.current_dialog_title, ID_DRAW)
    box = s.wait_window("Bad Image Number", 10)
    if check(box is not None, "32768 is refused with a \"Bad Image Number\" message box"):
        check("Image number must be in the range of [0,32767]." in (s.texts("Bad Image Number") or []),
              "the refusal says \"Image number must be in the range of [0,32767].\"")
        s.xdo("key", "Return")
        check(s.wait_gone("Bad Image Number"), "the refusal closes with Enter")
        check(s.client("Image 4711 - Skyvale Screensaver") is not None,
              "after the refusal the caption still names picture 4711")
        compare_dialog_picture(s, 4711, "after the refusal picture 4711 stays")
        # The focus is back in the edit box: these keys empty it without a click.
        s.xdo("key", "End")
        for _ in range(6):
            s.xdo("key", "BackSpace")
        s.click_control(s.current_dialog_title, ID_DRAW)
        if check(wait_caption(s, 0), "focus back in the edit box; empty text draws picture 0"):
            compare_dialog_picture(s, 0, "the empty box shows the renderer's picture 0")

    s.click_control(s.current_dialog_title, ID_RANDOM)

    def drawn():
        captions = dialog_captions(s)
        return caption_number(captions[0]) if len(captions) == 1 else None
    number = wait_for(drawn, 20, 0.3, until=lambda n: n is not None and n != 0)
    if check(number is not None and 0 <= number <= 32767 and number != 0,
             "Random Image puts the number it drew in the caption", str(number)):
        s.current_dialog_title = f"Image {number} - Skyvale Screensaver"
        compare_dialog_picture(s, number, f"Random Image shows the renderer's picture {number}")

        s.click_control(s.current_dialog_title, ID_SAVE)
        save_box = s.wait_window("Save As", 15)
        if check(save_box is not None, "Save opens the save-file dialog"):
            s.xdo("key", "Return")  # accept the suggested name
            saved = os.path.join(s.out, f"Skyvale{number}.Bmp")
            expected = open(s.render(number), "rb").read()
            wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) == len(expected), 15, 0.2)
            check(os.path.exists(saved), f"the suggested name Skyvale{number}.Bmp is used",
                  str(sorted(os.listdir(s.out))))
            check(os.path.exists(saved) and open(saved, "rb").read() == expected,
                  "the saved file is byte-identical to the renderer's BMP")
            s.wait_gone("Save As")
            if os.path.exists(saved):
                save_over_read_only(s, saved)

    # Back in the dialog (a click on the picture, which the closed boxes leave without the
    # focus), Escape means About.
    client = s.wait_window(s.current_dialog_title, 10)
    s.xdo("mousemove", client[0] + 320, client[1] + 300)
    s.xdo("click", 1)
    s.wait_active(s.current_dialog_title)
    s.xdo("key", "Escape")
    # Either the system's HTML dialog shows the page, or a box names the HTML route's failure
    # and the rich-text About box follows; each route is checked for what it shows.
    failures = ("Could not show HTML dialog", "Error loading MSHTML.DLL", "Error loading URLMON.DLL",
                "CreateURLMoniker() failed")

    def route():
        if s.titles(HTML_DIALOG_CLASS):
            return "html"
        listed = s.titles("#32770") or []
        return next((t for t in failures if t in listed), None)
    taken = wait_for(route, 20, 0.2)
    if not check(taken is not None, "Escape opens About by one of its two routes"):
        pass
    elif taken == "html":
        about = s.wait_window("About Skyvale", 15)
        if check(about is not None, "the HTML route shows the page \"About Skyvale\""):
            check_about_text(s, about)
            s.xdo("key", "alt+F4")
            check(s.wait_gone("About Skyvale"), "the About page closes")
    else:
        print(f"      (the HTML route fails here with \"{taken}\")")
        check("Dialog box without web link will be shown." in (s.texts(taken) or []),
              "the failure says \"Dialog box without web link will be shown.\"")
        s.xdo("key", "Return")
        about = s.wait_window("About Skyvale", 15)
        if check(about is not None, "then the rich-text About box opens"):
            check_about_text(s, about)
            s.xdo("key", "alt+F4")
            check(s.wait_gone("About Skyvale"), "the About box closes")
    check(s.client(s.current_dialog_title) is not None, "Escape did not close the settings dialog")

    s.wait_active(s.current_dialog_title)
    where = s.helper("control", s.current_dialog_title, ID_ABOUT).split()
    s.xdo("mousemove", *where)
    s.xdo("keydown", "ctrl")
    s.xdo("click", 1)
    s.xdo("keyup", "ctrl")
    about = s.wait_window("About Skyvale", 15)
    check(about is not None and s.client("Could not show HTML dialog") is None,
          "About with Ctrl held opens the rich-text box directly")
    if about:
        s.xdo("key", "alt+F4")
        check(s.wait_gone("About Skyvale"), "the About box closes again")

    s.wait_active(s.current_dialog_title)
    s.xdo("key", "alt+F4")
    try:
        code = proc.wait(timeout=15)
        check(code == 0, "closing the dialog ends the program with 0", str(code))
    except subprocess.TimeoutExpired:
        check(False, "closing the dialog ends the program")



def check_about_text(s, about, timeout=5.0):
    """Within timeout the About window shows light text on black."""
    x0, y0, w, h = about

    def counts():
        screen = s.screenshot()
        black = light = 0
        for y in range(y0 + 2, y0 + h - 2, 2):
            for x in range(x0 + 2, x0 + w - 20, 2):
                r, g, b = screen.rgb(x, y)
                if r + g + b < 30:
                    black += 1
                elif r > 200 and g > 200 and b > 200:
                    light += 1
        return black, light

    def readable(c):
        black, light = c
        total = black + light
        return total > 0 and black > 0.6 * total and light > 0.01 * total
    black, light = wait_for(counts, timeout, 0.2, until=readable)
    check(readable((black, light)), "the About text is light on a black background", f"black {black} light {light}")



def save_over_read_only(s, saved):
    """Save again over the file, now read-only, and say yes to replacing it: "Save failed.",
    and the file stays as it was, read-only."""
    os.chmod(saved, 0o444)
    before = open(saved, "rb").read()
    s.click_control(s.current_dialog_title, ID_SAVE)
    if not check(s.wait_window("Save As", 15) is not None, "Save opens the save-file dialog again"):
        return
    s.xdo("key", "Return")  # the same name
    # Wine asks whether to replace the file in a box titled "Error", as the saver's own
    # failure box is: yes, once that box has the focus.
    s.wait_active("Error")
    s.xdo("key", "Return")
    failed = wait_for(lambda: "Save failed." in (s.texts("Error") or []), 15, 0.1)
    check(failed, "saving over a read-only file says \"Save failed.\"", str(s.texts("Error")))
    if failed:
        s.xdo("key", "Return")
        s.wait_gone("Error")
    s.wait_gone("Save As")
    check(open(saved, "rb").read() == before and (os.stat(saved).st_mode & 0o222) == 0,
          "and the read-only file is kept as it was, read-only")
    os.chmod(saved, 0o644)
