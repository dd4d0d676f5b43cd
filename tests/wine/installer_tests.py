#!/usr/bin/env python3
"""Runs Skyvale's Windows installer under Wine, in a 64-bit and a 32-bit prefix, the
way a user or winget would: silent installs and uninstalls, the current-saver option,
installing again, upgrading from an older version and installing elsewhere. Checks
what lands where, the Uninstall entry, the screen-saver settings before and after,
and that the installed saver works; then the portable zip and the winget manifest.
Exits non-zero and names the check when one fails.

Usage: installer_tests.py --build-win build-win --build-win32 build-win32 --renderer skyvale
                          [--only packages|win64|win32 ...] [--templates DIR] [--keep]
  (the cross builds, after `cmake --build build-win --target windows_packages`)
"""
import argparse
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import x_pictures  # noqa: E402  (tests/x_pictures.py)
import x_servers  # noqa: E402  (tests/x_servers.py)
from check_report import check, report  # noqa: E402  (tests/check_report.py)
from waiting import wait_for  # noqa: E402  (tests/waiting.py)
import prefixes  # noqa: E402
from window_helper import WindowHelper  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NSI = os.path.join(ROOT, "packaging", "windows", "skyvale.nsi")
OLDER_VERSION = "1.0.0"

UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
SKYVALE_UNINSTALL = UNINSTALL + r"\Skyvale"
DESKTOP = r"HKCU\Control Panel\Desktop"
OWN_KEY = r"HKCU\Software\Skyvale"
INSTALLED_SCR = r"C:\windows\system32\Skyvale.scr"
PROGRAM_FILES = ["LICENSE.txt", "README.txt", "skyvale.exe", "uninstall.exe"]
SHORTCUTS = ["Skyvale settings.lnk", "Uninstall Skyvale.lnk"]
START_MENU = os.path.join("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs", "Skyvale")
# A saver chosen before Skyvale came, to be given back by the uninstaller.
EARLIER_SAVER = r"C:\windows\system32\Earlier.scr"

SCREEN_W, SCREEN_H = 1024, 768
SCENE_W, SCENE_H = 640, 480
CENTRED = (192, 144, 832, 624)
CONTROLS_BOTTOM = 40  # client rows below this are the picture alone
DIALOG = "Skyvale Screensaver"
ID_DRAW, ID_EDIT = 1004, 1006



Fatal = x_servers.Fatal


