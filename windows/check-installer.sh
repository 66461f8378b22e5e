#!/usr/bin/env bash
# Checks the installer inside a Wine session (windows/wine-session.sh):
#   check-installer.sh SETUP.exe OLDER_SETUP.exe [SCREENSHOT.png]
# OLDER_SETUP.exe is the same program packed as an older version.
#
# For all users: a silent install; the program's folder, its Start-menu
# entry and its entry in the list of installed programs; the program
# started from the Start-menu entry shows its window (saved as a
# screenshot where ImageMagick's import is installed); while it runs, the
# installer and the uninstaller refuse with their exit code for it; it
# closes; a silent uninstall then leaves the drive and the registry as they
# were before.
# For the current user: a silent install of the older version (which has a
# file the current one has not) that writes nothing outside the user's
# profile and nothing for the machine; the current version over it, the
# same version again, and the older one refused over the current one,
# leaving one entry and one folder with the current version's files and
# nothing else; a silent uninstall then leaves the drive and the registry
# as they were.
set -euo pipefail
# shellcheck source=windows/windows-path.sh
. "$(dirname "$0")/windows-path.sh"
setup=$(realpath "$1")
older=$(realpath "$2")
shot=${3:-}
version=$(basename "$setup" | sed 's/^tivlon-\(.*\)-setup\.exe$/\1/')
drive=$WINEPREFIX/drive_c
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivlon'
# The exit codes the installer documents.
exit_running=3
exit_newer=4
# The installed program loads its own DLLs, not the build's.
unset WINEPATH

fail() { echo "installer check: $*" >&2; exit 1; }
# Nothing that Wine starts may hold this script's output open.
quiet() { "$@" </dev/null >/dev/null 2>&1; }
# A Windows program's status, whatever it is.
status_of() { local s=0; quiet wine "$@" || s=$?; echo "$s"; }
# The status of a Windows command line given as it is, unquoted: wine
# quotes each argument with a space in it, and the uninstaller's _? must
# come last and bare. cmd waits for a program a batch file starts.
status_of_line() {
    local bat s=0
    bat=$(mktemp --suffix=.bat)
    printf '@%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$1" >"$bat"
    quiet wine cmd /c "$(windows_path "$bat")" || s=$?
    rm -f "$bat"
    echo "$s"
}
# The drive without the temporary folders, where the uninstaller leaves
# its own copy to be removed at the next start of the system.
drive_files() { (cd "$drive" && find . -path '*/Temp' -prune -o -print | sort); }
# The Tivlon lines of the list of installed programs.
# Where Wine's uninstaller cannot list them, the count is empty, which no
# comparison of a number passes.
listed() {
    local all
    all=$(wine uninstaller --list </dev/null 2>/dev/null) || { echo "installer check: Wine's uninstaller did not list the programs" >&2; return 1; }
    grep -c '^Tivlon|||' <<<"$all" || true
}
# A value of the uninstall key under HKLM or HKCU; empty when there is none.
value() {
    { wine reg query "$1\\$key" /v "$2" </dev/null 2>/dev/null || true; } |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p" | tr -d '\r'
}
# A path on drive C: as this script sees it.
unix_path() { local p=${1#[Cc]:\\}; echo "$drive/${p//\\//}"; }
wait_for() { # seconds, then a command that must come true
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $until ] || return 1
        sleep 0.2
    done
}
same_drive() { # before, after, what it means when they differ
    [ "$1" = "$2" ] && return 0
    diff <(echo "$1") <(echo "$2") >&2 || true
    fail "$3"
}
uninstall() { # the folder; the uninstaller goes on from a copy of itself,
    # and its work is done when the folder has gone
    quiet wine "$1/uninstall.exe" /S || fail "the silent uninstall failed"
    wait_for 60 test ! -e "$1" || fail "the program's folder $1 is still there"
}

# A check that fails takes its installations away, so that the next run in
# this prefix starts from the same drive: by the uninstaller where there is
# one, then by hand (an uninstall may be what failed) the uninstall keys and
# whatever the drive did not have when the check began.
pid=
before=
take_away() {
    local status=$? root location path gone=
    if [ "$status" -ne 0 ]; then
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
        for root in HKLM HKCU; do
            location=$(value "$root" InstallLocation)
            if [ -z "$location" ] || [ ! -e "$(unix_path "$location")/uninstall.exe" ]; then continue; fi
            quiet wine "$(unix_path "$location")/uninstall.exe" /S || true
            wait_for 60 test ! -e "$(unix_path "$location")" || true
        done
        for root in HKLM HKCU; do
            quiet wine reg delete "$root\\$key" /f || true
        done
        if [ -n "$before" ]; then
            # Sorted, a folder comes before what it holds: each new folder
            # goes whole.
            while IFS= read -r path; do
                [ -z "$gone" ] || [ "${path#"$gone/"}" = "$path" ] || continue
                echo "installer check: taking away what is left: $path" >&2
                rm -rf "${drive:?}/$path"
                gone=$path
            done < <(drive_files | grep -vxF -f <(echo "$before") || true)
        fi
    fi
    exit "$status"
}
trap take_away EXIT

before=$(drive_files)
[ "$(listed)" -eq 0 ] || fail "an older installation is there"

# For all users, as an administrator installs it by default.
folder="$drive/Program Files/Tivlon"
menu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Тивлон.lnk'
entry="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Тивлон.lnk"
quiet wine "$setup" /S || fail "the silent install failed"
[ -f "$folder/tivlon.exe" ] || fail "no tivlon.exe in $folder"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller in $folder"
[ -f "$entry" ] || fail "no Start-menu entry"
[ "$(listed)" -eq 1 ] || fail "not once in the list of installed programs"
[ "$(value HKLM InstallLocation)" = 'C:\Program Files\Tivlon' ] || fail "the machine's uninstall key names no folder"
echo "installer check: installed silently for all users, listed, Start-menu entry made"

quiet wine start "$menu" || fail "the Start-menu entry did not start"
# xdotool's own wait gives up with an X error when one of the windows Wine
# makes and drops at start goes while it looks: the search is asked again.
window=
shown() { window=$(xdotool search --onlyvisible --name '^Тивлон$' 2>/dev/null | head -1); [ -n "$window" ]; }
wait_for 60 shown || fail "no window from the Start-menu entry"
pid=$(xdotool getwindowpid "$window") || fail "xdotool named no process for the window $window"
started=$(tr '\0' ' ' <"/proc/$pid/cmdline" | sed 's/ *$//') || fail "the program ($pid) ended as soon as its window came"
case $started in
'C:\Program Files\Tivlon\tivlon.exe'*) ;;
*) fail "the Start-menu entry started $started" ;;
esac
files=$(cd "$folder" && find . | sort)
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = 692x473 ] || fail "the window is $geometry"
if [ -n "$shot" ] && command -v import >/dev/null; then
    sleep 1 # the first paint
    import -window root "$shot"
