#!/usr/bin/env bash
# Lays out the browser edition's site from a wasm build: the page, its
# loader, tivlon.js and tivlon.wasm, each also compressed ahead (.br, .gz)
# for a host that serves those, the house icon as the favicon, and the
# licence texts of everything the program carries.
#   make-site.sh BUILD_DIR QT_PREFIX SITE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$1
qt=$2
site=$3

rm -rf "$site"
mkdir -p "$site/licenses"
wasm=$build/src/tivlon.wasm
# The loader shows the download's progress against the uncompressed size.
bytes=$(stat -c %s "$wasm")
sed "s/@WASM_BYTES@/$bytes/" "$here/index.html" >"$site/index.html"
cp "$here/loader.js" "$build/src/tivlon.js" "$wasm" "$site/"
cp "$root/data/icons/tivlon.ico" "$site/favicon.ico"
cp "$root/data/icons/tivlon.svg" "$site/favicon.svg"

# Licences: the program's, Qt's with where its source is, what Qt carries
# inside (its bundled libraries and the wasm platform's fonts), the
# built-in fonts', the Russian Qt texts', emscripten's runtime.
lic=$site/licenses
qtversion=$(cat "$qt/licenses/qt-version.txt")
cp "$root/debian/copyright" "$lic/tivlon.txt"
cp /usr/share/common-licenses/LGPL-3 "$lic/qt-LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$lic/qt-GPL-3.txt"
cp "$qt/licenses/"* "$lic/"
cp /usr/share/doc/fonts-liberation2/copyright "$lic/fonts-liberation2.txt"
cp /usr/share/doc/qt6-translations-l10n/copyright "$lic/qt6-translations-l10n.txt"
cp /usr/share/doc/emscripten/copyright "$lic/emscripten.txt"
{
    echo "Тивлон in the browser: what it carries and under which licences"
    echo
    echo "tivlon.txt               Тивлон itself (Expat)"
    echo "qt-LGPL-3.txt            Qt $qtversion, linked in statically, under the"
    echo "qt-GPL-3.txt             GNU LGPL version 3 (which builds on the GNU GPL version 3)."
    echo "                         Its source: Debian's qt6-base source package, as"
    echo "                         qt-source.txt says, built by web/build-qt.sh in Тивлон's"
    echo "                         source with the options listed there; the program can be"
    echo "                         linked again with a changed Qt by ./build.sh web."
    echo "qt-source.txt            where Qt's source is and how it was configured"
    echo "qt-3rdparty-*.txt        the libraries inside Qt: FreeType, HarfBuzz, libpng,"
    echo "                         PCRE2, zlib"
    echo "qt-wasm-fonts-*.txt      the DejaVu and Bitstream Vera fonts of Qt's wasm platform"
    echo "fonts-liberation2.txt    Liberation Sans and Mono, built in (SIL Open Font"
    echo "                         License 1.1), cut down to Latin and Cyrillic"
    echo "qt6-translations-l10n.txt  Qt's own texts in Russian"
    echo "emscripten.txt           emscripten's C and C++ runtime, compiled in"
} >"$lic/README.txt"

pids=()
for f in index.html loader.js tivlon.js tivlon.wasm; do
    gzip -9nkf "$site/$f" & pids+=($!)
    brotli -q 11 -kf "$site/$f" & pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done
