#!/usr/bin/env bash
# Builds Qt for WebAssembly from Debian's qtbase source, with Debian's
# emscripten and Debian's own Qt as the host Qt. Static, without threads (a
# page needs no cross-origin isolation then) and without asyncify: the
# program never blocks the page's thread, and a move's frames come from the
# event loop. Only Core, Gui, Widgets and the wasm platform, without what the
# window never uses; the patches in qt-patches/ leave out two sets of
# resources no option does: the wasm platform's fonts (the program brings
# its own) and the styles' standard icons (the window shows none); two
# steps of the start that the first frame waits for and needs not: the
# search for logging rules' files and a plain text edit's throwaway layout;
# and the screen drawn in 2D instead of WebGL, which the first frame waited
# on for a GPU context and its shaders.
# Built once per machine into a cache keyed on the qtbase and emscripten
# versions, the options and the patches (tools/qt-build.sh does the build).
# emsdk-env.sh stands in for the emscripten SDK folder Qt's configure wants.
# Prints the installed prefix on standard output.
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=web/emsdk-env.sh
. "$here/emsdk-env.sh"
# shellcheck source=tools/qt-build.sh
. "$here/../tools/qt-build.sh"

options=(
    -platform wasm-emscripten -static -release -optimize-size
    -opensource -confirm-license
    -nomake examples -nomake tests
    -qt-host-path /usr
    -no-feature-thread
    -no-dbus -no-icu -no-fontconfig
    -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
    -no-feature-network -no-feature-sql -no-feature-xml
    -no-feature-printsupport -no-feature-concurrent
    -no-feature-vulkan
    # Left out as well, for a smaller download: what the window never
    # uses. Qt's wasm platform needs MIME types, but not the built-in copy
    # of their database (a third of a megabyte that does not compress),
    # which only a file dropped on the window would be looked up in.
    -no-feature-mimetype-database
    "${qt_unused_features[@]}"
)
# The layout's number goes up when the prefix holds something new besides Qt.
layout=2
patches=("$here"/qt-patches/*.patch)
key=$( { printf '%s\n' "$layout" "$version" "$TIVLON_EMCC_VERSION" "${options[@]}"; cat "${patches[@]}"; } |
    sha256sum | cut -c1-12)
prefix=$cache/qt-wasm-$version-$key

qt_start "Qt for wasm" "$prefix"

# The build reads a copy of the source made of hard links, in which each
# file a patch changes is a file of its own.
tree=$work/qtbase
cp -al "$src/." "$tree" 2>/dev/null || { rm -rf "$tree"; cp -a "$src/." "$tree"; }
for patchfile in "${patches[@]}"; do
    sed -n 's#^+++ b/\([^[:space:]]*\).*#\1#p' "$patchfile" | while IFS= read -r f; do
        cp --remove-destination "$src/$f" "$tree/$f"
    done
    if ! patch -s -d "$tree" -p1 <"$patchfile" >&2; then
        echo "Qt for wasm: $patchfile does not apply to qtbase $version" >&2
        exit 1
    fi
done

qt_build "$tree" "$TIVLON_EMSCRIPTEN_TOOLCHAIN" "qtbase $upstream, emscripten $TIVLON_EMCC_VERSION, $jobs jobs"

# The licence texts of what Qt builds in, kept beside it for the site, with
# where its source came from and how it was configured.
lic=$prefix/licenses
third=$src/src/3rdparty
mkdir -p "$lic"
cp "$third/freetype/LICENSE.txt" "$lic/qt-3rdparty-freetype.txt"
cp "$third/freetype/docs/FTL.TXT" "$lic/qt-3rdparty-freetype-FTL.txt"
cp "$third/harfbuzz-ng/COPYING" "$lic/qt-3rdparty-harfbuzz.txt"
cp "$third/libpng/LICENSE" "$lic/qt-3rdparty-libpng.txt"
cp "$third/pcre2/LICENCE" "$lic/qt-3rdparty-pcre2.txt"
cp "$third/zlib/LICENSE" "$lic/qt-3rdparty-zlib.txt"
for patchfile in "${patches[@]}"; do
    cp "$patchfile" "$lic/qt-patch-$(basename "$patchfile")"
done
echo "$upstream" >"$lic/qt-version.txt"
{
    echo "Qt $upstream (qtbase) from Debian's source package qt6-base $version,"
    echo "Debian 12 (bookworm), section main: apt-get source qt6-base=$version"
    echo "Changed by the patches qt-patch-*.patch beside this file, which leave out"
    echo "of the build two sets of resources: the wasm platform's built-in DejaVu"
    echo "and Vera fonts and the styles' standard icons; and, on wasm, the search"
    echo "for qtlogging.ini and the rich text layout a plain text edit's control"
    echo "made and replaced at once; and the screen's canvas drawn in 2D, not"
    echo "with WebGL. Configured for WebAssembly"
    echo "with emscripten $TIVLON_EMCC_VERSION as:"
    echo "  configure ${options[*]}"
} >"$lic/qt-source.txt"

qt_finish
