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
run=$(mktemp -d "${TMPDIR:-/tmp}/wine-session.XXXXXX")
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    wineserver -k 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$run"
}
trap cleanup EXIT

# What failed, with the end of its log.
failed() { # what, log
    echo "Wine session: $1; the end of its log:" >&2
    tail -20 "$2" >&2
    exit 1
}

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$run/display" >"$run/xvfb.log" 2>&1 &
pids+=("$!")
for _ in $(seq 200); do
    if [ -s "$run/display" ]; then break; fi
    sleep 0.05
done
[ -s "$run/display" ] || failed "Xvfb named no display in 10 s" "$run/xvfb.log"
DISPLAY=:$(tr -d '[:space:]' <"$run/display")
export DISPLAY

openbox >/dev/null 2>&1 &
pids+=("$!")

mkdir -p "$prefix"
# Nothing of the session may hold the caller's output open.
wineserver -p </dev/null >"$run/wineserver.log" 2>&1 ||
    failed "wineserver -p ended with status $?" "$run/wineserver.log"
# Makes the prefix; a half-made one is taken away whole, as wineboot cannot
# finish it and the next session would take it for made.
make_prefix() { # log
    wineboot -i </dev/null >"$1" 2>&1 && return
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "${prefix:?}"
    mkdir -p "$prefix"
    wineserver -p </dev/null >>"$run/wineserver.log" 2>&1 || true
    return 1
}
if [ ! -f "$prefix/system.reg" ]; then
    echo "Wine: making the prefix in $prefix"
    # Debian's Wine 8 now and then ends its first start on a busy machine
    # with "could not load kernel32.dll": the prefix is made once more.
    if ! make_prefix "$run/wineboot.log"; then
        echo "Wine session: wineboot -i failed once, making the prefix again; the end of its log:" >&2
        tail -5 "$run/wineboot.log" >&2
        make_prefix "$run/wineboot-again.log" ||
            failed "wineboot -i could not make the prefix in $prefix, twice" "$run/wineboot-again.log"
    fi
fi
# The warm process: a console waiting on a pipe that is closed at the end.
mkfifo "$run/keep"
wine cmd /c pause <"$run/keep" >/dev/null 2>&1 &
pids+=("$!")
# shellcheck disable=SC2034 # open until the session ends
exec {keep}>"$run/keep"

rc=0
"$@" || rc=$?
[ "$rc" -eq 0 ] || echo "Wine session: $1 ended with status $rc" >&2
exit "$rc"
