#!/usr/bin/env bash
# Makes a Debian 12 chroot for cross-building the package for one ARM
# architecture: a minimal system from Debian's archive with that
# architecture added to its dpkg (the build machine's own stays as it is),
# Debian's cross toolchain and qemu-user-static in it from the start, then
# the package's Build-Depends for that architecture and the locales the
# tests run in. mmdebstrap makes it in one pass of apt and dpkg; dpkg
# writes without syncing each file, since a chroot cut short is made
# again from nothing, and leaves out the manual pages and the
# documentation, which a build never reads. It lands in a cache
# outside the checkout, keyed on the architecture, the Build-Depends and
# this script, and is made once; a finished one is found and reused at once.
#
# Tells its progress on standard error and prints the chroot's path on
# standard output.
#   cross/chroot.sh ARCH      (arm64 or armhf)
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
arch=$1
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
key=$( { printf '%s\n' "$arch" "$mirror" "$qt" "$build_depends"; cat "$0" "$here/run-in.sh"; } | sha256sum | cut -c1-12)
root=$cache/chroot-bookworm-$arch-$key

if [ -f "$root/.complete" ]; then
    echo "chroot for $arch: cached in $root" >&2
    echo "$root"
    exit 0
fi

rm -rf "$root"
mkdir -p "$root"
log=$root.log
echo "chroot for $arch: mmdebstrap bookworm into $root" >&2
start=$SECONDS
# The build machine's own architecture first: the chroot's native one.
mmdebstrap --mode=root --variant=minbase --architectures="$(dpkg --print-architecture),$arch" \
    --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
    --include="build-essential,crossbuild-essential-$arch,dpkg-dev,debhelper,qemu-user-static,locales" \
    --aptopt='Acquire::Languages "none"' --skip=cleanup/apt/lists \
    --dpkgopt=force-unsafe-io \
    --dpkgopt='path-exclude=/usr/share/man/*' \
    --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-exclude=/usr/share/info/*' \
    bookworm "$root" \
    "deb $mirror bookworm main" "deb $mirror bookworm-updates main" "deb $security bookworm-security main" \
    >"$log" 2>&1 || { tail -20 "$log" >&2; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$root/src/debian"
cp "$here/../debian/control" "$root/src/debian/control"
echo "chroot for $arch: bootstrapped with the cross toolchain in $((SECONDS - start)) s; Build-Depends" >&2
start=$SECONDS
"$here/run-in.sh" "$root" sh -ec "
    export DEBIAN_FRONTEND=noninteractive
    apt-get build-dep -y -q --no-install-recommends -a $arch /src
    echo 'en_US.UTF-8 UTF-8' >/etc/locale.gen
    locale-gen
    apt-get clean
    rm -rf /src
" >>"$log" 2>&1 || { tail -30 "$log" >&2; exit 1; }
got=$("$here/run-in.sh" "$root" dpkg-query -W -f='${Version}' "libqt6core6:$arch")
[ "$got" = "$qt" ] || echo "chroot for $arch: its Qt is $got, the build machine's $qt" >&2
echo "chroot for $arch: made in $((SECONDS - start)) s ($(du -sh "$root" | cut -f1))" >&2
touch "$root/.complete"
echo "$root"
