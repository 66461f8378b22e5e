#!/usr/bin/env bash
# The package as a school's computer takes it: in a throwaway copy of a
# minimal system of its release and architecture (cross/install-chroot.sh),
# brought up to date, where an ARM program runs under qemu-user (run it
# under cross/binfmt.sh). What `apt-get install ./tivlon_VERSION_ARCH.deb` would
# bring from Debian's archive with it is installed first, marked as
# installed automatically, and then the package itself with that very
# command; `tivlon`, started from its desktop entry by an ordinary user,
# opens its window on an Xvfb of this check's own, which is grabbed, takes
# a click on "Событие 1" that writes the step in the journal, and is then
# closed as the session's end closes it (SIGTERM); then
# `apt-get purge tivlon` and `apt-get autoremove --purge`.
#
# Nothing of the package may be left: after the purge no path that
# `dpkg -L tivlon` listed and that was not there before, and the system's
# file list is the one before the package came, its dependencies there;
# after autoremove the installed packages are those of the start. What the
# dependencies' own scripts leave after autoremove (systemd's and dbus's
# state, say) is not the package's: it is listed, with the package that
# owned a path where one did. Caches, logs, apt's lists and the temporary
# folders are not compared; what the program wrote in the user's home is
# the user's and is listed, not compared. Fails saying what differs.
# Leaves the screenshot, the logs and the file lists in OUT.
#   cross/check-install.sh ARCH CHROOT DEB OUT
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
arch=$1 base=$2 deb=$(cd "$(dirname "$3")" && pwd)/${3##*/} out=$4
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.txt "$out"/*.log "$out"/*.png

tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
root=$tmp/root
say() { echo "check-install: $*" >&2; }

start=$SECONDS
cp -a "$base" "$root"
rm -f "$root/.complete"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
emulator=${TIVLON_BINFMT_INTERPRETER:-}
if [ -n "$emulator" ]; then
    mkdir -p "$root$(dirname "$emulator")"
    cp -L "$emulator" "$root$emulator"
fi
mkdir -p "$root/tmp/pkg"
cp "$deb" "$root/tmp/pkg/"
in_root() { "$here/run-in.sh" "$root" -- env DEBIAN_FRONTEND=noninteractive "$@"; }

# The system's file list, type and path, outside what changes by itself.
files() { # out.txt
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run \
        -o -path ./tmp -o -path ./var/tmp -o -path ./var/lib/apt -o -path ./var/cache \
        -o -path ./var/log -o -path ./home \) -prune -o -printf '%y %P\n' | sed 's/^\(.\) /\1 \//' | sort) >"$1"
}
# The paths the installed packages own, as dpkg lists them, with the top
# folders that are links into /usr (a merged /usr) followed: path, a tab,
# the package.
owners() { # out.txt
    local f pkg
    for f in "$root"/var/lib/dpkg/info/*.list; do
        pkg=${f##*/}
        pkg=${pkg%.list}
        sed "s|\$|\t${pkg%%:*}|" "$f"
    done | sed -E 's#^/(bin|sbin|lib|lib32|lib64|libx32)(/|\t)#/usr/\1\2#' | sort -u >"$1"
}
# What the user's home holds.
home() { (cd "$root/home/pupil" && find . -mindepth 1 -printf '%y %P\n' | sort); }
packages() { (cd "$root/var/lib/dpkg/info" && ls -- *.list) | sed 's/\.list$//; s/:.*//' | sort -u; }

in_root sh -ec 'apt-get update -q; apt-get upgrade -y -q; useradd -m pupil' >"$out/setup.log" 2>&1 ||
    { tail -20 "$out/setup.log" >&2; say "apt-get update and upgrade in the $arch system failed"; exit 1; }
files "$out/files-before.txt"
packages >"$out/packages-before.txt"
home >"$tmp/home-before.txt"
say "a copy of the minimal $arch system ($(wc -l <"$out/packages-before.txt") packages), up to date, in $((SECONDS - start)) s"

start=$SECONDS
in_root apt-get install -s -q "/tmp/pkg/${deb##*/}" >"$out/plan.log" 2>&1 ||
    { tail -30 "$out/plan.log" >&2; say "apt-get cannot install ./${deb##*/}"; exit 1; }
sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$out/plan.log" | grep -vx tivlon >"$out/dependencies.txt" || true
# shellcheck disable=SC2046 # one package a word
if ! in_root sh -ec 'apt-get install -y -q "$@"; apt-mark auto "$@"' - $(cat "$out/dependencies.txt") \
    >"$out/dependencies.log" 2>&1; then
    tail -30 "$out/dependencies.log" >&2
    say "the packages ./${deb##*/} needs did not install"
    exit 1
fi
files "$out/files-dependencies.txt"
packages >"$out/packages-dependencies.txt"
say "$(wc -l <"$out/dependencies.txt") packages that ./${deb##*/} needs, from Debian's archive, in $((SECONDS - start)) s"

start=$SECONDS
if ! in_root apt-get install -y -q "/tmp/pkg/${deb##*/}" >"$out/install.log" 2>&1; then
    tail -30 "$out/install.log" >&2
    say "apt-get install ./${deb##*/} failed"
    exit 1
fi
packages >"$out/packages-installed.txt"
added=$(comm -13 "$out/packages-dependencies.txt" "$out/packages-installed.txt" | tr '\n' ' ')
if [ "$added" != "tivlon " ]; then
    say "apt-get install ./${deb##*/} installed $added, not tivlon alone"
    exit 1
fi
in_root dpkg -L tivlon | sed 's#^/\.$#/#' >"$out/tivlon-files.txt"
say "apt-get install ./${deb##*/} in $((SECONDS - start)) s: $(wc -l <"$out/tivlon-files.txt") paths"

# The program, on an X server of this check's own whose socket is bound
# into the system, run by the user made above.
start=$SECONDS
# Without -noreset the server resets when its last client leaves, and drops
# a connection still in its handshake then: the program's, when a search
# for its window ends just as it connects.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
if [ ! -s "$tmp/display" ]; then
    say "Xvfb named no display: $(cat "$tmp/xvfb.log")"
    exit 1
fi
DISPLAY=:$(cat "$tmp/display")
export DISPLAY
in_root sh -ec 'mkdir -p /tmp/runtime-pupil; chown pupil: /tmp/runtime-pupil; chmod 700 /tmp/runtime-pupil'
# The desktop entry's command, as the menu starts it. setpriv and the shell
# hand over their process to the program, so that the signal reaches it.
entry=$root/usr/share/applications/ru.tivlon.tivlon.desktop
command=$(sed -n 's/^Exec=//p' "$entry" 2>/dev/null | head -1)
if [ -z "$command" ]; then
    say "the package installed no desktop entry with a command ($entry)"
    exit 1
fi
"$here/run-in.sh" "$root" --bind /tmp/.X11-unix /tmp/.X11-unix -- \
    setpriv --reuid=pupil --regid=pupil --init-groups env HOME=/home/pupil USER=pupil \
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/tmp/runtime-pupil sh -c "cd && exec $command" >"$out/tivlon.log" 2>&1 &
program=$!
pids+=("$program")
# The wait for the window is on the program, as a start under emulation on
# a busy machine may take minutes: it ends when the program has ended, or
# has used no processor time for 60 s without a window.
window='' still=0 last=-1
while :; do
    window=$(xdotool search --onlyvisible --name '^Тивлон$' 2>/dev/null | head -1) || true
    [ -z "$window" ] || break
    stat=$(cat "/proc/$program/stat" 2>/dev/null) || stat=
    # Past the command's name in brackets: the state, then utime and stime.
    read -r -a stat <<<"${stat##*) }"
    if [ "${#stat[@]}" -lt 13 ] || [ "${stat[0]}" = Z ]; then
        cat "$out/tivlon.log" >&2
        say "tivlon ended after $((SECONDS - start)) s before it showed a window"
        exit 1
    fi
    ticks=$((stat[11] + stat[12]))
    if [ "$ticks" = "$last" ]; then still=$((still + 1)); else still=0 last=$ticks; fi
    if [ "$still" -ge 300 ]; then
        cat "$out/tivlon.log" >&2
        say "no window named Тивлон after $((SECONDS - start)) s; tivlon, in state ${stat[0]}, has used no" \
            "processor time for 60 s ($ticks ticks in all); the display holds $(xwininfo -root -tree | grep -c '^ *0x') windows"
        exit 1
    fi
    sleep 0.2
