#!/usr/bin/env bash
# Tries the package on this machine as a user would, then takes it away:
# installs build-deb/tivlon_*_amd64.deb with apt-get, starts the desktop
# entry's command on an Xvfb of its own, checks that the window shows with
# its icon, purges the package and checks that no file is left behind.
# Changes the system's packages, so it is not part of ./build.sh test.
#   ./build.sh deb && sudo tools/trydeb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath build-deb/tivlon_*_amd64.deb)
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
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null

command=$(sed -n 's/^Exec=//p' /usr/share/applications/ru.tivlon.tivlon.desktop)
export command
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
    set -euo pipefail
    export XDG_RUNTIME_DIR=$(mktemp -d)
    cd /
    sh -c "exec $command" & pid=$!
    trap "kill $pid 2>/dev/null; rm -rf $XDG_RUNTIME_DIR" EXIT
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Тивлон" | head -1)
    [ "$(readlink /proc/$pid/exe)" = /usr/bin/tivlon ]
    xprop -id "$win" WM_CLASS _NET_WM_ICON | grep -E "WM_CLASS|Icon \("
    xprop -id "$win" _NET_WM_ICON | grep -q "Icon (48 x 48)"
'

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tivlon >/dev/null
left=$(comm -13 "$before" <(files))
rm -f "$before"
if [ -n "$left" ]; then
    echo "trydeb: left behind after the purge:" >&2
    echo "$left" >&2
    exit 1
fi
echo "trydeb: installed, started from the desktop entry with its icon, purged without a trace"
