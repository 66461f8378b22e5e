#!/usr/bin/env bash
# Runs the package's autopkgtests (debian/tests/control) as a Debian
# release's test bed would: in a throwaway layer over a chroot of that
# release (cross/chroot.sh), which stays as it was, the package installed
# with apt-get from its .deb, the tests' Depends from Debian's archive,
# then each test named there, run as root from the source tree.
#   cross/autopkgtest.sh CHROOT DEB SOURCE-TREE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$1 deb=$(cd "$(dirname "$2")" && pwd)/${2##*/} src=$(cd "$3" && pwd)
control=$src/debian/tests/control
tests=$(sed -n 's/^Tests: *//p' "$control")
depends=$(sed -n 's/^Depends: *//p' "$control" | tr -d ' ' | tr ',' '\n' | grep -vx tivlon | tr '\n' ' ')
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/upper" "$tmp/work" "$tmp/root"
# shellcheck disable=SC2016 # expanded by the inner shells
unshare --mount --propagation private bash -euo pipefail -c '
    tmp=$1 root=$2 here=$3 deb=$4 src=$5 depends=$6 tests=$7
    mount -t overlay overlay -o "lowerdir=$root,upperdir=$tmp/upper,workdir=$tmp/work" "$tmp/root"
    "$here/run-in.sh" "$tmp/root" --bind "${deb%/*}" /pkg -- sh -ec "
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q >/tmp/apt.log 2>&1 &&
            apt-get install -y -q --no-install-recommends /pkg/${deb##*/} $depends >>/tmp/apt.log 2>&1 ||
            { tail -20 /tmp/apt.log; echo \"autopkgtest: the package and its tests'"'"' Depends did not install\"; exit 1; }
    "
    # The tests in a network of their own: xvfb-run picks its display by
    # the chroot'"'"'s lock files, and the abstract socket of that number may
    # be an X server'"'"'s of this machine, which the program would reach.
    unshare --net "$here/run-in.sh" "$tmp/root" --bind "$src" /src -- sh -ec "
        for t in $tests; do
            echo \"autopkgtest: \$t\"
            (cd /src && ./debian/tests/\$t) || { echo \"autopkgtest: \$t failed\"; exit 1; }
            echo \"autopkgtest: \$t passed\"
        done
    "
' - "$tmp" "$root" "$here" "$deb" "$src" "$depends" "$tests"
