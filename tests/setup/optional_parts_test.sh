#!/usr/bin/env bash
# A configure that finds none of the optional libraries and tools: its summary must name
# every optional part as off with the package that turns it on, and the require-all
# configure (scripts/test's) must refuse the same machine, naming the packages.
# Usage: tests/setup/optional_parts_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "optional parts: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing is searched for in the system's folders: only what is named here is found, and
# CLI11, which the renderer needs, through the folders its search names itself.
bare=(-DCMAKE_MAKE_PROGRAM="$(command -v make)" -DCMAKE_CXX_COMPILER="$(command -v g++)"
  -DCMAKE_C_COMPILER="$(command -v gcc)" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
  -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF)
cmake -S . -B "$work/bare" "${bare[@]}" >"$work/bare.log" 2>&1 ||
  { tail -n 20 "$work/bare.log" >&2; fail "the configure without optional libraries failed"; }
expected=(
  "renderer (skyvale)|on"
  "PNG files|off: apt-get install libpng-dev"
  "wallpaper on sway|off: apt-get install nlohmann-json3-dev"
  "wallpaper on X11 and GNOME|off: apt-get install libx11-dev libxrandr-dev"
  "X11 screen saver|off: apt-get install libx11-dev libxext-dev libxrandr-dev"
  "Wayland screen saver|off: apt-get install pkg-config libwayland-dev wayland-protocols librust-wayland-protocols-dev"
  "savers' clock|off: apt-get install pkg-config libfreetype-dev libfontconfig-dev"
  "unit tests|off: apt-get install libgtest-dev libpng-dev"
  "Windows saver (cross-build)|off: apt-get install g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis"
  "browser viewer|off: apt-get install emscripten"
)
for entry in "${expected[@]}"; do
  part=${entry%%|*} state=${entry#*|}
  grep -qxF "  $part$(printf '%*s' $(( 34 - ${#part} )) '')$state" "$work/bare.log" ||
    { sed -n '/Skyvale parts/,/^$/p' "$work/bare.log" >&2; fail "the summary does not say '$part: $state'"; }
done
echo "-- the summary names each of the ${#expected[@]} parts, and what turns the off ones on"

if cmake -S . -B "$work/all" "${bare[@]}" -DSKYVALE_REQUIRE_ALL=ON >"$work/all.log" 2>&1; then
  fail "the require-all configure accepted a machine without the optional libraries"
fi
tr -s ' \n' '  ' <"$work/all.log" | grep -qF 'SKYVALE_REQUIRE_ALL: these parts cannot be built: PNG files,' ||
  { tail -n 20 "$work/all.log" >&2; fail "the require-all configure failed without naming the parts it misses"; }
tr -s ' \n' '  ' <"$work/all.log" | grep -qE 'apt-get install libpng-dev .*librust-wayland-protocols-dev .*emscripten' ||
  { tail -n 20 "$work/all.log" >&2; fail "the require-all configure does not name the packages to install"; }
echo "-- the require-all configure refuses it, naming what to install"
