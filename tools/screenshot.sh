#!/usr/bin/env bash
# Makes docs/screenshot.png from the running program on an X server of its
# own: the window after the first event, "Событие 1", has walked the face
# from house 1 to house 2 and filled the journal a little.
#   tools/screenshot.sh [PROGRAM]    (default: build/src/tivlon)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/src/tivlon}")
out=$PWD/docs/screenshot.png
export program out
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
    set -euo pipefail
    export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$(mktemp -d)
    "$program" & pid=$!
    trap "kill $pid 2>/dev/null; rm -rf $XDG_RUNTIME_DIR" EXIT
    win=$(xdotool search --sync --onlyvisible --pid "$pid" --name "Тивлон" | head -1)
    xdotool mousemove --window "$win" 612 31 click 1
    sleep 2 # the walk takes a second; a screenshot is no test, so the clock will do
    import -window "$win" "$out"
'
echo "$out"
