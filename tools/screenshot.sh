#!/usr/bin/env bash
# Makes docs/screenshot.png from the running program on an X server of its
# own: the window after the first event, "Событие 1", has walked the face
# from house 1 to house 2 and filled the journal a little.
#   tools/screenshot.sh [PROGRAM]    (default: build/src/tivlon)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/src/tivlon}")
[ -x "$program" ] || { echo "screenshot: no program at $program (./build.sh run builds it)" >&2; exit 1; }
out=$PWD/docs/screenshot.png
export program out
# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
    set -euo pipefail
    export LC_ALL=C.UTF-8
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    "$program" >"$XDG_RUNTIME_DIR/log" 2>&1 & pid=$!
    trap "kill $pid 2>/dev/null; rm -rf $XDG_RUNTIME_DIR" EXIT
    if ! win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name "Тивлон" | head -1) || [ -z "$win" ]; then
        echo "screenshot: no window named Тивлон in 30 s; the program said: $(cat "$XDG_RUNTIME_DIR/log")" >&2
        exit 1
    fi
    xdotool mousemove --window "$win" 612 31 click 1
    sleep 2 # the walk takes a second; a screenshot is no test, so the clock will do
    import -window "$win" "$out"
'
echo "$out"