done
say "tivlon's window $window came in $((SECONDS - start)) s: $(xwininfo -id "$window" | sed -n 's/^ *-geometry //p')"
# The window once it stops changing: two grabs a second apart that are the
# same, for 60 seconds at most.
import -window "$window" "$tmp/prev.png"
settled=
for _ in $(seq 60); do
    sleep 1
    import -window "$window" "$out/$arch-installed.png"
    n=$(compare -metric AE "$tmp/prev.png" "$out/$arch-installed.png" null: 2>&1) || true
    [ "$n" != 0 ] || { settled=1; break; }
    cp "$out/$arch-installed.png" "$tmp/prev.png"
done
[ -n "$settled" ] || { say "the window still changed after 60 s"; exit 1; }
colours=$(identify -format '%k' "$out/$arch-installed.png")
if [ "$colours" -lt 16 ]; then
    say "the window holds $colours colours only: it drew nothing ($out/$arch-installed.png)"
    exit 1
fi
# A click on "Событие 1" writes the step to state 2 in the journal, which
# is copied as a person copies it: a click into it, Ctrl+A, Ctrl+C.
step='Автомат App изменил состояние на состояние 2'
xdotool mousemove --window "$window" 612 31 click 1
said=
for _ in $(seq 60); do
    xdotool mousemove --window "$window" 300 400 click 1
    xdotool key --window "$window" ctrl+a ctrl+c
    said=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) || true
    ! grep -qF "$step" <<<"$said" || break
    sleep 1
done
if ! grep -qF "$step" <<<"$said"; then
    say "after a click on \"Событие 1\" the journal holds no \"$step\" in 60 s; it holds: $said"
    exit 1
fi
printf '%s\n' "$said" >"$out/journal.txt"
say "a click on \"Событие 1\" wrote the step to state 2 ($out/journal.txt)"
kill -TERM "$program"
# One that does not close is killed 30 s later.
(sleep 30; kill -KILL "$program") </dev/null >/dev/null 2>&1 &
watchdog=$!
rc=0
wait "$program" || rc=$?
kill "$watchdog" 2>/dev/null || true
if [ "$rc" -ne 0 ]; then
    cat "$out/tivlon.log" >&2
    say "tivlon ended with status $rc when asked to close$([ "$rc" -ne 137 ] || echo ", killed: it had not ended 30 s after SIGTERM")"
    exit 1
fi
if xdotool search --name '^Тивлон$' >/dev/null 2>&1; then
    say "a window named Тивлон is still there after tivlon ended"
    exit 1
fi
say "tivlon drew its window ($colours colours, $out/$arch-installed.png) and closed on SIGTERM with status 0, in $((SECONDS - start)) s"

start=$SECONDS
owners "$out/owners-installed.txt"
if ! in_root apt-get purge -y -q tivlon >"$out/purge.log" 2>&1; then
    tail -20 "$out/purge.log" >&2
    say "apt-get purge tivlon failed"
    exit 1
fi
files "$out/files-purged.txt"
packages >"$out/packages-purged.txt"
if ! in_root apt-get autoremove --purge -y -q >"$out/autoremove.log" 2>&1; then
    tail -20 "$out/autoremove.log" >&2
    say "apt-get autoremove --purge failed"
    exit 1
fi
files "$out/files-after.txt"
packages >"$out/packages-after.txt"
say "apt-get purge tivlon and autoremove --purge in $((SECONDS - start)) s"

# Each line of the difference of two file lists, - gone and + new, with
# the packages that owned the path while tivlon was installed, if any.
differ() { # before.txt after.txt
    { diff "$1" "$2" || true; } | sed -n 's/^</-/p; s/^>/+/p' |
        awk -F'\t' 'NR == FNR { owner[$1] = owner[$1] ? owner[$1] "," $2 : $2; next }
            { p = substr($0, 5); print $0 (p in owner ? " (" owner[p] ")" : "") }' \
            "$out/owners-installed.txt" -
}
failed=0
# The package's own paths, but those that were there before it.
cut -c3- "$out/files-dependencies.txt" >"$tmp/before-paths.txt"
while IFS= read -r p; do
    [ -e "$root$p" ] || [ -L "$root$p" ] || continue
    grep -qxF -- "$p" "$tmp/before-paths.txt" || echo "$p"
