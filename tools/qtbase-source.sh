#!/usr/bin/env bash
# Fetches and unpacks the source of the qtbase Debian ships, once per
# machine, for the Qts built for other platforms: qtbase-source.sh VERSION
# prints the folder that holds it. Keyed on the Debian version, which names
# exactly one signed .dsc; the builds only read it. A private source list
# reads bookworm's source index without touching /etc/apt; what apt and
# dpkg-source said is kept in apt.log beside the source.
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
version=$1
cache=${TIVLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivlon}
dir=$cache/qtbase-source-$version
mkdir -p "$cache"

exec 9>"$dir.lock"
if ! flock -n 9; then
    echo "qtbase source: waiting for another fetch of $version ($dir.lock)" >&2
    flock 9
fi
if [ -f "$dir/.complete" ]; then
    echo "qtbase source: cached in $dir" >&2
    echo "$dir/src"
    exit 0
fi

echo "qtbase source: fetching qt6-base $version" >&2
start=$SECONDS
work=$dir.work
rm -rf "$work" "$dir"
mkdir -p "$work/apt/lists/partial" "$work/apt/parts"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$work/apt/sources.list"
apt_opts=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list"
    -o "Dir::Etc::SourceParts=$work/apt/parts"
    -o "Dir::State::Lists=$work/apt/lists"
    -o "APT::Sandbox::User=root"
)
log=$work/apt.log
: >"$log"
step() { # what, command...
    local what=$1 rc=0
    shift
    "$@" >>"$log" 2>&1 || rc=$?
    [ "$rc" -ne 0 ] || return 0
    echo "qtbase source: $what failed (status $rc); the end of $log:" >&2
    tail -20 "$log" >&2
    exit 1
}
step "apt-get update of bookworm's source index" apt-get "${apt_opts[@]}" update -q
mkdir -p "$work/download"
in_download() ( cd "$work/download" && "$@" )
step "apt-get source qt6-base=$version" in_download apt-get "${apt_opts[@]}" source --download-only -q "qt6-base=$version"
# apt has checked the files against the signed index, so the .dsc's own
# signature is not checked again.
step "dpkg-source -x qt6-base_$version.dsc" dpkg-source --no-check -x "$work/download/qt6-base_$version.dsc" "$work/src"
rm -rf "$work/apt" "$work/download"
touch "$work/.complete"
mv "$work" "$dir"
echo "qtbase source: fetched and unpacked in $((SECONDS - start)) s" >&2
echo "$dir/src"
