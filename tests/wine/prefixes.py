#!/usr/bin/env python3
"""Wine prefixes for the tests. Booting one (wineboot -i) takes seconds of processor time
and writes more than a gigabyte, so a run of the tests boots one of each kind once, as a
template, and gives every test session a copy of its own. Wine sees the monitors of the
display its server starts on, not the ones of the boot, so a template needs no display.

    prefixes.py DIR [ARCH...]    boots DIR/win64 and DIR/win32 (or those named) side by side

In a copy the programs and libraries Wine installs are hard links to the template's
(nothing in the tests writes them; installers add files of their own), everything else,
the registry and the user's folders among it, is copied."""
import os
import shutil
import subprocess
import sys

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
    """Waits for a boot, then ends its server (which writes the registry) rather than wait
    for it to end by itself. Raises RuntimeError when wineboot fails."""
    if process.wait(timeout=timeout) != 0:
        raise RuntimeError(f"wineboot failed for the {arch} prefix {path}")
    env = wine_env(os.environ, path, arch)
    for stop in ("-k", "-w"):
        subprocess.run(["wineserver", stop], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    if not os.path.exists(os.path.join(path, "system.reg")):
        raise RuntimeError(f"the {arch} prefix {path} has no registry after its boot")


def make(path, arch):
    finish(boot(path, arch), path, arch)


def copy(template, path):
    """A prefix at path like the booted template."""
    def link_or_copy(source, target):
        if os.path.splitext(source)[1].lower() in MODULES:
            os.link(source, target)
        else:
            shutil.copy2(source, target)
    shutil.copytree(template, path, symlinks=True, copy_function=link_or_copy)


def main():
    arches = sys.argv[2:] or ARCHES
    if len(sys.argv) < 2 or any(a not in ARCHES for a in arches):
        print("usage: prefixes.py DIR [win64|win32...]", file=sys.stderr)
        return 2
    boots = {arch: boot(os.path.join(sys.argv[1], arch), arch) for arch in arches}
    status = 0
    for arch, process in boots.items():
        try:
            finish(process, os.path.join(sys.argv[1], arch), arch)
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            print(f"prefixes.py: {e}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
