"""skyvale.exe wallpaper under Wine, on one monitor and on two: Wine has no
IDesktopWallpaper, so this is the spanning path through SystemParametersInfo. The
registry's wallpaper value must name the file written, and the file must hold each
monitor's picture at that monitor's size, as the native renderer paints it."""
import os
import resource
import subprocess
import time

import x_pictures


def desktop_values(env):
    """The values of HKCU\\Control Panel\\Desktop, as a dict (one Wine program for all)."""
    r = subprocess.run(["wine", "reg", "query", r"HKCU\Control Panel\Desktop"], env=env, capture_output=True,
                       text=True, timeout=60)
    values = {}
    for line in r.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2].strip()
        elif len(parts) == 2 and parts[1].startswith("REG_"):
            values[parts[0]] = ""
    return values


def unix_path(env, path):
    """Where a C: path of the prefix is (without starting winepath)."""
    if not path[:3].upper() == "C:\\":
        return path
    return os.path.join(env["WINEPREFIX"], "drive_c", *path[3:].split("\\"))


def native(s, number, width, height):
    path = os.path.join(s.renders, f"{number}-{width}x{height}.bmp")
    if not os.path.exists(path):
        subprocess.run([s.args.renderer, "render", str(number), "--size", f"{width}x{height}", "-o", path],
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
    return x_pictures.read_bmp(path)


def wallpaper(s, env, *args):
    return subprocess.run(["wine", s.exe, "wallpaper", *map(str, args)], env=env, cwd=s.out, capture_output=True,
                          text=True, timeout=120)


def run_checks(s, check, env, monitors, number):
    """monitors: (x, y, w, h) of each, the primary first; the desktop starts at (0, 0)."""
    name = f"{len(monitors)} monitor{'s' if len(monitors) > 1 else ''}"
    r = wallpaper(s, env, number)
    files = [line[5:].strip() for line in r.stdout.splitlines() if line.startswith("file ")]
    values = desktop_values(env)
    shown = values.get("Wallpaper")
    if not check(r.returncode == 0 and len(files) == 1 and shown == files[0],
                 f"skyvale.exe wallpaper on {name}: the registry's wallpaper value names the file written",
                 f"exit {r.returncode}, registry {shown!r}, out {r.stdout.strip()!r}, err {r.stderr.strip()[-300:]!r}"):
        return None
    check(values.get("WallpaperStyle") == "22" and values.get("TileWallpaper") == "0",
          f"skyvale.exe wallpaper on {name}: the style is span")
    path = unix_path(env, files[0])
    picture = x_pictures.read_bmp(path)
    width = max(x + w for x, y, w, h in monitors)
    height = max(y + h for x, y, w, h in monitors)
    wrong = [] if picture[:2] == (width, height) else [f"the file is {picture[0]} x {picture[1]}"]
    for i, (x, y, w, h) in enumerate(monitors):
        if not wrong and x_pictures.crop(picture, x, y, w, h)[2] != native(s, number + i, w, h)[2]:
            wrong.append(f"monitor {i + 1} is not picture {number + i} at {w}x{h}")
    said = [line for line in r.stdout.splitlines() if line.startswith("monitor ")]
    check(not wrong, f"skyvale.exe wallpaper on {name}: a {width} x {height} BMP, each monitor's part its picture",
          "; ".join(wrong + said))
    return path


def one_monitor_tests(s, check, env):
    first = run_checks(s, check, env, [(0, 0, 1024, 768)], 21)
    again = run_checks(s, check, env, [(0, 0, 1024, 768)], 22)
    if first and again:
        check(not os.path.exists(first) and os.path.exists(again),
              "skyvale.exe wallpaper: the earlier wallpaper file goes once the new one is set")
    shown = desktop_values(env).get("Wallpaper")
    wrong = wallpaper(s, env, 5, "--desktop", "gnome")
    check(wrong.returncode == 2 and "Windows" in wrong.stderr, "skyvale.exe wallpaper --desktop gnome is refused (exit 2)",
          wrong.stderr.strip())
    # A wallpaper folder that cannot be made (a file stands in its place): the registry
    # still names the wallpaper on show.
    folder = os.path.dirname(again) if again else None
    if folder:
        os.rename(folder, folder + ".kept")
        with open(folder, "w") as f:
            f.write("not a folder\n")
    unwritable = wallpaper(s, env, 6)
    if folder:
        os.remove(folder)
        os.rename(folder + ".kept", folder)
    check(folder and unwritable.returncode == 1 and "cannot create folder" in unwritable.stderr
          and desktop_values(env).get("Wallpaper") == shown and os.path.exists(again),
          "skyvale.exe wallpaper that cannot save says why, exits 1 and leaves the wallpaper on show",
          f"exit {unwritable.returncode}: {unwritable.stderr.strip()[-300:]}")


# A wallpaper folder whose name the narrow (code page) environment and paths cannot carry
# whole: letters of the code page, which come out as other letters where its bytes are
# read as UTF-8 or back, and a script it lacks, beyond the Basic Multilingual Plane too,
# which comes out as question marks. One name for both: each Wine program costs a tenth
# of a second of processor time to start.
WIDE_FOLDER = "M\u00fcller \u65e5\u672c \U0001f30c"


def wide_folder_tests(s, check, env):
    """skyvale.exe wallpaper with %LOCALAPPDATA% set wide by the window helper: the file is
    written in that very folder, Windows is given its name, and the next run finds it there
    and removes it once its own is on show."""
    helper = s.window_helper(env)
    local = "C:\\" + WIDE_FOLDER
    runs = []
    for number in (40, 41):
        r = subprocess.run(["wine", s.helper_exe, "withenv", "LOCALAPPDATA", local, s.exe, "wallpaper", str(number)],
                           env=env, cwd=s.out, capture_output=True, timeout=120)
        out, err = r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")
        files = [line[5:].strip() for line in out.splitlines() if line.startswith("file ")]
        wanted = f"{local}\\Skyvale\\Wallpapers\\skyvale-{len(runs) + 1}-{number}-1024x768.bmp"
        shown = helper.ask("wallpaper")
        shown = shown.strip() if shown else shown
        check(r.returncode == 0 and files == [wanted] and os.path.isfile(unix_path(env, wanted)) and shown == wanted,
              f"skyvale.exe wallpaper {number} with %LOCALAPPDATA% {local}: the file is written there and the "
              "registry names it", f"exit {r.returncode}, files {files}, shown {shown!r}, err {err.strip()[-300:]!r}")
        runs.append(wanted)
    check(not os.path.exists(unix_path(env, runs[0])) and os.path.exists(unix_path(env, runs[1])),
          f"skyvale.exe wallpaper with %LOCALAPPDATA% {local}: the next run finds the earlier file and removes it")


def wallpaper_tests(s, check, one_env, two_env, two_monitors):
    """On one monitor with one_env, on two (two_monitors) with two_env: either may be None,
    when that display is tested by another run or did not start."""
    print("== skyvale.exe wallpaper (the spanning path)")
    started = time.time()
    if one_env:
        one_monitor_tests(s, check, one_env)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        wide_folder_tests(s, check, one_env)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        print(f"-- the wide wallpaper folders took {after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime:.1f} s of processor time")
    if two_env:
        run_checks(s, check, two_env, two_monitors, 30)
    print(f"-- skyvale.exe wallpaper checks took {time.time() - started:.1f} s")
