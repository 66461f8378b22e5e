#!/usr/bin/env bash
# Packs the Windows build: package.sh BUILD_DIR QT_PREFIX OUT_DIR VERSION
#
# OUT_DIR/tivlon-VERSION-win64/ gets tivlon.exe, the windows platform
# plugin, and the DLLs that these load, found by following their imports
# through Qt's and MinGW's folders (the system's own DLLs are Windows').
# No style plugin: the window draws with the classic style built into Qt
# Widgets, which Qt takes when no other style is there to load.
# Everything is stripped. Then the folder is zipped, and makensis builds
# the installer from windows/tivlon.nsi.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
qt=$(realpath "$2")
out=$(realpath -m "$3")
version=$4
mingw=x86_64-w64-mingw32
search=("$qt/bin" "$(dirname "$($mingw-g++-posix -print-libgcc-file-name)")" "/usr/$mingw/lib")

name=tivlon-$version-win64
stage=$out/$name
rm -rf "$stage"
mkdir -p "$stage/platforms"
cp "$build/tivlon.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"

imports() { $mingw-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# Breadth first through the imports of everything staged so far.
todo=("$stage/tivlon.exe" "$stage/platforms/qwindows.dll")
while [ ${#todo[@]} -gt 0 ]; do
    file=${todo[0]}
    todo=("${todo[@]:1}")
    for dll in $(imports "$file"); do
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
find "$stage" -name '*.exe' -o -name '*.dll' | xargs $mingw-strip --strip-unneeded

rm -f "$out/$name.zip"
(cd "$out" && zip -q -r -9 "$name.zip" "$name")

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

makensis -V2 -NOCD \
    -DVERSION="$version" \
    -DFILES="$files" \
    -DSIZE_KB="$(du -sk "$stage" | cut -f1)" \
    -DICON="$here/../data/icons/tivlon.ico" \
    -DOUTFILE="$out/tivlon-$version-setup.exe" \
    "$here/tivlon.nsi"

echo "Packed $(find "$stage" -type f | wc -l) files, $(du -sk "$stage" | cut -f1) KiB:"
(cd "$stage" && find . -type f | sort | sed 's|^\./|  |')
ls -l "$out/$name.zip" "$out/tivlon-$version-setup.exe" | awk '{print "  " $5 " bytes  " $NF}'
