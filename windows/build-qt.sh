#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from the source of the qtbase Debian ships,
# with MinGW-w64 and Debian's own Qt as the host Qt. Only the modules the
# program and its tests use are built: Core, Gui, Widgets and Test, with
# the windows platform plugin, each without what the window never shows or
# reads, as the browser's Qt is built. No style plugin: the window draws
# with the classic style inside Qt Widgets. The result lands in a cache
# outside the checkout, keyed on the qtbase version, the compiler and the
# configure options, and is built once per machine; a finished build is
# found and reused at once. The source is the one tools/qtbase-source.sh
# keeps for every Qt built here.
#
# Tells its progress on standard error and prints the installed prefix on
# standard output.
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${TIVLON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tivlon}
jobs=$(nproc)

# shellcheck source=tools/qt-unused-features.sh
. "$here/../tools/qt-unused-features.sh"
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%-*}

options=(
    -release -shared -optimize-size -opensource -confirm-license
    -nomake examples -nomake tests
    -qt-host-path /usr
    -no-opengl -no-dbus -no-icu -no-freetype -no-fontconfig
    -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-harfbuzz
    -no-feature-network -no-feature-sql -no-feature-xml
    -no-feature-printsupport -no-feature-concurrent
    -no-feature-direct2d -no-feature-directwrite3
    -no-feature-vulkan
    "${qt_unused_features[@]}"
    # And on Windows besides: the Vista style (a plugin the program never
    # loads: it draws with the classic style built into Qt Widgets), the
    # MIME database and the XML reader it is read with, time zones other
    # than the system's local time, docks, status bars and tabbed pages
    # (the main window and its tool bar stay: Qt Widgets itself refers to
    # them), the tree and table widgets and the column view.
    -no-feature-style-windowsvista
    -no-feature-mimetype -no-feature-xmlstream -no-feature-timezone
    -no-feature-dockwidget -no-feature-statusbar
    -no-feature-tabwidget -no-feature-toolbox -no-feature-splitter -no-feature-textbrowser
    -no-feature-commandlinkbutton -no-feature-fontcombobox
    -no-feature-treewidget -no-feature-tablewidget -no-feature-columnview -no-feature-datawidgetmapper
)
# The compiler, as Debian packs it, is part of what the build holds.
compiler=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
key=$( { printf '%s\n' "$version" "$compiler" "${options[@]}"; cat "$here/mingw-w64.cmake"; } | sha256sum | cut -c1-12)
prefix=$cache/qt-$version-$key

if [ -f "$prefix/.complete" ]; then
    echo "Qt for Windows: cached in $prefix" >&2
    echo "$prefix"
    exit 0
fi

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work"
src=$("$here/../tools/qtbase-source.sh" "$version")

echo "Qt for Windows: configuring (qtbase $upstream, ${jobs} jobs)" >&2
mkdir -p "$work/build"
start=$SECONDS
(cd "$work/build" && "$src/configure" -prefix "$prefix" "${options[@]}" -- \
    -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    >"$work/configure.log" 2>&1) || { tail -40 "$work/configure.log" >&2; exit 1; }
echo "Qt for Windows: configured in $((SECONDS - start)) s" >&2

start=$SECONDS
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || { grep -B5 -A20 -m3 'error' "$work/build.log" | head -80 >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1
echo "Qt for Windows: built and installed in $((SECONDS - start)) s ($(du -sh "$prefix" | cut -f1))" >&2

touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
