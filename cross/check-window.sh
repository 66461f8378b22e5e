#!/usr/bin/env bash
# The cross-built program under qemu-user on an Xvfb of its own, against
# the build machine's: its first frame is the desktop's first frame as
# tests/first_frame makes it, a click on "Событие 1" writes the six lines
# the chart's table gives for state 1 and event 1, and the frame after the
# walk is the build machine's program's after the same click. The stamps
# and the text cursor, which blinks, are left out of the comparison. The
# screenshots stay in OUT.
#   cross/check-window.sh ARCH CHROOT PACKAGE-ROOT HOST-BUILD OUT
# PACKAGE-ROOT is the .deb unpacked; HOST-BUILD a build folder of the
# build machine with tivlon, tests/first_frame and tests/chart_json.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
arch=$1 root=$2 pkg=$(cd "$3" && pwd) host=$(cd "$4" && pwd) out=$5
case $arch in
arm64) qemu="qemu-aarch64-static" ;;
armhf) qemu="qemu-arm-static" ;;
*) echo "check-window: no emulator known for $arch" >&2; exit 2 ;;
esac
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The journal pane in the window, and the stamps' columns in it: as wide
# as "hh:mm:ss" in the fixed-pitch face, with the pane's margin.
journal_top=356 journal_bottom=465 stamp_left=8 stamp_right=71

tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# An X server of this check's own, on the display number it picks itself.
# Its socket is in the abstract namespace too, which reaches into the chroot.
# Without -noreset the server resets when its last client leaves, and drops
# a connection still in its handshake then: the program's, when a search
# for its window ends just as it connects.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
if [ ! -s "$tmp/display" ]; then
    echo "check-window: Xvfb named no display: $(cat "$tmp/xvfb.log")" >&2
    exit 1
fi
DISPLAY=:$(cat "$tmp/display")
export DISPLAY

# A copy of the window with the stamps painted over.
masked() { # in.png out.png
    convert "$1" -fill black -draw "rectangle $stamp_left,$journal_top $((stamp_right - 1)),$((journal_bottom - 1))" "$2"
}

# Whether two frames are the same but for the stamps and the text cursor:
# any pixels that differ lie in one column of at most 2 pixels inside the
# journal. Says how they differ on standard error when they are not.
same() { # a.png b.png
    local size_a size_b n box w h x y
    size_a=$(identify -format '%wx%h' "$1") size_b=$(identify -format '%wx%h' "$2")
    if [ "$size_a" != "$size_b" ]; then
        echo "sizes differ: $size_a and $size_b" >&2
        return 1
    fi
    masked "$1" "$tmp/a.png"
    masked "$2" "$tmp/b.png"
    n=$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1) || true
    [ "$n" != 0 ] || return 0
    box=$(convert "$tmp/a.png" "$tmp/b.png" -compose difference -composite -threshold 0 \
        -format '%@' info:)
    # WxH+X+Y of the pixels that differ
    w=${box%%x*} h=${box#*x}; h=${h%%+*}; x=${box#*+}; x=${x%%+*}; y=${box##*+}
    if [ "$w" -le 2 ] && [ "$y" -ge "$journal_top" ] && [ $((y + h)) -le "$journal_bottom" ]; then
        return 0
    fi
    echo "$n pixels differ, within $box" >&2
    return 1
}

# The program's window, once it has one. Under emulation on a busy machine
# the start may take minutes, so the wait is on the program: it ends when
# the program has ended, or has used no processor time for 60 seconds
# without a window, and then says what the program and the display were.
window() { # pid log
    local w stat ticks last=-1 still=0 waited=0
    while :; do
        w=$(xdotool search --onlyvisible --name '^Тивлон$' 2>/dev/null | head -1) || true
        [ -z "$w" ] || { echo "$w"; return 0; }
        stat=$(cat "/proc/$1/stat" 2>/dev/null) || stat=
        # Past the command's name in brackets: the state, then utime and stime.
        read -r -a stat <<<"${stat##*) }"
        if [ "${#stat[@]}" -lt 13 ] || [ "${stat[0]}" = Z ]; then
            echo "check-window: the program ended after $((waited / 5)) s without a window; it said: $(cat "$2")" >&2
            return 1
        fi
        ticks=$((stat[11] + stat[12]))
        if [ "$ticks" = "$last" ]; then still=$((still + 1)); else still=0 last=$ticks; fi
        if [ "$still" -ge 300 ]; then
            echo "check-window: no window named Тивлон after $((waited / 5)) s; the program, in state ${stat[0]}, has used no processor time for 60 s ($ticks ticks in all); the display holds $(xwininfo -root -tree | grep -c '^ *0x') windows; it said: $(cat "$2")" >&2
            return 1
        fi
        sleep 0.2
        waited=$((waited + 1))
    done
}

