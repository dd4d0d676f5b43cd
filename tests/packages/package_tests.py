#!/usr/bin/env python3
"""The packages that scripts/packages builds: each holds exactly packaging/installed-files,
puts them in place, passes its distribution's linter and paints the catalogue's pictures;
the AppStream metainfo and the menu entry validate; one version everywhere.

Usage: package_tests.py --packages build-packages
Prints one line a check and closes with 'N passed, N failed'."""
import argparse
import glob
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from check_report import Report  # noqa: E402  (tests/check_report.py)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
APP_ID = "org.example.skyvale.Skyvale"
PICTURES = (0, 4242, 32767)  # checked against the catalogue with each package's renderer


def source(path):
    with open(os.path.join(ROOT, path)) as f:
        return f.read()


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def installed_files():
    return sorted(line.strip() for line in source("packaging/installed-files").splitlines()
                  if line.strip() and not line.startswith("#"))


def on_arch(path):
    """Where the Arch package has a file of the list."""
    return re.sub(r"^/usr/libexec/", "/usr/lib/", path)


def project_version():
    return re.search(r"^project\(Skyvale VERSION ([0-9.]+) ", source("CMakeLists.txt"), re.M).group(1)


def newest_releases():
    """(where, version, date) of the newest release in each place that names one."""
    recipe = source("packaging/rpm/skyvale.rpmbuild")
    recipe_entry = re.search(r"^%changelog\n\* \w{3} (\w{3} \d\d \d{4}) .* - ([0-9.]+)-\d+$", recipe, re.M)
    deb_entry = re.match(r"skyvale \(([^)]+)\).*?\n -- .*?  \w{3}, (\d\d \w{3} \d{4})", source("packaging/changelog"),
                         re.S)
    release = ElementTree.fromstring(source(f"packaging/{APP_ID}.metainfo.xml")).find("releases/release")
    return [
        ("the RPM build file's Version", re.search(r"^Version:\s*(\S+)$", recipe, re.M).group(1), None),
        ("the RPM build file's %changelog", recipe_entry.group(2), time.strptime(recipe_entry.group(1), "%b %d %Y")),
        ("the PKGBUILD's pkgver", re.search(r"^pkgver=(\S+)$", source("packaging/arch/PKGBUILD"), re.M).group(1), None),
        ("the metainfo's newest release", release.get("version"), time.strptime(release.get("date"), "%Y-%m-%d")),
        ("packaging/changelog", deb_entry.group(1), time.strptime(deb_entry.group(2), "%d %b %Y")),
    ]


def test_versions(checks, version):
    releases = newest_releases()
    for where, found, _ in releases:
        checks.check(found == version, f"{where} is the project's version {version}", found)
    named = set(re.findall(r"skyvale[-_]([0-9]+\.[0-9]+\.[0-9]+)", source("README.md")))
    checks.check(named == {version}, "the README's package and tarball names have the project's version", str(named))
    dates = {where: time.strftime("%Y-%m-%d", date) for where, _, date in releases if date}
    checks.check(len(set(dates.values())) == 1, "the RPM build file's, the metainfo's and the changelog's newest release "
                 "have one date", str(dates))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else None


def test_metainfo(checks, files):
    """The metainfo's own promises: its screenshots are the docs' pictures at their sizes, and
    what it launches and provides is installed."""
    component = ElementTree.fromstring(source(f"packaging/{APP_ID}.metainfo.xml"))
    images = component.findall("screenshots/screenshot/image")
    wrong = []
    for image in images:
        name = re.fullmatch(r"https://skyvale\.example\.org/(docs/[a-z0-9-]+\.png)", image.text.strip())
        size = png_size(os.path.join(ROOT, name.group(1))) if name and os.path.isfile(
            os.path.join(ROOT, name.group(1))) else None
        if size != (int(image.get("width")), int(image.get("height"))):
            wrong.append(f"{image.text.strip()} {image.get('width')}x{image.get('height')}: {size}")
    checks.check(bool(images) and not wrong, "each screenshot is a picture of docs/ at its size", "; ".join(wrong))
    named = [f"/usr/share/applications/{component.findtext('launchable')}"] + \
        [f"/usr/bin/{binary.text}" for binary in component.findall("provides/binary")]
    checks.check(all(path in files for path in named), "what the metainfo launches and provides is installed",
                 str([path for path in named if path not in files]))


def deb_files(package):
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], capture_output=True, check=True).stdout
    with tempfile.TemporaryFile() as f:
        f.write(tar)
        f.seek(0)
        with tarfile.open(fileobj=f) as archive:
            return sorted(re.sub(r"^\./", "/", m.name) for m in archive.getmembers() if not m.isdir())


