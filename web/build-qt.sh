#!/usr/bin/env bash
# Builds Qt for WebAssembly from the source of the qtbase Debian ships, with
# Debian's emscripten and Debian's own Qt as the host Qt. Static, without
# threads (a page needs no cross-origin isolation then) and without
# asyncify: the program never blocks the page's thread, and a move's frames
# come from the event loop. Only Core, Gui, Widgets and the wasm platform
# are of use; what the program never loads is left out, and so are two sets
# of resources no configure option leaves out, by the patches in
# qt-patches/: the wasm platform's built-in fonts (the program brings its
# own) and the styles' standard icons (the window shows none). The result
# lands in a cache outside the checkout, keyed on the qtbase and emscripten
# versions, the configure options and the patches, and is built once per
# machine; a finished build is found and reused at once. The source is the
# one tools/qtbase-source.sh keeps for every Qt built here; the build reads
# a copy of it made of hard links, in which each patched file alone is a
# file of its own.
#
# Qt's configure wants an emscripten SDK folder: EMSDK set, a .emscripten
# file in it naming the compiler's folder, and emcc there. A small folder
# with such a file and links to Debian's tools stands in for one; the
# CMake toolchain file is Debian's own.
#
# Tells its progress on standard error and prints the installed prefix on
# standard output.
#   TIVLON_CACHE   cache root (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tivlon)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/emsdk-env.sh"
jobs=$(nproc)

# shellcheck source=tools/qt-unused-features.sh
. "$here/../tools/qt-unused-features.sh"
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%-*}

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
    # uses. The MIME database stays: Qt's wasm platform needs it.
    "${qt_unused_features[@]}"
)
# The layout's number goes up when the prefix holds something new besides Qt.
layout=2
patches=("$here"/qt-patches/*.patch)
key=$( { printf '%s\n' "$layout" "$version" "$TIVLON_EMCC_VERSION" "${options[@]}"; cat "${patches[@]}"; } |
    sha256sum | cut -c1-12)
prefix=$cache/qt-wasm-$version-$key

if [ -f "$prefix/.complete" ]; then
    echo "Qt for wasm: cached in $prefix" >&2
    echo "$prefix"
    exit 0
fi

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work"
src=$("$here/../tools/qtbase-source.sh" "$version")

# The patches change files of the copy only: each file one names is made
# a file of its own before it is patched.
tree=$work/qtbase
cp -al "$src/." "$tree" 2>/dev/null || { rm -rf "$tree"; cp -a "$src/." "$tree"; }
for patchfile in "${patches[@]}"; do
    for f in $(sed -n 's#^+++ b/\([^[:space:]]*\).*#\1#p' "$patchfile"); do
        cp --remove-destination "$src/$f" "$tree/$f"
    done
    patch -s -d "$tree" -p1 <"$patchfile"
done

echo "Qt for wasm: configuring (qtbase $upstream, emscripten $TIVLON_EMCC_VERSION, ${jobs} jobs)" >&2
mkdir -p "$work/build"
start=$SECONDS
(cd "$work/build" && "$tree/configure" -prefix "$prefix" "${options[@]}" -- \
    -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TIVLON_EMSCRIPTEN_TOOLCHAIN" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    >"$work/configure.log" 2>&1) || { tail -40 "$work/configure.log" >&2; exit 1; }
echo "Qt for wasm: configured in $((SECONDS - start)) s" >&2

start=$SECONDS
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 || { grep -B5 -A20 -m3 'error' "$work/build.log" | head -80 >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1
echo "Qt for wasm: built and installed in $((SECONDS - start)) s ($(du -sh "$prefix" | cut -f1))" >&2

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
    echo "and Vera fonts and the styles' standard icons. Configured for WebAssembly"
    echo "with emscripten $TIVLON_EMCC_VERSION as:"
    echo "  configure ${options[*]}"
} >"$lic/qt-source.txt"

touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