# The window once it stops changing: two grabs half a second apart that
# are the same; fails after 30 seconds of change.
settled() { # window out.png
    local prev=$tmp/settle-prev.png
    import -window "$1" "$prev"
    for _ in $(seq 60); do
        sleep 0.5
        import -window "$1" "$2"
        if same "$prev" "$2" 2>/dev/null; then return 0; fi
        cp "$2" "$prev"
    done
    echo "check-window: the window still changed after 30 s" >&2
    return 1
}

# Once the window is no longer FRAME; fails after 30 seconds without a change.
changed() { # window frame.png
    for _ in $(seq 150); do
        import -window "$1" "$tmp/now.png"
        same "$tmp/now.png" "$2" 2>/dev/null || return 0
        sleep 0.2
    done
    echo "check-window: the window did not change in 30 s after the click" >&2
    return 1
}

# The journal's lines without their stamps, copied as a person copies
# them: a click into it, Ctrl+A, Ctrl+C. Waits until it holds WANT lines,
# for 30 seconds at most.
journal() { # window want
    local lines=""
    for _ in $(seq 30); do
        xdotool mousemove --window "$1" 300 400 click 1
        xdotool key --window "$1" ctrl+a ctrl+c
        lines=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) || true
        if [ "$(printf '%s\n' "$lines" | grep -c .)" -ge "$2" ]; then
            printf '%s\n' "$lines" | sed 's/^[^ ]* //'
            return 0
        fi
        sleep 1
    done
    echo "check-window: the journal never held $2 lines; last copied:" >&2
    printf '%s\n' "$lines" >&2
    return 1
}

run_host() { exec env LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$tmp" "$host/src/tivlon" >"$tmp/host.log" 2>&1; }
run_emulated() {
    exec "$here/run-in.sh" "$root" --bind "$pkg" /pkg -- env DISPLAY="$DISPLAY" LC_ALL=C.UTF-8 \
        XDG_RUNTIME_DIR=/tmp "/usr/bin/$qemu" /pkg/usr/bin/tivlon >"$tmp/$arch.log" 2>&1
}

# One run: the first frame, a click on "Событие 1", the frame after the
# walk, the journal. Leaves NAME-before.png, NAME-after.png, NAME-journal.txt.
drive() { # name run-function
    local name=$1 pid w
    "$2" &
    pid=$!
    pids+=("$pid")
    w=$(window "$pid" "$tmp/$name.log")
    settled "$w" "$out/$name-before.png"
    xdotool mousemove --window "$w" 612 31 click 1
    # The click taken, and the walk to house 2 over.
    changed "$w" "$out/$name-before.png"
    settled "$w" "$out/$name-after.png"
    journal "$w" 16 >"$out/$name-journal.txt"
    if ! kill "$pid" 2>/dev/null; then
        echo "check-window: the $name program ended before it was closed; it said:" >&2
        cat "$tmp/$name.log" >&2
        exit 1
    fi
    # One that does not close is killed 30 s later.
    (sleep 30; kill -KILL "$pid") </dev/null >/dev/null 2>&1 &
    local watchdog=$!
    wait "$pid" || true
    kill "$watchdog" 2>/dev/null || true
}

if ! (cd "$tmp" && QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$tmp" \
    "$host/tests/first_frame" "$out/desktop-first-frame.png"); then
    echo "check-window: $host/tests/first_frame made no desktop first frame" >&2
    exit 1
fi
"$host/tests/chart_json" | jq -r '.[] | select(.state == 1 and .event == 1) | .lines[].text' >"$tmp/expected.txt"

drive host run_host
drive "$arch" run_emulated

failed=0
if ! same "$out/$arch-before.png" "$out/desktop-first-frame.png"; then
    echo "check-window: the first frame under emulation is not the desktop's first frame" >&2
    failed=1
fi
if ! same "$out/$arch-after.png" "$out/host-after.png"; then
    echo "check-window: after \"Событие 1\" the window under emulation is not the build machine's" >&2
    failed=1
fi
lines=$(grep -c . "$out/$arch-journal.txt")
if [ "$lines" -ne 16 ] || ! tail -6 "$out/$arch-journal.txt" | cmp -s - "$tmp/expected.txt"; then
    echo "check-window: after \"Событие 1\" the journal under emulation holds $lines lines, the last six not the chart's:" >&2
    cat "$out/$arch-journal.txt" >&2
    failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "check-window: $arch under $qemu: the first frame is the desktop's, \"Событие 1\" writes the chart's six lines, and the window after it is the build machine's; screenshots in $out"
