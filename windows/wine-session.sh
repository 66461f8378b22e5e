#!/usr/bin/env bash
# Runs a command inside a Wine session of its own: wine-session.sh PREFIX_DIR COMMAND...
#
# The session is an Xvfb display, openbox on it (without a window manager
# each Wine window costs about two seconds more), a Wine prefix in
# PREFIX_DIR, and one Wine process kept alive beside the command, so that
# every Wine start in it is warm. DISPLAY and WINEPREFIX are exported to the
# command; everything the session started is stopped when it ends.
set -euo pipefail
prefix=$(realpath -m "$1")
shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export WINEARCH=win64
unset WAYLAND_DISPLAY
# Paths and names with Cyrillic letters pass between Linux and Wine as UTF-8.
export LC_ALL=C.UTF-8

pids=()
cleanup() {
    wineserver -k 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

run=$(mktemp -d "${TMPDIR:-/tmp}/wine-session.XXXXXX")
cleanup_run() { cleanup; rm -rf "$run"; }
trap cleanup_run EXIT

# The display: Xvfb picks a free number and writes it to a file.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$run/display" 2>/dev/null &
pids+=("$!")
for _ in $(seq 200); do
    if [ -s "$run/display" ]; then break; fi
    sleep 0.05
done
if [ ! -s "$run/display" ]; then
    echo "Wine session: Xvfb named no display in 10 s" >&2
    exit 1
fi
export DISPLAY=:$(tr -d '[:space:]' <"$run/display")

openbox >/dev/null 2>&1 &
pids+=("$!")

mkdir -p "$prefix"
# Nothing of the session may hold the caller's output open.
wineserver -p </dev/null >/dev/null 2>&1
if [ ! -f "$prefix/system.reg" ]; then
    echo "Wine: making the prefix in $prefix"
    wineboot -i >/dev/null 2>&1 || { echo "Wine: wineboot failed ($?)"; }
fi
# The warm process: a console waiting on a pipe that is closed at the end.
mkfifo "$run/keep"
wine cmd /c pause <"$run/keep" >/dev/null 2>&1 &
pids+=("$!")
exec {keep}>"$run/keep"

"$@"
