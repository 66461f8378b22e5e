#!/usr/bin/env bash
# Lays out the browser edition's site from a wasm build: the page, its
# loader, tivlon.js and tivlon.wasm, each also compressed ahead (.br, .gz)
# for a host that serves those, the house icon as the favicon and, at 192
# and 512 pixels, as the icon of the installed web app its manifest
# describes, the service worker that keeps the build for use offline, and
# the licence texts of everything the program carries; and tivlon.html, the
# single file that holds all the program and runs from disk.
#   make-site.sh BUILD_DIR QT_PREFIX SITE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$1
qt=$2
site=$3

rm -rf "$site"
mkdir -p "$site/licenses"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Each file packed ahead as .gz and .br beside it, all at once. A packer
# that fails, or is still at work after 300 s (brotli takes some 15 s for
# the program on an idle core), fails the site, saying what it said.
pack() { # file...
    local f i rc failed=0 pids=() what=()
    for f in "$@"; do
        what+=("gzip -9 of $f")
        timeout 300 gzip -9nkf "$f" 2>"$logs/${#pids[@]}" & pids+=($!)
        what+=("brotli -q 11 of $f")
        timeout 300 brotli -q 11 -kf "$f" 2>"$logs/${#pids[@]}" & pids+=($!)
    done
    for i in "${!pids[@]}"; do
        rc=0
        wait "${pids[i]}" || rc=$?
        case $rc in
        0) continue ;;
        124) echo "make-site.sh: ${what[i]} was still at work after 300 s, and was stopped" >&2 ;;
        *) echo "make-site.sh: ${what[i]} ended with status $rc: $(cat "$logs/$i")" >&2 ;;
        esac
        failed=1
    done
    [ "$failed" -eq 0 ] || exit 1
}
# The program with its smallest functions inlined into their callers
# (Debian's binaryen): the browser compiles each function the first time it
# is called, on the page's thread, and the window's first frame calls
# thousands; with a fifth fewer functions it calls fewer, and the download
# is about as large. Qt and the program are built -Oz, which inlines
# almost nothing.
wasm=$build/src/tivlon.wasm
cp "$here/loader.js" "$build/src/tivlon.js" "$site/"
if ! wasm-opt --mvp-features -Oz --always-inline-max-function-size 8 --flexible-inline-max-function-size 16 \
    "$wasm" -o "$site/tivlon.wasm" 2>"$logs/wasm-opt"; then
    echo "make-site.sh: wasm-opt of $wasm failed: $(cat "$logs/wasm-opt")" >&2
    exit 1
fi
cp "$root/data/icons/tivlon.ico" "$site/favicon.ico"
cp "$root/data/icons/tivlon.svg" "$site/favicon.svg"
cp "$here/manifest.webmanifest" "$site/"
for size in 192 512; do
    rsvg-convert -w "$size" -h "$size" -o "$site/icon-$size.png" "$root/data/icons/tivlon.svg"
done

