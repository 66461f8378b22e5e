#!/usr/bin/env bash
# Packs the Windows build: package.sh BUILD_DIR QT_PREFIX OUT_DIR VERSION [EXTRA]
#
# OUT_DIR/tivlon-VERSION-win64/ gets tivlon.exe, the windows platform
# plugin, and the DLLs that these load, found by following their imports
# through Qt's and MinGW's folders (the system's own DLLs are Windows').
# No style plugin: the window draws with the classic style built into Qt
# Widgets, which Qt takes when no other style is there to load.
# Everything is stripped, and licenses/ gets the licence texts of all of
# it. Then the folder is zipped, with every file dated SOURCE_DATE_EPOCH
# (the changelog's date when unset) so that two builds zip alike, and
# makensis builds the installer from windows/tivlon.nsi. EXTRA, a file, is
# packed beside tivlon.exe: the installer check's older version carries one
# that the current version no longer has.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
qt=$(realpath "$2")
out=$(realpath -m "$3")
version=$4
extra=${5:-}
mingw=x86_64-w64-mingw32
search=("$qt/bin" "$(dirname "$($mingw-g++-posix -print-libgcc-file-name)")" "/usr/$mingw/lib")

name=tivlon-$version-win64
stage=$out/$name
rm -rf "$stage"
mkdir -p "$stage/platforms"
cp "$build/tivlon.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
[ -z "$extra" ] || cp "$extra" "$stage/"

imports() { $mingw-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# Breadth first through the imports of everything staged so far.
todo=("$stage/tivlon.exe" "$stage/platforms/qwindows.dll")
while [ ${#todo[@]} -gt 0 ]; do
    file=${todo[0]}
    todo=("${todo[@]:1}")
    dlls=$(imports "$file") || { echo "package.sh: $mingw-objdump could not read the imports of $file" >&2; exit 1; }
    for dll in $dlls; do
        [ -e "$stage/$dll" ] && continue
        for dir in "${search[@]}"; do
            if [ -f "$dir/$dll" ]; then
                cp "$dir/$dll" "$stage/"
                todo+=("$stage/$dll")
                break
            fi
        done
    done
done
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec $mingw-strip --strip-unneeded {} +

# Signed where a certificate is given (windows/sign.sh says how): the
# program here, the installer and its uninstaller as makensis makes them.
sign=()
if [ -n "${TIVLON_SIGN_PKCS12:-}" ]; then
    "$here/sign.sh" "$stage/tivlon.exe"
    sign=(-DSIGN="$here/sign.sh")
else
    echo "package.sh: not signed: no certificate is given (TIVLON_SIGN_PKCS12 and TIVLON_SIGN_PASSWORD)" >&2
fi

# The licences of what the folder holds: the program's; Qt's LGPL-3 (with
# the GPL-3 it builds on), where Qt's source is, and the libraries Qt
# builds in; the GCC runtime and winpthreads of MinGW-w64; Qt's Russian
# texts, which the program carries.
lic=$stage/licenses
mkdir -p "$lic"
root=$(dirname "$here")
qtversion=$(basename "$qt" | sed 's/^qt-\(.*\)-[0-9a-f]*$/\1/')
cp "$root/LICENSE" "$lic/tivlon.txt"
cp /usr/share/common-licenses/LGPL-3 "$lic/qt-LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$lic/qt-GPL-3.txt"
cp /usr/share/doc/zlib1g/copyright "$lic/qt-3rdparty-zlib.txt"
cp /usr/share/doc/libpng16-16/copyright "$lic/qt-3rdparty-libpng.txt"
cp /usr/share/doc/libpcre2-16-0/copyright "$lic/qt-3rdparty-pcre2.txt"
cp /usr/share/doc/libharfbuzz0b/copyright "$lic/qt-3rdparty-harfbuzz.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$lic/mingw-gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$lic/mingw-w64-winpthreads.txt"
cp /usr/share/doc/qt6-translations-l10n/copyright "$lic/qt6-translations-l10n.txt"
cat >"$lic/README.txt" <<EOT
Тивлон for Windows: what this folder holds and under which licences

tivlon.txt                 Тивлон itself (Expat)
qt-LGPL-3.txt              Qt $qtversion (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll,
qt-GPL-3.txt               platforms/qwindows.dll), under the GNU LGPL version 3,
                           which builds on the GNU GPL version 3. Its source is
                           Debian's qt6-base source package, version $qtversion,
                           from deb.debian.org (bookworm), built unchanged by
                           windows/build-qt.sh in Тивлон's source with the options
                           listed there. The DLLs can be replaced by others built
                           from the same or a changed source.
qt-3rdparty-*.txt          zlib, libpng, PCRE2 and HarfBuzz, built into Qt
mingw-gcc-runtime.txt      libgcc_s_seh-1.dll and libstdc++-6.dll: GCC's runtime,
                           GPL-3 with the GCC Runtime Library Exception
mingw-w64-winpthreads.txt  libwinpthread-1.dll, MinGW-w64's winpthreads
qt6-translations-l10n.txt  Qt's own texts in Russian, built into tivlon.exe
EOT
sed -i 's/$/\r/' "$lic"/*.txt
# The installer's licence page reads UTF-8 only after a byte-order mark.
{ printf '\357\273\277'; cat "$lic/tivlon.txt"; } >"$build/license.txt"

# Reproducible: every file dated alike, the names in one order, no extra
# attributes.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)}
find "$stage" -exec touch -h -d "@$epoch" {} +
rm -f "$out/$name.zip"
(cd "$out" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -9 -D "$name.zip" -@)

# What the installer puts down, and so what its uninstaller takes away:
# these files and folders and nothing else.
files=$build/$name.nsh
{
    echo '!macro InstallFiles'
    (cd "$stage" && find . -type d | sort) | while read -r dir; do
        rel=${dir#.}
        echo "  SetOutPath \"\$INSTDIR${rel//\//\\}\""
        find "$stage$rel" -maxdepth 1 -type f | sort | sed 's/.*/  File "&"/'
    done
    echo '!macroend'
    echo '!macro RemoveFiles'
    (cd "$stage" && find . -type f | sort) | while read -r file; do
        rel=${file#.}
        echo "  Delete \"\$INSTDIR${rel//\//\\}\""
    done
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
        rel=${dir#.}
        echo "  RMDir \"\$INSTDIR${rel//\//\\}\""
    done
    echo '!macroend'
} >"$files"

makensis -V2 -NOCD "${sign[@]}" \
    -DVERSION="$version" \
    -DFILES="$files" \
    -DSIZE_KB="$(du -sk "$stage" | cut -f1)" \
    -DICON="$here/../data/icons/tivlon.ico" \
    -DLICENSE="$build/license.txt" \
    -DOUTFILE="$out/tivlon-$version-setup.exe" \
    "$here/tivlon.nsi"

echo "Packed $(find "$stage" -type f | wc -l) files, $(du -sk "$stage" | cut -f1) KiB:"
(cd "$stage" && find . -type f | sort | sed 's|^\./|  |')
stat -c '  %s bytes  %n' "$out/$name.zip" "$out/tivlon-$version-setup.exe"
