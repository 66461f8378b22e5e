#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's qtbase source, with MinGW-w64
# and Debian's own Qt as the host Qt: Core, Gui, Widgets and Test with the
# windows platform plugin, without what the window never shows or reads.
# No style plugin: the window draws with the classic style inside Qt Widgets.
# Built once per machine into a cache keyed on the qtbase version, the
# compiler and the options (tools/qt-build.sh does the build).
# Prints the installed prefix on standard output.
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/qt-build.sh
. "$here/../tools/qt-build.sh"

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
    # On Windows besides: the Vista style plugin, the MIME database and its
    # XML reader, time zones but local time, and widgets the window has none
    # of (the main window and its tool bar stay: Qt Widgets refers to them).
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

qt_start "Qt for Windows" "$prefix"
qt_build "$src" "$here/mingw-w64.cmake" "qtbase $upstream, $jobs jobs"
qt_finish
