#!/usr/bin/env bash
# Makes a clean chroot of one Debian release (12, bookworm, or 13, trixie)
# for building the package for one architecture: a minimal system from
# Debian's archive with, for another architecture than the build
# machine's, that architecture added to its dpkg, Debian's cross toolchain
# and qemu-user-static in it from the start; then the package's
# Build-Depends for that architecture and the locales the tests run in.
# A release other than the build machine's has its own lintian inside.
# mmdebstrap makes it in one pass of apt and dpkg; dpkg
# writes without syncing each file, since a chroot cut short is made
# again from nothing, and leaves out the manual pages and the
# documentation, which a build never reads. It lands in a cache
# outside the checkout, keyed on the architecture, the Build-Depends and
# this script, and is made once; a finished one is found and reused at once.
#
# Tells its progress on standard error and prints the chroot's path on
# standard output.
#   cross/chroot.sh [RELEASE] ARCH   (bookworm or trixie; amd64, arm64 or armhf)
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ge 2 ]; then release=$1 arch=$2; else release=bookworm arch=$1; fi
case $release in
bookworm | trixie) ;;
*) echo "cross/chroot.sh: bookworm or trixie, not '$release'" >&2; exit 2 ;;
esac
native=$(dpkg --print-architecture)
cache=${TIVLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivlon}
mirror=http://deb.debian.org/debian
security=http://deb.debian.org/debian-security

# The Build-Depends as debian/control gives them: a change there is a
# chroot of its own.
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$here/../debian/control" | sed '$d')
# The build machine's Qt too: the chroot's is the one Debian ships at the
# time it is made, and the program under emulation is compared with the
# build machine's.
qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
key=$( { printf '%s\n' "$release" "$arch" "$mirror" "$qt" "$build_depends"; cat "$0" "$here/run-in.sh"; } | sha256sum | cut -c1-12)
root=$cache/chroot-$release-$arch-$key

if [ -f "$root/.complete" ]; then
    echo "chroot for $release $arch: cached in $root" >&2
    echo "$root"
    exit 0
fi

rm -rf "$root"
mkdir -p "$root"
log=$root.log
echo "chroot for $release $arch: mmdebstrap $release into $root" >&2
start=$SECONDS
# The build machine's own architecture first: the chroot's native one.
architectures=$native include=build-essential,dpkg-dev,debhelper,locales profiles=
if [ "$arch" != "$native" ]; then
    architectures+=,$arch include+=,crossbuild-essential-$arch,qemu-user-static
    # As dpkg-buildpackage -Pcross sees them: apt does not take the profile
    # from the architecture.
    profiles=-Pcross
fi
[ "$release" = "$(. /etc/os-release && echo "$VERSION_CODENAME")" ] || include+=,lintian
# Debian 12's packages were built on an unmerged /usr, which its dpkg
# would otherwise note as a taint in the .buildinfo.
hooks=()
[ "$release" != bookworm ] || hooks=(--hook-dir=/usr/share/mmdebstrap/hooks/no-merged-usr)
mmdebstrap --mode=root --variant=minbase --architectures="$architectures" \
    --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
    --include="$include" "${hooks[@]}" \
    --aptopt='Acquire::Languages "none"' --skip=cleanup/apt/lists \
    --dpkgopt=force-unsafe-io \
    --dpkgopt='path-exclude=/usr/share/man/*' \
    --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-exclude=/usr/share/info/*' \
    "$release" "$root" \
    "deb $mirror $release main" "deb $mirror $release-updates main" "deb $security $release-security main" \
    >"$log" 2>&1 || { tail -20 "$log" >&2; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$root/src/debian"
cp "$here/../debian/control" "$root/src/debian/control"
echo "chroot for $release $arch: bootstrapped in $((SECONDS - start)) s; Build-Depends" >&2
start=$SECONDS
"$here/run-in.sh" "$root" sh -ec "
    export DEBIAN_FRONTEND=noninteractive
    apt-get build-dep -y -q --no-install-recommends -a $arch $profiles /src
    echo 'en_US.UTF-8 UTF-8' >/etc/locale.gen
    locale-gen
    apt-get clean
    rm -rf /src
" >>"$log" 2>&1 || { tail -30 "$log" >&2; exit 1; }
got=$("$here/run-in.sh" "$root" dpkg-query -W -f='${Version}' "qt6-base-dev:$arch")
[ "$got" = "$qt" ] || [ "$release" != bookworm ] || echo "chroot for $release $arch: its Qt is $got, the build machine's $qt" >&2
echo "chroot for $release $arch: made in $((SECONDS - start)) s ($(du -sh "$root" | cut -f1))" >&2
touch "$root/.complete"
echo "$root"