def rpm_files(package):
    """rpm -qlp's list, less the folders."""
    listing = run("rpm", "-qp", "--qf", "[%{FILEMODES:perms} %{FILENAMES}\n]", package).stdout
    return sorted(line.split(" ", 1)[1] for line in listing.splitlines() if not line.startswith("d"))


def arch_files(package):
    listing = run("pacman", "-Qlp", package).stdout
    return sorted(line.split(" ", 1)[1] for line in listing.splitlines() if not line.endswith("/"))


# The Arch packages of the libraries that the programs may link.
ARCH_PACKAGE_OF = {
    "libc.so.6": "glibc", "libm.so.6": "glibc", "libstdc++.so.6": "gcc-libs", "libgcc_s.so.1": "gcc-libs",
    "libpng16.so.16": "libpng", "libX11.so.6": "libx11", "libXext.so.6": "libxext", "libXrandr.so.2": "libxrandr",
    "libwayland-client.so.0": "wayland", "libfreetype.so.6": "freetype2", "libfontconfig.so.1": "fontconfig",
    "libz.so.1": "zlib",
}


def needed_libraries(root):
    """The sonames that the ELF files under ROOT link."""
    needed = set()
    for path in files_under(root):
        with open(root + path, "rb") as f:
            if f.read(4) != b"\x7fELF":
                continue
        needed.update(re.findall(r"\(NEEDED\).*\[(.*)\]", run("readelf", "-d", root + path).stdout))
    return needed


def files_under(root):
    found = []
    for folder, _, names in os.walk(os.path.join(root, "usr")):
        found += ["/" + os.path.relpath(os.path.join(folder, name), root) for name in names]
    return sorted(found)


def lint_lines(output, levels):
    return [line for line in output.splitlines() if re.match(rf"^(\S+: )?({levels}): ", line)]


def test_unpacked(checks, kind, root, files, module):
    """What a package put in ROOT: exactly its files, a menu entry that starts its X11 module,
    metainfo and entry that validate, and a renderer that paints the catalogue's pictures."""
    checks.check(files_under(root) == files, f"the {kind} puts the list's files in place",
                 str(sorted(set(files_under(root)) ^ set(files))))
    desktop = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")
    metainfo = os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
    if not checks.check(os.path.isfile(desktop) and os.path.isfile(metainfo),
                        f"the {kind} has the metainfo and the menu entry"):
        return
    with open(desktop) as f:
        entry = f.read()
    execs = re.findall(r"^Exec=(.*)$", entry, re.M)
    checks.check(execs == [module] and module in files, f"the {kind}'s menu entry starts its X11 module {module}",
                 str(execs))
    icons = [f"/usr/share/icons/hicolor/128x128/apps/{name}.png" for name in re.findall(r"^Icon=(.*)$", entry, re.M)]
    checks.check(len(icons) == 1 and icons[0] in files and png_size(root + icons[0]) == (128, 128),
                 f"the {kind}'s menu entry names its 128 x 128 icon", str(icons))
    valid = run("desktop-file-validate", desktop)
    checks.check(valid.returncode == 0 and not valid.stdout.strip(), f"desktop-file-validate passes the {kind}'s entry",
                 valid.stdout + valid.stderr)
    valid = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
    problems = lint_lines(valid.stdout, "E|W|I")
    checks.check(valid.returncode == 0 and not problems, f"appstreamcli validates the {kind}'s metainfo",
                 "\n".join(problems) or valid.stdout)
    for line in lint_lines(valid.stdout, "P"):
        checks.figure(f"appstreamcli, pedantic: {line}")
    catalogue = source("tests/golden/catalogue.txt").splitlines()
    hashes = run(os.path.join(root, "usr/bin/skyvale"), "hash", ",".join(map(str, PICTURES)))
    checks.check(hashes.stdout.splitlines() == [catalogue[n] for n in PICTURES],
                 f"the {kind}'s renderer paints pictures {PICTURES} as the catalogue has them",
                 hashes.stdout + hashes.stderr)


def package_of(checks, pattern, what, listing, files):
    """The one package that PATTERN finds, once its LISTING is checked to be exactly FILES."""
    found = glob.glob(pattern)
    if not checks.check(len(found) == 1, f"scripts/packages made {what}", str(found)):
        return None
    held = listing(found[0])
    checks.check(held == files, f"{what} holds exactly the list's files", str(sorted(set(held) ^ set(files))))
    return found[0]


