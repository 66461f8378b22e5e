#!/usr/bin/env bash
# Fetches and unpacks the source of the qtbase Debian ships, for the Qts
# built for other platforms: qtbase-source.sh WORK_DIR VERSION
# The source lands in WORK_DIR/src, what apt and dpkg-source say in
# WORK_DIR/apt.log. A private source list reads bookworm's source index
# without touching /etc/apt.
set -euo pipefail
work=$1
version=$2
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
(cd "$work" && apt-get "${apt_opts[@]}" source --download-only -q "qt6-base=$version" >>"$work/apt.log")
# apt has checked the files against the signed index; the .dsc signature
# itself is not checked again here.
dpkg-source --no-check -x "$work/qt6-base_$version.dsc" "$work/src" >>"$work/apt.log" 2>&1
