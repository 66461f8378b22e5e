#!/usr/bin/env bash
# Fetches and unpacks the source of the qtbase Debian ships, for the Qts
# built for other platforms, once per machine: qtbase-source.sh VERSION
# prints the folder that holds it. The source is kept in the cache, keyed
# on the Debian version (which names exactly one signed .dsc and its
# files), and used as it is by every build after: the builds read it and
# write into folders of their own. Two builds that ask at once wait for one
# fetch. A private source list reads bookworm's source index without
# touching /etc/apt; what apt and dpkg-source said is kept in apt.log
# beside the source.
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
version=$1
cache=${TIVLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivlon}
dir=$cache/qtbase-source-$version
mkdir -p "$cache"

exec 9>"$dir.lock"
flock 9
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
apt-get "${apt_opts[@]}" update -q >"$work/apt.log"
mkdir -p "$work/download"
(cd "$work/download" && apt-get "${apt_opts[@]}" source --download-only -q "qt6-base=$version" >>"$work/apt.log")
# apt has checked the files against the signed index; the .dsc signature
# itself is not checked again here.
dpkg-source --no-check -x "$work/download/qt6-base_$version.dsc" "$work/src" >>"$work/apt.log" 2>&1
# Only the unpacked tree is kept: the archives and the index are not read
# again.
rm -rf "$work/apt" "$work/download"
touch "$work/.complete"
mv "$work" "$dir"
echo "qtbase source: fetched and unpacked in $((SECONDS - start)) s" >&2
echo "$dir/src"