def test_deb(checks, packages, version, files, scratch):
    package = package_of(checks, os.path.join(packages, f"skyvale_{version}_amd64.deb"), "the .deb", deb_files, files)
    if not package:
        return
    lint = run("lintian", "--display-info", package)
    errors = lint_lines(lint.stdout, "E|W")
    checks.check(lint.returncode == 0 and not errors, "lintian finds no error or warning in the .deb",
                 "\n".join(errors) or lint.stderr)
    for line in lint_lines(lint.stdout, "I"):
        checks.figure(f"lintian: {line}")
    root = os.path.join(scratch, "deb")
    subprocess.run(["dpkg-deb", "-x", package, root], check=True)
    test_unpacked(checks, ".deb", root, files, "/usr/libexec/xscreensaver/skyvale-x11")


def test_rpm(checks, packages, version, files, scratch):
    package = package_of(checks, os.path.join(packages, f"skyvale-{version}-1.x86_64.rpm"), "the RPM", rpm_files, files)
    if not package:
        return
    fields = run("rpm", "-qp", "--qf", "%{NAME} %{VERSION} %{LICENSE}", package).stdout
    checks.check(fields == f"skyvale {version} MIT", "the RPM's name, version and licence", fields)
    # rpmlint knows a build file only by rpm's usual suffix, which packaging/rpm/skyvale.rpmbuild
    # has not: the RPM is linted.
    lint = run("rpmlint", "-c", os.path.join(ROOT, "packaging/rpm/rpmlint.toml"), package)
    errors = lint_lines(lint.stdout, "E")
    checks.check(lint.returncode == 0 and not errors, "rpmlint finds no error in the RPM",
                 "\n".join(errors) or lint.stdout[-500:] + lint.stderr[-500:])
    # The warnings that stand are explained at the top of packaging/rpm/skyvale.rpmbuild.
    for line in lint_lines(lint.stdout, "W"):
        checks.figure(f"rpmlint: {line}")
    root = os.path.join(scratch, "rpm")
    installed = run("rpm", "-i", "--root", root, "--nodeps", "--noscripts", package)
    checks.check(installed.returncode == 0, "rpm -i --root installs the RPM in a scratch folder", installed.stderr)
    test_unpacked(checks, "RPM", root, files, "/usr/libexec/xscreensaver/skyvale-x11")
    requires = run("rpm", "-qp", "--requires", package).stdout.splitlines()
    needed = needed_libraries(root)
    missing = sorted(name for name in needed if f"{name}()(64bit)" not in requires)
    checks.check(bool(needed) and not missing, "the RPM requires each library that its programs link, by soname", str(missing))


def test_arch(checks, packages, version, files, scratch):
    on_arch_files = sorted(map(on_arch, files))
    package = package_of(checks, os.path.join(packages, f"skyvale-{version}-1-x86_64.pkg.tar.*"), "the Arch package",
                         arch_files, on_arch_files)
    if not package:
        return
    with tarfile.open(package) as archive:
        info = archive.extractfile(".PKGINFO").read().decode()
    fields = {key: re.findall(rf"^{key} = (.*)$", info, re.M) for key in ("pkgname", "pkgver", "arch", "license")}
    checks.check(fields == {"pkgname": ["skyvale"], "pkgver": [f"{version}-1"], "arch": ["x86_64"], "license": ["MIT"]},
                 "the Arch package's .PKGINFO has its name, version, architecture and licence", str(fields))
    root = os.path.join(scratch, "arch")
    os.makedirs(root)
    subprocess.run(["bsdtar", "-xf", package, "-C", root, "--exclude", ".*"], check=True)
    test_unpacked(checks, "Arch package", root, on_arch_files, "/usr/lib/xscreensaver/skyvale-x11")
    needed = needed_libraries(root)
    wanted = {ARCH_PACKAGE_OF.get(name, f"an Arch package for {name}") for name in needed}
    checks.check(set(re.findall(r"^depend = (.*)$", info, re.M)) == wanted,
                 "the Arch package depends on the packages of the libraries that its programs link, no more",
                 f"the programs link {sorted(needed)}: {sorted(wanted)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--packages", required=True)
    args = parser.parse_args()
    packages = os.path.abspath(args.packages)
    checks = Report()
    started = time.time()
    version = project_version()
    files = installed_files()
    test_versions(checks, version)
    test_metainfo(checks, files)
    with tempfile.TemporaryDirectory(prefix="skyvale-package-tests-") as scratch:
        test_deb(checks, packages, version, files, scratch)
        test_rpm(checks, packages, version, files, scratch)
        test_arch(checks, packages, version, files, scratch)
    return checks.finish("package tests", started)


if __name__ == "__main__":
    sys.exit(main())
