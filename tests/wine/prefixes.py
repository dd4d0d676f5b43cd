#!/usr/bin/env python3
"""Wine prefixes for the tests. Booting one (wineboot -i) takes seconds of processor time
and writes more than a gigabyte, so one of each kind is booted as a template, kept for
the next runs, and every test session gets a copy of its own. Wine sees the monitors of
the display its server starts on, not the ones of the boot, so a template needs no display.

    prefixes.py DIR [ARCH...]    boots DIR/win64 and DIR/win32 (or those named) side by
                                 side, unless an earlier run booted them with this Wine

In a copy the programs and libraries Wine installs are hard links to the template's
(nothing in the tests writes them; installers add files of their own), everything else,
the registry and the user's folders among it, is copied. A template whose linked files
were written since its boot, or that another version of Wine booted, is booted again."""
import os
import shutil
import subprocess
import sys
import time

ARCHES = ("win64", "win32")
# What Wine installs into the system folders and nothing changes in place.
MODULES = (".dll", ".exe", ".drv", ".sys", ".acm", ".ax", ".cpl", ".ocx", ".tlb", ".ds", ".com", ".msstyles",
           ".vxd", ".dll16", ".exe16", ".drv16", ".mod16")


def wine_env(env, path, arch):
    """env for the prefix at path of arch: no debug output, and no menu entries or file
    types written into the user's home folder for the programs installed there."""
    env = dict(env, WINEPREFIX=path, WINEARCH=arch, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")
    return env


def boot(path, arch):
    """Starts wineboot for a new prefix at path, with no display: the process."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    env = wine_env(os.environ, path, arch)
    env.pop("DISPLAY", None)
    # No runtime or browser-engine installers during the set-up.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;" + env["WINEDLLOVERRIDES"]
    return subprocess.Popen(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def finish(process, path, arch, timeout=240):
    """Waits for a boot and for its server to end by itself once the boot's programs have
    (it writes the registry then): a server ended at once can leave one of them behind.
    Raises RuntimeError when wineboot fails."""
    if process.wait(timeout=timeout) != 0:
        raise RuntimeError(f"wineboot failed for the {arch} prefix {path}")
    env = wine_env(os.environ, path, arch)
    try:
        subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    except subprocess.TimeoutExpired:
        for stop in ("-k", "-w"):
            subprocess.run(["wineserver", stop], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60)
    if not os.path.exists(os.path.join(path, "system.reg")):
        raise RuntimeError(f"the {arch} prefix {path} has no registry after its boot")


def make(path, arch):
    finish(boot(path, arch), path, arch)


def is_module(name):
    return os.path.splitext(name)[1].lower() in MODULES


def wine_version():
    return subprocess.run(["wine", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          timeout=60).stdout.strip()


def mark(path):
    """The file that says which Wine booted the template at path, and when."""
    return path + ".booted"


def current(path, version):
    """Whether the template at path was booted by Wine version and none of its linked
    files was written since."""
    try:
        with open(mark(path)) as f:
            booted_by = f.read().strip()
        booted_at = os.stat(mark(path)).st_mtime
    except OSError:
        return False
    if booted_by != version:
        return False
    for folder, _, names in os.walk(os.path.join(path, "drive_c")):
        if any(is_module(n) and os.lstat(os.path.join(folder, n)).st_mtime > booted_at for n in names):
            return False
    return True


def copy(template, path):
    """A prefix at path like the booted template."""
    def link_or_copy(source, target):
        if is_module(source):
            os.link(source, target)
        else:
            shutil.copy2(source, target)
    shutil.copytree(template, path, symlinks=True, copy_function=link_or_copy)


def main():
    arches = sys.argv[2:] or ARCHES
    if len(sys.argv) < 2 or any(a not in ARCHES for a in arches):
        print("usage: prefixes.py DIR [win64|win32...]", file=sys.stderr)
        return 2
    started = time.time()
    version = wine_version()
    boots = {}
    for arch in arches:
        path = os.path.join(sys.argv[1], arch)
        if current(path, version):
            print(f"-- the {arch} prefix booted by {version} in an earlier run is used")
            continue
        for old in (mark(path), path):
            if os.path.isdir(old):
                shutil.rmtree(old)
            elif os.path.exists(old):
                os.remove(old)
        boots[arch] = (path, boot(path, arch))
    status = 0
    for arch, (path, process) in boots.items():
        try:
            finish(process, path, arch)
            with open(mark(path), "w") as f:
                f.write(version + "\n")
            print(f"-- the {arch} prefix booted in {time.time() - started:.0f} s")
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            print(f"prefixes.py: {e}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
