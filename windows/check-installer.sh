#!/usr/bin/env bash
# Checks the installer inside a Wine session (windows/wine-session.sh):
#   check-installer.sh SETUP.exe [SCREENSHOT.png]
# A silent install; the program's folder, its Start-menu entry and its
# entry in the list of installed programs; the program started from the
# Start-menu entry shows its window (saved as a screenshot where
# ImageMagick's import is installed) and closes; a silent uninstall then
# leaves the drive and the registry as they were before.
set -euo pipefail
setup=$(realpath "$1")
shot=${2:-}
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Tivlon"
menu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Тивлон.lnk'
entry="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Тивлон.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivlon'
# The installed program loads its own DLLs, not the build's.
unset WINEPATH

fail() { echo "installer check: $*" >&2; exit 1; }
# Nothing that Wine starts may hold this script's output open.
quiet() { "$@" </dev/null >/dev/null 2>&1; }
# The drive without the temporary folders, where the uninstaller leaves
# its own copy to be removed at the next start of the system.
drive_files() { (cd "$drive" && find . -path '*/Temp' -prune -o -print | sort); }
listed() {
    local list found=1
    list=$(mktemp)
    wine uninstaller --list </dev/null >"$list" 2>/dev/null || true
    grep -q '^Tivlon|||' "$list" && found=0
    rm -f "$list"
    return $found
}
wait_for() { # seconds, then a command that must come true
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $until ] || return 1
        sleep 0.2
    done
}

# A check that fails takes its installation away again, so that the next
# run in this prefix starts from the same drive.
pid=
take_away() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -e "$folder/uninstall.exe" ]; then
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
        quiet wine "$folder/uninstall.exe" /S || true
        wait_for 60 test ! -e "$folder" || true
    fi
    exit "$status"
}
trap take_away EXIT

before=$(drive_files)
listed && fail "an older installation is there"

quiet wine "$setup" /S || fail "the silent install failed"
[ -f "$folder/tivlon.exe" ] || fail "no tivlon.exe in $folder"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller in $folder"
[ -f "$entry" ] || fail "no Start-menu entry"
listed || fail "not in the list of installed programs"
echo "installer check: installed silently, listed, Start-menu entry made"

quiet wine start "$menu" || fail "the Start-menu entry did not start"
# xdotool's own wait gives up with an X error when one of the windows Wine
# makes and drops at start goes while it looks: the search is asked again.
window=
shown() { window=$(xdotool search --onlyvisible --name '^Тивлон$' 2>/dev/null | head -1); [ -n "$window" ]; }
wait_for 60 shown || fail "no window from the Start-menu entry"
pid=$(xdotool getwindowpid "$window")
started=$(tr '\0' ' ' <"/proc/$pid/cmdline" | sed 's/ *$//')
case $started in
'C:\Program Files\Tivlon\tivlon.exe'*) ;;
*) fail "the Start-menu entry started $started" ;;
esac
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = 692x473 ] || fail "the window is $geometry"
if [ -n "$shot" ] && command -v import >/dev/null; then
    sleep 1 # the first paint
    import -window root "$shot"
fi
# Alt+F4 as Windows takes it: the key goes to the program's window, and
# the system (Wine here) turns it into the window's close. Through the X
# window manager instead, the key closed whatever window it held focused,
# which under load was now and then not this one yet. Wine may make the
# window's X window anew while it settles, and a key sent to the old one
# never arrives: each X window the program shows gets Alt+F4 once. (xdotool
# fails on the key's release when the press has closed the window already,
# so its status says nothing.)
# Wine takes keys for a window once it is the active one, so it is made
# active first, as a person's click on it would.
pressed=
focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
closed_or_press() {
    [ -e "/proc/$pid" ] || return 0
    if shown && [ "$window" != "$pressed" ]; then
        pressed=$window
        xdotool windowactivate "$window" 2>/dev/null || true
        wait_for 5 focused || true
        xdotool key --window "$window" --clearmodifiers alt+F4 2>/dev/null || true
    fi
    return 1
}
if ! wait_for 20 closed_or_press; then
    echo "installer check: the windows named Тивлон: $(xdotool search --name '^Тивлон$' 2>/dev/null | tr '\n' ' ')" >&2
    fail "the window did not close"
fi
echo "installer check: the Start-menu entry started $started, its window is $geometry"

quiet wine "$folder/uninstall.exe" /S || fail "the silent uninstall failed"
# The uninstaller goes on from a copy of itself; its work is done when the
# folder has gone.
wait_for 60 test ! -e "$folder" || fail "the program's folder is still there"
wait_for 10 test ! -e "$entry" || fail "the Start-menu entry is still there"
listed && fail "still in the list of installed programs"
quiet wine reg query "$key" && fail "the uninstall key is still in the registry"
after=$(drive_files)
if [ "$before" != "$after" ]; then
    diff <(echo "$before") <(echo "$after") >&2 || true
    fail "the uninstaller left changes on the drive"
fi
echo "installer check: uninstalled silently, nothing left"
