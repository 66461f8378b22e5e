#!/usr/bin/env bash
# Makes a minimal Debian 12 or 13 system of one architecture, as a school's
# computer would start from, for trying the package there: debootstrap's
# minbase variant, its first stage here and its second stage inside it,
# where, for ARM, every program runs under qemu-user (run it under
# cross/binfmt.sh).
# Only apt's sources are added, nothing else. It lands in a cache outside
# the checkout, keyed on the architecture, the archive and this script, and
# is made once; a finished one is found and reused at once.
#
# Tells its progress on standard error and prints the chroot's path on
# standard output.
#   cross/install-chroot.sh [RELEASE] ARCH   (bookworm or trixie; amd64, arm64 or armhf)
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ge 2 ]; then release=$1 arch=$2; else release=bookworm arch=$1; fi
cache=${TIVLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivlon}
mirror=http://deb.debian.org/debian
security=http://deb.debian.org/debian-security

key=$( { printf '%s\n' "$release" "$arch" "$mirror" "$security"; cat "$0"; } | sha256sum | cut -c1-12)
root=$cache/install-chroot-$release-$arch-$key

if [ -f "$root/.complete" ]; then
    echo "minimal $arch system: cached in $root" >&2
    echo "$root"
    exit 0
fi

rm -rf "$root"
mkdir -p "$root"
log=$root.log
echo "minimal $arch system: debootstrap's first stage into $root" >&2
start=$SECONDS
failed() { # what
    echo "minimal $arch system: $1 failed; the end of $log:" >&2
    tail -30 "$log" >&2
    exit 1
}
debootstrap --foreign --arch="$arch" --variant=minbase \
    --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
    "$release" "$root" "$mirror" >"$log" 2>&1 || failed "debootstrap's first stage"
echo "minimal $arch system: first stage in $((SECONDS - start)) s; the second stage under emulation" >&2
start=$SECONDS
# An emulator that binfmt_misc opens by its path when it starts a program.
emulator=${TIVLON_BINFMT_INTERPRETER:-}
if [ -n "$emulator" ]; then
    mkdir -p "$root$(dirname "$emulator")"
    cp -L "$emulator" "$root$emulator"
fi
"$here/run-in.sh" "$root" /debootstrap/debootstrap --second-stage >>"$log" 2>&1 ||
    failed "debootstrap's second stage under emulation"
[ -z "$emulator" ] || rm -f "$root$emulator"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
SOURCES
"$here/run-in.sh" "$root" apt-get clean >>"$log" 2>&1 || failed "apt-get clean"
echo "minimal $arch system: second stage in $((SECONDS - start)) s ($(du -sh "$root" | cut -f1))" >&2
touch "$root/.complete"
echo "$root"