# Licences: the program's, Qt's with where its source is and the patches
# it was built with, what Qt carries inside (its bundled libraries), the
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
    echo "Тивлон в браузере: что в него входит и под какими лицензиями"
    echo "(Тивлон in the browser: what it carries and under which licences)"
    echo
    echo "tivlon.txt               сам Тивлон (лицензия Expat)"
    echo "qt-LGPL-3.txt            Qt $qtversion, скомпонованный статически, под GNU LGPL"
    echo "qt-GPL-3.txt             версии 3 (которая опирается на GNU GPL версии 3)."
    echo "                         Его исходный код: пакет исходного кода qt6-base из"
    echo "                         Debian, как сказано в qt-source.txt; собран сценарием"
    echo "                         web/build-qt.sh из исходного кода Тивлона с указанными"
    echo "                         там параметрами. Программу можно скомпоновать заново"
    echo "                         с изменённым Qt командой ./build.sh web."
    echo "qt-source.txt            где исходный код Qt и как он настроен"
    echo "qt-patch-*.patch         изменения в нём: без встроенных шрифтов DejaVu и Vera"
    echo "                         платформы wasm и без стандартных значков стилей,"
    echo "                         без поиска файлов qtlogging.ini, без лишней"
    echo "                         разметки текста при создании QPlainTextEdit и с"
    echo "                         экраном, нарисованным в 2D вместо WebGL"
    echo "qt-3rdparty-*.txt        библиотеки внутри Qt: FreeType, HarfBuzz, libpng,"
    echo "                         PCRE2, zlib"
    echo "fonts-liberation2.txt    встроенные Liberation Sans и Mono (SIL Open Font"
    echo "                         License 1.1), сокращённые до латиницы и кириллицы"
    echo "qt6-translations-l10n.txt  русские тексты самого Qt"
    echo "emscripten.txt           среда выполнения C и C++ из emscripten, вкомпилированная"
    echo "                         в программу"
    echo
    echo "In English: tivlon.txt is Тивлон itself (Expat); qt-LGPL-3.txt and"
    echo "qt-GPL-3.txt are the licence of Qt $qtversion, linked in statically, whose"
    echo "source and options qt-source.txt names (./build.sh web links the program"
    echo "again with a changed Qt); qt-patch-*.patch the changes made to Qt's"
    echo "source, which leave out the wasm platform's DejaVu and Vera fonts,"
    echo "the styles' standard icons, the search for qtlogging.ini and the rich"
    echo "text layout a plain text edit's control made and replaced at once, and"
    echo "draw the screen's canvas in 2D rather than with WebGL;"
    echo "qt-3rdparty-*.txt the libraries inside Qt; fonts-liberation2.txt the"
    echo "built-in fonts; qt6-translations-l10n.txt Qt's Russian texts;"
    echo "emscripten.txt emscripten's runtime, compiled in."
} >"$lic/README.txt"
# A host without a charset for .txt (python3 -m http.server) leaves the
# browser to guess it: a byte-order mark makes every engine read UTF-8.
for f in "$lic"/*.txt; do
    if LC_ALL=C grep -q '[^ -~[:space:]]' "$f"; then
        printf '\xef\xbb\xbf' | cat - "$f" >"$f.bom" && mv "$f.bom" "$f"
    fi
done

# The loader counts the download against the size of what the host sends:
# the program as it is, or packed. The page is packed after it has them.
wasm=$site/tivlon.wasm
pack "$wasm"
bytes=$(stat -c %s "$wasm")
gzbytes=$(stat -c %s "$wasm.gz")
brbytes=$(stat -c %s "$wasm.br")
sed -e "s/@WASM_BYTES@/$bytes/" -e "s/@WASM_GZ@/$gzbytes/" -e "s/@WASM_BR@/$brbytes/" \
    "$here/index.html" >"$site/index.html"

# The build's name: a hash of every file the site has, the worker and the
# packed copies and the single file aside (they follow from the rest). The page names its
# scripts with it and the worker its cache; the worker keeps the files
# the page needs, the program aside, which the page keeps itself.
build=$(cd "$site" && find . -type f ! -name '*.br' ! -name '*.gz' -print0 | LC_ALL=C sort -z |
    xargs -0 sha256sum | sha256sum | cut -c1-16)
files="'./', 'loader.js?$build', 'tivlon.js?$build', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'"
files="$files, 'favicon.ico', 'favicon.svg'"
for f in $(cd "$site" && LC_ALL=C ls licenses); do
    files="$files, 'licenses/$f'"
done
sed -i -e "s/@BUILD@/$build/g" "$site/index.html"
sed -e "s/@BUILD@/$build/" -e "s|@FILES@|$files|" "$here/sw.js" >"$site/sw.js"

pack "$site"/{index.html,loader.js,tivlon.js,sw.js,manifest.webmanifest}

# The single file, from the site as it now is; the site's page opened from
# disk sends a person to it. Its parts are packed already.
"$here/make-single.sh" "$site" "$site/tivlon.html"
