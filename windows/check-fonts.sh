#!/usr/bin/env bash
# Runs the window's test (tst_mainform.exe: its fonts, captions whole, the
# frame) under Wine as Windows users may have it, inside the session that
# windows/wine-session.sh keeps: check-fonts.sh TST_MAINFORM.exe WINE_FONTS_DIR
#
# The runs: at 144 dpi with the fonts the prefix has, and with Wine's own
# fonts (Debian's fonts-wine, WINE_FONTS_DIR, among them a bitmap
# "MS Sans Serif") added to the prefix, at 96 and at 144 dpi, under a
# Western and under a Russian code page. The plain run at 96 dpi is the
# tests' own. One line a run; a failing run prints the test's output.
set -euo pipefail
test_exe=$1
wine_fonts=$2
windows_fonts=$WINEPREFIX/drive_c/windows/Fonts
here=$(dirname "$0")

# Wine takes the code page from the process's locale: Russian is made here,
# outside the system's locales.
locales=$(mktemp -d "${TMPDIR:-/tmp}/tivlon-locales.XXXXXX")
trap 'rm -rf "$locales"' EXIT
localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" >/dev/null 2>&1 || [ -d "$locales/ru_RU.UTF-8" ] ||
    { echo "fonts under Wine: could not make the ru_RU.UTF-8 locale" >&2; exit 1; }

mapfile -t font_files < <(cd "$wine_fonts" && ls)
[ ${#font_files[@]} -gt 0 ] || { echo "fonts under Wine: no fonts in $wine_fonts" >&2; exit 1; }

failed=0
prefix_as() { # dpi, with or without Wine's fonts
    local said
    said=$(wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null 2>&1) ||
        { echo "fonts under Wine: wine reg add could not set LogPixels to $1: $said" >&2; exit 1; }
    mkdir -p "$windows_fonts"
    for f in "${font_files[@]}"; do
        if [ "$2" = with ]; then cp "$wine_fonts/$f" "$windows_fonts/"; else rm -f "$windows_fonts/$f"; fi
    done
}
run() { # dpi, with or without Wine's fonts, locale, what to call the run
    local locale=$3 name=$4 out status=0
    prefix_as "$1" "$2"
    out=$(LOCPATH=$locales LC_ALL=$locale "$here/wine-run.sh" "$test_exe" 2>&1) || status=$?
    if [ "$status" -eq 0 ]; then
        echo "fonts under Wine: $name: passed"
    else
        printf '%s\n' "$out"
        echo "fonts under Wine: $name: FAILED (status $status)"
        failed=1
    fi
}

run 144 without C.UTF-8 "144 dpi"
run 96 with C.UTF-8 "Wine's fonts, 96 dpi, Western code page"
run 144 with C.UTF-8 "Wine's fonts, 144 dpi, Western code page"
run 96 with ru_RU.UTF-8 "Wine's fonts, 96 dpi, Russian code page"
run 144 with ru_RU.UTF-8 "Wine's fonts, 144 dpi, Russian code page"
# The prefix as the next build finds it.
prefix_as 96 without
exit $failed