fi
# Its files cannot be replaced while it runs: silently, both refuse.
s=$(status_of "$setup" /S)
[ "$s" -eq $exit_running ] || fail "the installer, with the program running, ended with $s"
s=$(status_of_line '"C:\Program Files\Tivlon\uninstall.exe" /S _?=C:\Program Files\Tivlon')
[ "$s" -eq $exit_running ] || fail "the uninstaller, with the program running, ended with $s"
[ -f "$folder/tivlon.exe" ] || fail "the program's files went while it ran"
echo "installer check: with the program running, the installer and the uninstaller end with $exit_running"
# Alt+F4 sent to the program's window, which Wine turns into its close:
# through the window manager it closed whatever window had the focus, under
# load now and then not this one. Wine may make the X window anew while it
# settles, so each X window it shows gets the key once, made active first as
# a click would. (xdotool's status says nothing: it fails on the release
# when the press has closed the window.)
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
pid=
echo "installer check: the Start-menu entry started $started, its window is $geometry"

uninstall "$folder"
wait_for 10 test ! -e "$entry" || fail "the Start-menu entry is still there"
[ "$(listed)" -eq 0 ] || fail "still in the list of installed programs"
if quiet wine reg query "HKLM\\$key"; then fail "the uninstall key is still in the registry"; fi
same_drive "$before" "$(drive_files)" "the uninstaller left changes on the drive"
echo "installer check: uninstalled silently, nothing left"

# For the current user. The installer asks for no elevation of its own
# (a standard account runs it as it is), and writes only in the profile.
grep -aq 'level="highestAvailable"' "$setup" || fail "the installer's manifest asks for more than the account has"
quiet wine "$older" /S /CurrentUser || fail "the silent install for the current user failed"
location=$(value HKCU InstallLocation)
# shellcheck disable=SC1003 # backslashes of a Windows path
case $location in
'C:\users\'*'\AppData\Local\Programs\Tivlon') ;;
*) fail "the install for the current user went to '$location'" ;;
esac
folder=$(unix_path "$location")
profile=./${folder#"$drive/"}
profile=${profile%%/AppData/*}
[ -f "$folder/tivlon.exe" ] || fail "no tivlon.exe in $folder"
[ -f "$drive/${profile#./}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Тивлон.lnk" ] ||
    fail "no Start-menu entry of the user's own"
[ -z "$(value HKLM InstallLocation)" ] || fail "the install for the current user wrote the machine's uninstall key"
same_drive "$(grep -v "^$profile/" <<<"$before")" "$(drive_files | grep -v "^$profile/")" \
    "the install for the current user wrote outside the profile"
[ -f "$folder/obsolete.txt" ] || fail "the older version has no file of its own"
echo "installer check: installed silently for the current user in $location"

quiet wine "$setup" /S /CurrentUser || fail "the install over the older version failed"
quiet wine "$setup" /S /CurrentUser || fail "the install over the same version failed"
one_installation() {
    [ "$(listed)" -eq 1 ] || fail "$(listed) entries in the list of installed programs $1"
    [ "$(value HKCU InstallLocation)" = "$location" ] || fail "the folder moved $1"
    [ "$(cd "$folder" && find . | sort)" = "$files" ] || fail "files other than the current version's in $folder $1"
    [ "$(find "$(dirname "$folder")" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1 ] ||
        fail "more than one folder in $(dirname "$folder") $1"
    [ "$(value HKCU DisplayVersion)" = "$version" ] || fail "version $(value HKCU DisplayVersion) is listed $1"
}
one_installation "after the upgrades"
s=$(status_of "$older" /S /CurrentUser)
[ "$s" -eq $exit_newer ] || fail "the older version over the current one ended with $s"
one_installation "after the older version was refused"
echo "installer check: over the older and the same version one folder and one entry, version $version; the older one refused with $exit_newer"

uninstall "$folder"
[ "$(listed)" -eq 0 ] || fail "still in the list of installed programs"
if quiet wine reg query "HKCU\\$key"; then fail "the user's uninstall key is still in the registry"; fi
# The user's programs folder is the system's own, kept for other programs
# as Windows keeps it.
programs=./$(dirname "${folder#"$drive/"}")
after=$(drive_files)
grep -qxF "$programs" <<<"$before" || after=$(grep -vxF "$programs" <<<"$after")
same_drive "$before" "$after" "the uninstaller left changes in the profile"
echo "installer check: uninstalled silently for the current user, nothing left"