class Prefix:
    """One Wine prefix, 64-bit (win64) or 32-bit (win32), and what is installed in it."""

    def __init__(self, work, arch, display, helper, templates=None):
        """A copy of templates' prefix of arch (prefixes.py), or one booted here."""
        self.arch = arch
        self.path = os.path.join(work, f"prefix-{arch}")
        self.drive_c = os.path.join(self.path, "drive_c")
        self.env = dict(prefixes.wine_env(os.environ, self.path, arch), DISPLAY=display)
        # Debian's wine starts the 32-bit loader, which sees a 64-bit prefix as a 32-bit
        # program does (System32 is SysWOW64, the 32-bit registry); the 64-bit one sees
        # it as Windows' own programs do, such as Explorer and the Control Panel.
        self.loader = "wine"
        if arch == "win64":
            self.loader = shutil.which("wine64") or "/usr/lib/wine/wine64"
            if not os.access(self.loader, os.X_OK):
                raise Fatal("no 64-bit Wine loader (wine64): install wine64")
        self.window_helper = WindowHelper([self.loader, helper], self.env)
        self.boot = None
        if templates:
            prefixes.copy(os.path.join(templates, arch), self.path)
        else:
            self.boot = prefixes.boot(self.path, arch)

    def finish_boot(self):
        """The prefix's server started, and kept up until close()."""
        if self.boot:
            try:
                prefixes.finish(self.boot, self.path, self.arch)
            except RuntimeError as e:
                raise Fatal(str(e))
        subprocess.run(["wineserver", "-p"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # There is no window manager on the display: Wine frames the windows itself. The
        # server's first program starts the prefix's services, which keep its output open:
        # this one has none.
        subprocess.run([self.loader, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N",
                        "/f"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                       timeout=60)
        # The desktop starts before any test program needs it: the helper's first question
        # (the monitors) starts it.
        if not self.helper("monitors"):
            raise Fatal(f"Wine's desktop does not start on {self.env['DISPLAY']} for the {self.arch} prefix")

    def close(self):
        self.window_helper.close()
        if self.boot and self.boot.poll() is None:
            self.boot.kill()
            self.boot.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30)

    def wine(self, *args, timeout=120):
        return subprocess.run([self.loader, *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True, errors="replace", timeout=timeout)

    def unix(self, windows_path):
        """The prefix's file for a C: path."""
        assert windows_path[:3].upper() == "C:\\"
        return os.path.join(self.drive_c, *windows_path[3:].split("\\"))

    # --- registry ---------------------------------------------------------------

    def values(self, key):
        """{name: data} of a registry key's values (DWORDs as ints), None if there is no such key."""
        r = self.wine("reg", "query", key)
        if r.returncode != 0:
            return None
        values = {}
        for line in r.stdout.splitlines():
            m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line.rstrip("\r"))
            if m:
                name, kind, data = m.groups()
                values[name] = int(data, 16) if kind == "REG_DWORD" else data
        return values

    def set_value(self, key, name, data):
        self.wine("reg", "add", key, "/v", name, "/d", data, "/f").check_returncode()

    def skyvale_entries(self, *view):
        """The Uninstall keys whose DisplayName is Skyvale (of the registry view given: /reg:32)."""
        r = self.wine("reg", "query", UNINSTALL, "/s", *view)
        entries, current = [], None
        for line in r.stdout.splitlines():
            if line.startswith("HKEY_"):
                current = line.strip()
            elif re.match(r"^    DisplayName    REG_SZ    Skyvale\s*$", line):
                entries.append(current)
        return entries

    # --- the installer ------------------------------------------------------------

    def run_installer(self, installer, *switches):
        """Runs it and watches the display: (exit code, titles of any window it showed)."""
        p = subprocess.Popen([self.loader, installer, *switches], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        shown = set()
        deadline = time.time() + 120
        while p.poll() is None and time.time() < deadline:
            shown.update(visible_windows(self.env))
            time.sleep(0.1)
        if p.poll() is None:
            p.kill()
            p.wait()
            return None, shown
        return p.returncode, shown

    def uninstall_quietly(self):
        """Runs the Uninstall entry's QuietUninstallString as written; the uninstaller goes
        on from a copy of itself, so this waits for the entry and its folder to go."""
        entry = self.values(SKYVALE_UNINSTALL) or {}
        quiet = entry.get("QuietUninstallString", "")
        m = re.match(r'^"([^"]+)" (/S)$', quiet)
        if not check(m is not None, f"{self.arch}: QuietUninstallString is the quoted uninstaller and /S", quiet):
            raise Fatal("no way to uninstall")
        code, shown = self.run_installer(m.group(1), m.group(2))
        check(code == 0 and not shown, f"{self.arch}: the silent uninstall ends with 0 and shows no window",
              f"code {code}, windows {sorted(shown)}")
        # The entry goes last, once the files have; a file of the user's may keep the folder.
        uninstaller = self.unix(entry["InstallLocation"] + "\\uninstall.exe")
        wait_for(lambda: not os.path.exists(uninstaller) and self.values(SKYVALE_UNINSTALL) is None, 60, 0.3)

    # --- the installed saver ------------------------------------------------------

    def helper(self, *args):
        return self.window_helper.ask(*args)

    def client(self, title):
        text = self.helper("client", title)
        return tuple(int(v) for v in text.split()) if text else None

    def texts(self, title):
        """The window's title, then each child's text; None without such a window."""
        text = self.helper("texts", title)
        return text.splitlines() if text is not None else None

    def titles(self, window_class):
        """The title of each top-level window of that class."""
        text = self.helper("list", window_class)
        return text.splitlines() if text is not None else []

    def wait_window(self, title, timeout=20.0):
        """The client area of the window titled title once it exists, or None."""
        return wait_for(lambda: self.client(title), timeout, 0.05)

    def xdo(self, *args):
        subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env, check=True, timeout=30)

    def click_control(self, title, control):
        where = self.helper("control", title, control)
        if not where:
            raise Fatal(f"no control {control} in \"{title}\"")
        self.xdo("mousemove", *where.split())
        self.xdo("click", 1)

    def screenshot(self):
        picture = x_pictures.screenshot(self.env)
        if picture is None:
            raise Fatal("import gave no screenshot")
        return picture


def visible_windows(env):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True, timeout=30)
    titles = set()
    for window in r.stdout.split():
        name = subprocess.run(["xdotool", "getwindowname", window], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=30).stdout.strip()
        titles.add(name or window)
    return titles


def same_file(a, b):
    try:
        with open(a, "rb") as fa, open(b, "rb") as fb:
            return fa.read() == fb.read()
    except OSError:
        return False


def file_version(path):
    """(major, minor, patch, build) of a program's version resource, None without one."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"\xbd\x04\xef\xfe")  # VS_FIXEDFILEINFO's signature
    if at < 0:
        return None
    ms = int.from_bytes(data[at + 8:at + 12], "little")
    ls = int.from_bytes(data[at + 12:at + 16], "little")
    return ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF


def version_tuple(version):
    return tuple(int(v) for v in version.split(".")) + (0,)


# --- what each check looks at -------------------------------------------------------


def check_installed(prefix, build, version, folder):
    """Files, shortcuts and the Uninstall entry after an install into folder (a C: path)."""
    a = prefix.arch
    system32 = os.path.join(prefix.drive_c, "windows", "system32")
    scr_built = os.path.join(build, "Skyvale.scr" if a == "win64" else "Skyvale32.scr")
    check(same_file(os.path.join(system32, "Skyvale.scr"), scr_built),
          f"{a}: Skyvale.scr in system32 is the {'64' if a == 'win64' else '32'}-bit saver")
    savers = sorted(n for n in os.listdir(system32) if n.lower().startswith("skyvale"))
    check(savers == ["Skyvale.scr"], f"{a}: one Skyvale saver in system32", str(savers))
    syswow64 = os.path.join(prefix.drive_c, "windows", "syswow64")
    if a == "win64":
        check(not any(n.lower().startswith("skyvale") for n in os.listdir(syswow64)),
              f"{a}: nothing of Skyvale's in SysWOW64")
    installed = prefix.unix(folder)
    names = sorted(os.listdir(installed)) if os.path.isdir(installed) else None
    check(names == PROGRAM_FILES, f"{a}: {folder} holds {', '.join(PROGRAM_FILES)}", str(names))
    check(same_file(os.path.join(installed, "skyvale.exe"), os.path.join(build, "skyvale.exe")),
          f"{a}: skyvale.exe is the {'64' if a == 'win64' else '32'}-bit renderer")
    check(same_file(os.path.join(installed, "LICENSE.txt"), os.path.join(ROOT, "LICENSE")),
          f"{a}: LICENSE.txt is the licence")
    for other in ("Program Files", "Program Files (x86)"):
        stray = os.path.join(prefix.drive_c, other, "Skyvale")
        if os.path.normcase(stray) != os.path.normcase(installed):
            check(not os.path.exists(stray), f"{a}: no Skyvale folder in {other}")
    shortcuts = os.path.join(prefix.drive_c, START_MENU)
    names = sorted(os.listdir(shortcuts)) if os.path.isdir(shortcuts) else None
    check(names == SHORTCUTS, f"{a}: the Start menu's Skyvale folder has {' and '.join(SHORTCUTS)}", str(names))

    entry = prefix.values(SKYVALE_UNINSTALL)
    if not check(entry is not None, f"{a}: Skyvale has an Uninstall entry"):
        return
    wanted = {"DisplayName": "Skyvale", "DisplayVersion": version, "Publisher": "Skyvale developers",
              "DisplayIcon": folder + r"\skyvale.exe", "InstallLocation": folder,
              "UninstallString": f'"{folder}\\uninstall.exe"', "QuietUninstallString": f'"{folder}\\uninstall.exe" /S',
              "NoModify": 1, "NoRepair": 1}
    wrong = {k: entry.get(k) for k, v in wanted.items() if entry.get(k) != v}
    check(not wrong, f"{a}: the Uninstall entry names Skyvale {version}, its folder and its uninstaller",
          f"{wrong} of {entry}")
    files = [os.path.join(installed, n) for n in PROGRAM_FILES] + [os.path.join(system32, "Skyvale.scr")]
    size = sum(os.path.getsize(f) for f in files if os.path.exists(f))
    check(abs(entry.get("EstimatedSize", 0) - size // 1024) <= 4,
          f"{a}: EstimatedSize is what was installed, in KiB", f"{entry.get('EstimatedSize')} for {size} bytes")
    entries = prefix.skyvale_entries() + (prefix.skyvale_entries("/reg:32") if a == "win64" else [])
    check(len(entries) == 1, f"{a}: one Uninstall entry is called Skyvale", str(entries))


def check_removed(prefix, folder):
    a = prefix.arch
    leftovers = [p for p in (prefix.unix(folder), os.path.join(prefix.drive_c, START_MENU),
                             os.path.join(prefix.drive_c, "windows", "system32", "Skyvale.scr"))
                 if os.path.exists(p)]
    check(not leftovers, f"{a}: the uninstaller leaves no file or folder of Skyvale's", str(leftovers))
    keys = [k for k in (SKYVALE_UNINSTALL, OWN_KEY) if prefix.values(k) is not None]
    check(not keys, f"{a}: the uninstaller leaves no key of Skyvale's", str(keys))


def check_saver(prefix, renderer, work, number):
    """The installed saver: its settings, opened from the Start menu, draw a typed picture
    as the renderer does; /s shows a picture full screen and ends on a key."""
    a = prefix.arch
    shortcut = "C:\\" + START_MENU.replace(os.sep, "\\") + "\\Skyvale settings.lnk"
    prefix.wine("start", shortcut)
    client = prefix.wait_window(DIALOG, 30)
    if check(client is not None, f"{a}: \"Skyvale settings\" in the Start menu opens the saver's dialog"):
        prefix.click_control(DIALOG, ID_EDIT)
        prefix.xdo("key", "End")
        for _ in range(6):
            prefix.xdo("key", "BackSpace")
        prefix.xdo("type", "--delay", "30", str(number))
        prefix.click_control(DIALOG, ID_DRAW)
        caption = f"Image {number} - {DIALOG}"
        client = prefix.wait_window(caption, 20)
        if check(client is not None, f"{a}: Draw {number} in the installed saver's dialog sets its caption"):
            bmp = os.path.join(work, f"{number}.bmp")
            subprocess.run([renderer, "render", str(number), "-o", bmp], check=True, stdout=subprocess.DEVNULL,
                           timeout=60)
            width, height, rgb = x_pictures.read_bmp(bmp)
            cx, cy = client[0], client[1]

            def rows_differing():
                sw, _, pixels = prefix.screenshot()
                return sum(1 for y in range(CONTROLS_BOTTOM, SCENE_H)
                           if pixels[3 * (sw * (cy + y) + cx):3 * (sw * (cy + y) + cx + SCENE_W)]
                           != rgb[3 * width * y:3 * width * (y + 1)])
            # The dialog repaints after its caption changes.
            bad = wait_for(rows_differing, 5, 0.2, until=lambda b: b == 0)
            check(bad == 0, f"{a}: the dialog shows the renderer's picture {number}", f"{bad} rows differ")
        prefix.wine("taskkill", "/IM", "Skyvale.scr")
        wait_for(lambda: not prefix.client(caption), 10, 0.2)

    saver = subprocess.Popen([prefix.loader, INSTALLED_SCR, "/s"], env=prefix.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    def colours_centred():
        sw, _, pixels = prefix.screenshot()
        x0, y0, x1, y1 = CENTRED
        return len({pixels[3 * (sw * y + x):3 * (sw * y + x) + 3] for y in range(y0, y1, 4)
                    for x in range(x0, x1, 4)})
    started = time.time()
    colours = wait_for(colours_centred, 20, 0.3, until=lambda c: c >= 200)
    check(colours >= 200, f"{a}: the installed saver's /s shows a picture", f"{colours} colours in the picture area")
    time.sleep(max(0.0, started + 1.2 - time.time()))  # past the saver's quiet time after its start (0.5 s)
    prefix.xdo("key", "space")
    try:
        check(saver.wait(timeout=10) == 0, f"{a}: the installed saver ends on a key")
    except subprocess.TimeoutExpired:
        saver.kill()
        saver.wait()
        check(False, f"{a}: the installed saver ends on a key")


# --- the two prefixes ---------------------------------------------------------------


def win64_tests(prefix, installer, older, build, version, renderer, work):
    a = prefix.arch
    default = r"C:\Program Files\Skyvale"
    print(f"== {a}: an older version, then this one over it, then again")
    prefix.set_value(DESKTOP, "SCRNSAVE.EXE", EARLIER_SAVER)
    prefix.set_value(DESKTOP, "ScreenSaveTimeOut", "300")
    code, shown = prefix.run_installer(older, "/S", "/CURRENT=1")
    check(code == 0 and not shown, f"{a}: the silent install of {OLDER_VERSION} ends with 0 and shows no window",
          f"code {code}, windows {sorted(shown)}")
    entry = prefix.values(SKYVALE_UNINSTALL) or {}
    check(entry.get("DisplayVersion") == OLDER_VERSION, f"{a}: the Uninstall entry says {OLDER_VERSION}",
          str(entry.get("DisplayVersion")))
    for switches in (["/S", "/CURRENT=1"], ["/S"]):
        code, shown = prefix.run_installer(installer, *switches)
        check(code == 0 and not shown, f"{a}: installing {version} with {' '.join(switches)} ends with 0 quietly",
              f"code {code}, windows {sorted(shown)}")
    check_installed(prefix, build, version, default)
    desktop = prefix.values(DESKTOP) or {}
    check(desktop.get("SCRNSAVE.EXE", "").lower() == INSTALLED_SCR.lower() and desktop.get("ScreenSaveActive") == "1",
          f"{a}: /CURRENT=1 makes the installed Skyvale.scr the active screen saver", str(desktop.get("SCRNSAVE.EXE")))
    check(desktop.get("ScreenSaveTimeOut") == "300", f"{a}: /CURRENT=1 keeps the time-out that was set",
          str(desktop.get("ScreenSaveTimeOut")))

    print(f"== {a}: the installed saver")
    check_saver(prefix, renderer, work, 4711)

    print(f"== {a}: silent uninstall")
    prefix.uninstall_quietly()
    check_removed(prefix, default)
    desktop = prefix.values(DESKTOP) or {}
    check(desktop.get("SCRNSAVE.EXE") == EARLIER_SAVER,
          f"{a}: uninstalling gives back the screen saver chosen before Skyvale", str(desktop.get("SCRNSAVE.EXE")))
    check(desktop.get("ScreenSaveTimeOut") == "300", f"{a}: the time-out stays as it was",
          str(desktop.get("ScreenSaveTimeOut")))

    print(f"== {a}: /D= installs elsewhere, into an empty folder")
    elsewhere = r"C:\Games\Skyvale"
    os.makedirs(prefix.unix(elsewhere))
    code, shown = prefix.run_installer(installer, "/S", "/D=" + elsewhere)
    check(code == 0 and not shown, f"{a}: the silent install to {elsewhere} ends with 0 and shows no window",
          f"code {code}, windows {sorted(shown)}")
    code, _ = prefix.run_installer(installer, "/S")
    check(code == 0, f"{a}: installing again without /D= ends with 0", str(code))
    check_installed(prefix, build, version, elsewhere)
    check((prefix.values(DESKTOP) or {}).get("SCRNSAVE.EXE") == EARLIER_SAVER,
          f"{a}: without /CURRENT=1 a silent install leaves the screen saver alone")
    # A file of the user's, put in Skyvale's folder: the uninstaller leaves it, and the folder.
    notes = os.path.join(prefix.unix(elsewhere), "notes.txt")
    with open(notes, "w") as f:
        f.write("mine\n")
    prefix.uninstall_quietly()
    kept = sorted(os.listdir(prefix.unix(elsewhere))) if os.path.isdir(prefix.unix(elsewhere)) else None
    check(kept == ["notes.txt"], f"{a}: the uninstaller removes its own files and leaves the user's", str(kept))
    if kept:
        shutil.rmtree(prefix.unix(elsewhere))
    check_removed(prefix, elsewhere)

    print(f"== {a}: /D= into a folder that holds someone else's files")
    # Its README.txt has the name of the installer's: it would be replaced, then deleted.
    taken = r"C:\Tools"
    readme = os.path.join(prefix.unix(taken), "README.txt")
    os.makedirs(os.path.dirname(readme))
    with open(readme, "w") as f:
        f.write("the user's own notes\n")
    code, shown = prefix.run_installer(installer, "/S", "/D=" + taken)
    left = sorted(os.listdir(prefix.unix(taken)))
    with open(readme) as f:
        text = f.read()
    check(code == 2 and not shown and left == ["README.txt"] and text == "the user's own notes\n"
          and prefix.values(SKYVALE_UNINSTALL) is None,
          f"{a}: a silent install into {taken}, which holds a README.txt, is refused with 2 and changes nothing",
          f"code {code}, windows {sorted(shown)}, the folder holds {left}")


def win32_tests(prefix, installer, build, version, renderer, work):
    a = prefix.arch
    folder = r"C:\Program Files\Skyvale"
    print(f"== {a}: install with /CURRENT=1 where no screen saver and no time-out were set")
    desktop = prefix.values(DESKTOP) or {}
    for name in ("SCRNSAVE.EXE", "ScreenSaveTimeOut"):
        if name in desktop:
            prefix.wine("reg", "delete", DESKTOP, "/v", name, "/f")
    code, shown = prefix.run_installer(installer, "/S", "/CURRENT=1")
    check(code == 0 and not shown, f"{a}: the silent install ends with 0 and shows no window",
          f"code {code}, windows {sorted(shown)}")
    check_installed(prefix, build, version, folder)
    desktop = prefix.values(DESKTOP) or {}
    check(desktop.get("SCRNSAVE.EXE", "").lower() == INSTALLED_SCR.lower(),
          f"{a}: /CURRENT=1 makes the installed Skyvale.scr the screen saver", str(desktop.get("SCRNSAVE.EXE")))
    check(desktop.get("ScreenSaveTimeOut") == "600", f"{a}: with none set, the time-out becomes 600 s",
          str(desktop.get("ScreenSaveTimeOut")))
    print(f"== {a}: the installed saver")
    check_saver(prefix, renderer, work, 271)
    print(f"== {a}: silent uninstall")
    prefix.uninstall_quietly()
    check_removed(prefix, folder)
    desktop = prefix.values(DESKTOP) or {}
    check("SCRNSAVE.EXE" not in desktop, f"{a}: uninstalling leaves no screen saver, as before",
          str(desktop.get("SCRNSAVE.EXE")))

    print(f"== {a}: the wizard, Enter on every page, into a folder first refused")
    code, _ = prefix.run_installer(installer, "/S", "/CURRENT=yes")
    check(code == 2 and not os.path.exists(prefix.unix(folder)), f"{a}: /CURRENT=yes is refused with 2, "
          "installing nothing", f"code {code}")
    # The folder holds a file of the user's: the folder page refuses it with a message, and
    # takes it once that file is gone.
    users = os.path.join(prefix.unix(folder), "README.txt")
    os.makedirs(os.path.dirname(users))
    with open(users, "w") as f:
        f.write("the user's own notes\n")
    refused = None
    title = f"Skyvale {version} Setup"
    wizard = subprocess.Popen([prefix.loader, installer], env=prefix.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    if check(prefix.wait_window(title, 30) is not None, f"{a}: the wizard opens as \"{title}\""):
        # Welcome, licence, components, folder (Install), then Finish once the files are in:
        # Enter once each page shows, and again if a page stays (an Enter that came early).
        # Each page adds its name to the caption.
        def current_page():
            caption = next((t for t in prefix.titles("#32770") if t.startswith(title)), None)
            return prefix.texts(caption) if caption else None
        deadline = time.time() + 40
        page = None
        while wizard.poll() is None and time.time() < deadline:
            shown = wait_for(current_page, 3, 0.1,
                             until=lambda texts: (texts and texts != page) or wizard.poll() is not None)
            if wizard.poll() is not None:
                break
            if refused is None and shown and any("already holds other files" in line for line in shown):
                with open(users) as f:
                    refused = f.read()
                os.remove(users)
            page = shown
            prefix.xdo("key", "Return")
    check(refused == "the user's own notes\n", f"{a}: the wizard's folder page refuses a folder holding a file "
          "of the user's, with a message, the file as it was", repr(refused))
    try:
        check(wizard.wait(timeout=10) == 0, f"{a}: the wizard ends with 0")
    except subprocess.TimeoutExpired:
        wizard.kill()
        wizard.wait()
        check(False, f"{a}: the wizard ends")
    check((prefix.values(DESKTOP) or {}).get("SCRNSAVE.EXE", "").lower() == INSTALLED_SCR.lower(),
          f"{a}: the wizard makes Skyvale the current screen saver unless told not to")
    check_installed(prefix, build, version, folder)
    prefix.uninstall_quietly()
    check_removed(prefix, folder)


# --- the packages without Wine ----------------------------------------------------------


def zip_tests(zip_path, build, build32, version):
    print("== the portable zip")
    top = f"Skyvale-{version}/"
    wanted = {"Skyvale.scr": os.path.join(build, "Skyvale.scr"),
              "Skyvale32.scr": os.path.join(build32, "Skyvale32.scr"),
              "skyvale.exe": os.path.join(build, "skyvale.exe"),
              "skyvale32.exe": os.path.join(build32, "skyvale.exe"),
              "LICENSE.txt": os.path.join(ROOT, "LICENSE")}
    with zipfile.ZipFile(zip_path) as z:
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
        check(names == sorted(top + n for n in list(wanted) + ["README.txt"]),
              f"the zip holds {top} with both savers, both renderers, README.txt and LICENSE.txt", str(names))
        for name, built in wanted.items():
            with open(built, "rb") as f:
                check(z.read(top + name) == f.read(), f"the zip's {name} is {os.path.relpath(built, ROOT)}")
        readme = z.read(top + "README.txt").decode()
    check("Skyvale.scr" in readme and "Skyvale32.scr" in readme and "64-bit" in readme and "32-bit" in readme
          and "System32" in readme, "README.txt says which saver is for which Windows and where it goes")
    check("\r\n" in readme and "\n" not in readme.replace("\r\n", ""), "README.txt has Windows line ends")
    for scr in (os.path.join(build, "Skyvale.scr"), os.path.join(build32, "Skyvale32.scr")):
        with open(scr, "rb") as f:
            data = f.read()
        check(f"Skyvale\\cf8  {version}\\b0".encode() in data and f"</span> {version}</h1>".encode() in data,
              f"the About documents in {os.path.basename(scr)} welcome to Skyvale {version}")
    for program in ("Skyvale.scr", "skyvale.exe"):
        for folder in (build, build32):
            name = "Skyvale32.scr" if program.endswith(".scr") and folder == build32 else program
            path = os.path.join(folder, name)
            check(file_version(path) == version_tuple(version), f"{os.path.relpath(path, ROOT)} has version {version}",
                  str(file_version(path)))


def manifest_tests(manifest_dir, installer, version):
    print("== the winget manifest")
    try:
        import yaml
    except ImportError:
        check(False, "PyYAML reads the manifest", "no yaml module: install python3-yaml (scripts/wine-tests does)")
        return
    docs = {}
    for kind, name in (("version", "Skyvale.Skyvale.yaml"), ("installer", "Skyvale.Skyvale.installer.yaml"),
                       ("defaultLocale", "Skyvale.Skyvale.locale.en-US.yaml")):
        with open(os.path.join(manifest_dir, name)) as f:
            docs[kind] = yaml.safe_load(f)
    required = {"version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
                "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
                "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                                  "License", "ShortDescription", "ManifestType", "ManifestVersion"]}
    for kind, doc in docs.items():
        missing = [k for k in required[kind] if doc.get(k) in (None, "", [])]
        check(not missing, f"the {kind} manifest has every field its schema requires", str(missing))
        check(doc.get("ManifestType") == kind and doc.get("ManifestVersion") == "1.6.0"
              and doc.get("PackageIdentifier") == "Skyvale.Skyvale" and str(doc.get("PackageVersion")) == version,
              f"the {kind} manifest is of type {kind}, schema 1.6.0, Skyvale.Skyvale {version}")
    check(docs["version"].get("DefaultLocale") == docs["defaultLocale"].get("PackageLocale") == "en-US",
          "the default locale is en-US in both files")
    inst = docs["installer"]
    with open(installer, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest().upper()
    installers = inst.get("Installers") or []
    check(sorted(i.get("Architecture") for i in installers) == ["x64", "x86"],
          "the manifest offers the installer for x64 and x86")
    for i in installers:
        check(i.get("InstallerSha256") == digest and re.match(r"^https://.+/" + re.escape(os.path.basename(installer))
                                                              + "$", i.get("InstallerUrl", "")),
              f"the {i.get('Architecture')} installer is Skyvale-{version}-Setup.exe at an https address, with its "
              "SHA-256", f"{i.get('InstallerSha256')} {i.get('InstallerUrl')} (the file's is {digest})")
    switches = inst.get("InstallerSwitches") or {}
    check(inst.get("InstallerType") == "nullsoft" and switches.get("Silent") == "/S"
          and switches.get("SilentWithProgress") == "/S" and switches.get("InstallLocation") == "/D=<INSTALLPATH>",
          "the installer is nullsoft, silent with /S, placed with /D=<INSTALLPATH>", str(switches))
    arp = (inst.get("AppsAndFeaturesEntries") or [{}])[0]
    check(arp.get("DisplayName") == "Skyvale" and str(arp.get("DisplayVersion")) == version,
          "the manifest's Apps and Features entry is the one the installer writes", str(arp))
    check(file_version(installer) == version_tuple(version), f"the installer has version {version}",
          str(file_version(installer)))


PARTS = ("packages", "win64", "win32")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-win", required=True, help="the 64-bit cross build, with the Windows packages")
    parser.add_argument("--build-win32", required=True, help="the 32-bit cross build")
    parser.add_argument("--renderer", required=True, help="the native skyvale renderer")
    parser.add_argument("--only", nargs="+", choices=PARTS, default=list(PARTS),
                        help="the zip and the manifest, the 64-bit prefix, the 32-bit one (by default all)")
    parser.add_argument("--templates", help="booted prefixes (prefixes.py DIR) to copy; without it each is booted")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    # Ended from outside (wine-tests ending early): the servers and prefixes are still stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    build, build32 = os.path.abspath(args.build_win), os.path.abspath(args.build_win32)
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.M).group(1)
    installer = os.path.join(build, f"Skyvale-{version}-Setup.exe")
    started = time.time()
    work = tempfile.mkdtemp(prefix="installer-tests-")
    servers, opened = x_servers.Servers(work), {}
    try:
        arches = [a for a in ("win64", "win32") if a in args.only]
        if arches:
            display = servers.start(["Xvfb", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp"])
        for arch in arches:
            helper = os.path.join(build if arch == "win64" else build32, "window_helper.exe")
            opened[arch] = Prefix(work, arch, display, helper, args.templates)
        if "win64" in args.only:
            # The same programs packed as an older version, to upgrade from.
            older = os.path.join(work, f"Skyvale-{OLDER_VERSION}-Setup.exe")
            packing = subprocess.Popen(["makensis", "-V1", f"-DVERSION={OLDER_VERSION}",
                                        "-DFILES=" + os.path.join(build, "packaging", "windows", "skyvale-files.nsh"),
                                        f"-DOUTFILE={older}", NSI])
        if "packages" in args.only:
            zip_tests(os.path.join(build, f"Skyvale-{version}-windows.zip"), build, build32, version)
            manifest_tests(os.path.join(build, "packaging", "winget"), installer, version)
        t0 = time.time()
        for prefix in opened.values():
            prefix.finish_boot()
        if opened:
            print(f"-- the X server and the {' and '.join(opened)} prefix{'es' if len(opened) > 1 else ''} took "
                  f"{time.time() - t0:.1f} s")
        if "win64" in opened:
            if packing.wait(timeout=120) != 0:
                raise Fatal(f"makensis could not pack {older}")
            t0 = time.time()
            win64_tests(opened["win64"], installer, older, build, version, args.renderer, work)
            print(f"-- the installer in the win64 prefix took {time.time() - t0:.1f} s")
        if "win32" in opened:
            t0 = time.time()
            win32_tests(opened["win32"], installer, build32, version, args.renderer, work)
            print(f"-- the installer in the win32 prefix took {time.time() - t0:.1f} s")
    except (Fatal, OSError, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        check(False, str(e))
    finally:
        for prefix in opened.values():
            prefix.close()
        servers.close()
        if args.keep:
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    name = "installer" if sorted(args.only) == sorted(PARTS) else f"installer ({', '.join(args.only)})"
    return report.finish(name, started)


if __name__ == "__main__":
    sys.exit(main())
