#!/usr/bin/env bash
# Tries the package on this machine as a user would, then takes it away:
# installs build-deb/tivlon_*_amd64.deb with apt-get, starts the desktop
# entry's command on an Xvfb of its own, checks that the window shows with
# its icon, purges the package and checks that no file is left behind.
# Changes the system's packages, so it is not part of ./build.sh test.
#   ./build.sh deb && sudo tools/trydeb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
debs=(build-deb/tivlon_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "trydeb: no package in build-deb/ (./build.sh deb makes it)" >&2; exit 1; }
deb=$(realpath "${debs[0]}")
if dpkg-query -W -f='${Status}' tivlon 2>/dev/null | grep -q 'install ok installed'; then
    echo "trydeb: tivlon is installed already; remove it first" >&2
    exit 1
fi
# Where a package's files and its triggers' caches go; dpkg's and apt's own
# records of the install and removal are left out.
files() { find /usr /etc /opt /var/lib /var/cache \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache/apt \
    -o -path /var/cache/debconf \) -prune -o -print 2>/dev/null | sort; }
before=$(mktemp)
files > "$before"
log=$(mktemp)
trap 'rm -f "$before" "$log"' EXIT
apt_get() { # what, its arguments
    local what=$1
    shift
    DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$log" 2>&1 ||
        { echo "trydeb: $what failed; apt-get said:" >&2; tail -20 "$log" >&2; exit 1; }
}
apt_get "apt-get install $deb" install -y -q "$deb"

command=$(sed -n 's/^Exec=//p' /usr/share/applications/ru.tivlon.tivlon.desktop)
export command
# The package is purged whatever the window did.
rc=0
# -noreset: a server that resets when its last client leaves drops a
# connection still in its handshake then.
# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" bash -c '
    set -euo pipefail
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    cd /
    sh -c "exec $command" & pid=$!
    trap "kill $pid 2>/dev/null; rm -rf $XDG_RUNTIME_DIR" EXIT
    if ! win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Тивлон" | head -1) || [ -z "$win" ]; then
        echo "trydeb: \"$command\" showed no window named Тивлон in 20 s" >&2
        exit 1
    fi
    exe=$(readlink "/proc/$pid/exe")
    [ "$exe" = /usr/bin/tivlon ] || { echo "trydeb: the desktop entry started $exe, not /usr/bin/tivlon" >&2; exit 1; }
    icons=$(xprop -id "$win" WM_CLASS _NET_WM_ICON | grep -E "WM_CLASS|Icon \(")
    echo "$icons"
    grep -q "Icon (48 x 48)" <<<"$icons" || { echo "trydeb: the window has no 48 x 48 icon" >&2; exit 1; }
' || rc=$?

apt_get "apt-get purge tivlon" purge -y -q tivlon
[ "$rc" -eq 0 ] || exit "$rc"
left=$(comm -13 "$before" <(files))
if [ -n "$left" ]; then
    echo "trydeb: left behind after the purge:" >&2
    echo "$left" >&2
    exit 1
fi
echo "trydeb: installed, started from the desktop entry with its icon, purged without a trace"
