#!/usr/bin/env bash
# The README's first command on a fresh machine: a new Debian root (mmdebstrap, minbase, from
# this machine's own apt sources) with nothing for building in it, where the README's first
# code block, run by a user, names the one apt-get line to run and stops, and run as root
# installs what it needs, builds and renders picture 12345, which must be the picture the
# renderer under test paints. Needs root (chroot).
# Usage: tests/setup/fresh_machine_test.sh RENDERER
set -euo pipefail
cd "$(dirname "$0")/../.."
renderer=$(realpath "${1:?usage: fresh_machine_test.sh RENDERER}")
fail() { echo "fresh machine: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root, to make the Debian root and chroot into it"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is missing (Debian: mmdebstrap; scripts/test installs it)"

# The first code block, fenced or indented, as a user would copy it.
block=$(awk '/^```/ { if (fenced) exit; fenced = 1; next }
             fenced { print; next }
             /^    / && previous == "" { indented = 1 }
             indented && !/^    / { exit }
             indented { sub(/^    /, ""); print }
             { previous = $0 }' README.md)
[ -n "$block" ] || fail "README.md has no code block"
echo "-- the README's first code block: $block"

root=$(mktemp -d /tmp/skyvale-fresh.XXXXXX)
trap 'rm -rf "$root"' EXIT
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$file" ] && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || fail "this machine has no apt sources to build the root from"
# The apt options that say how this machine reaches its mirrors (proxies, validity checks).
options=()
for file in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  [ -f "$file" ] && grep -q 'Acquire::' "$file" && options+=("--aptopt=$file")
done
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")
started=$SECONDS
mmdebstrap --quiet --variant=minbase "${options[@]}" "$codename" "$root" "${sources[@]}" ||
  fail "mmdebstrap could not make the Debian root"
echo "-- a fresh $codename root in $(( SECONDS - started )) s"
for tool in cmake g++ make; do
  ! chroot "$root" /bin/sh -c "command -v $tool" >/dev/null || fail "the fresh root already has $tool"
done

# The checkout as it stands: what git tracks and what it would add, nothing it ignores.
mkdir "$root/src"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -C "$root/src" -xf -
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A user who may not install is told the one line to run, and nothing is built.
if chroot --userspec=65534:65534 "$root" /bin/bash -c "cd /src && $block" >"$root/user.log" 2>&1; then
  fail "the README's first code block passed for a user on a machine without the build packages"
fi
grep -qxF 'scripts/build: first install what the renderer needs: sudo apt-get install cmake g++ make libcli11-dev libpng-dev' \
  "$root/user.log" || { cat "$root/user.log" >&2; fail "a user is not told the one apt-get line to run"; }
[ ! -e "$root/src/build" ] || fail "the user's run made a build folder"
echo "-- a user is told the one apt-get line to run"
started=$SECONDS
chroot "$root" /bin/bash -c "cd /src && $block" >"$root/build.log" 2>&1 ||
  { tail -n 30 "$root/build.log" >&2; fail "the README's first code block failed in the fresh root"; }
echo "-- installed, built and rendered in $(( SECONDS - started )) s"
grep -q '^  unit tests *off: apt-get install libgtest-dev' "$root/build.log" ||
  fail "the configure summary does not say that the unit tests are off and which package turns them on"
[ -f "$root/src/Skyvale12345.png" ] || fail "no Skyvale12345.png after the first code block"
"$renderer" render 12345 -o - --format png | cmp - "$root/src/Skyvale12345.png" ||
  fail "the fresh root's picture 12345 differs from the renderer's"
echo "-- the fresh root painted picture 12345 byte for byte as the renderer does"