done <"$out/tivlon-files.txt" >"$out/tivlon-left.txt"
if [ -s "$out/tivlon-left.txt" ]; then
    say "after apt-get purge tivlon these paths of the package are left:"
    cat "$out/tivlon-left.txt" >&2
    failed=1
fi
differ "$out/files-dependencies.txt" "$out/files-purged.txt" >"$out/files-differ-purged.txt"
if [ -s "$out/files-differ-purged.txt" ]; then
    say "after apt-get purge tivlon the file list is not the one before it was installed:"
    cat "$out/files-differ-purged.txt" >&2
    failed=1
fi
if ! cmp -s "$out/packages-dependencies.txt" "$out/packages-purged.txt"; then
    say "after apt-get purge tivlon the installed packages are not those before it (- gone, + there):"
    diff "$out/packages-dependencies.txt" "$out/packages-purged.txt" | sed -n 's/^</-/p; s/^>/+/p' >&2
    failed=1
fi
# Debian 13's apt keeps a package marked Protected (systemd, which came
# with Qt's libraries) and what it needs: those, all of them brought by
# the dependencies, are listed, not counted against the package.
comm -13 "$out/packages-before.txt" "$out/packages-after.txt" >"$out/packages-kept.txt"
# shellcheck disable=SC2016 # dpkg-query's format
protected=$(xargs -r "$here/run-in.sh" "$root" dpkg-query -W -f='${Package} ${Protected}\n' <"$out/packages-kept.txt" |
    awk '$2 == "yes" { print $1 }' | tr '\n' ' ')
if [ -n "$protected" ] && [ -z "$(comm -23 "$out/packages-before.txt" "$out/packages-after.txt")" ] &&
    ! grep -qx tivlon "$out/packages-kept.txt" &&
    [ -z "$(sed 's/:.*//' "$out/dependencies.txt" | sort -u | comm -13 - "$out/packages-kept.txt")" ]; then
    say "after apt-get autoremove --purge apt keeps $(wc -l <"$out/packages-kept.txt") packages that came with the" \
        "dependencies, for the protected $protected: $(tr '\n' ' ' <"$out/packages-kept.txt")"
elif ! cmp -s "$out/packages-before.txt" "$out/packages-after.txt"; then
    say "after apt-get autoremove --purge the installed packages are not those of the start (- gone, + still there):"
    diff "$out/packages-before.txt" "$out/packages-after.txt" | sed -n 's/^</-/p; s/^>/+/p' >&2
    failed=1
fi
# What differs after autoremove, but for what the purge left and is named
# above: what the dependencies left.
differ "$out/files-before.txt" "$out/files-after.txt" |
    { grep -vxF -f "$out/files-differ-purged.txt" || true; } >"$out/files-differ-autoremoved.txt"
if [ -s "$out/files-differ-autoremoved.txt" ]; then
    say "after apt-get autoremove --purge, what the $(wc -l <"$out/dependencies.txt") packages that came" \
        "with tivlon left, their scripts' state (- gone, + new):"
    cat "$out/files-differ-autoremoved.txt" >&2
    if grep -qxF -f <(cut -c5- "$out/files-differ-autoremoved.txt" | sed 's/ (.*//') "$out/tivlon-files.txt"; then
        say "of those, paths of tivlon's own"
        failed=1
    fi
fi
home | comm -13 "$tmp/home-before.txt" - >"$out/home-pupil.txt"
if [ -s "$out/home-pupil.txt" ]; then
    say "in the user's home, the user's own and not compared, the program wrote: $(tr '\n' ' ' <"$out/home-pupil.txt")"
else
    say "in the user's home the program wrote nothing"
fi
[ "$failed" -eq 0 ] || exit 1
say "$arch: installed with $(wc -l <"$out/dependencies.txt") packages from Debian, started, clicked," \
    "closed, purged: none of its $(wc -l <"$out/tivlon-files.txt") paths left, the file list as before it" \
    "($(wc -l <"$out/files-purged.txt") paths), and after autoremove the packages of the start" \
    "(or those and what apt keeps, listed above), $(wc -l <"$out/files-differ-autoremoved.txt") paths differing, listed above;" \
    "screenshot $out/$arch-installed.png"
