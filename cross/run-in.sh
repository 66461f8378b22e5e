#!/usr/bin/env bash
# Runs a command inside a chroot made by cross/chroot.sh, in a mount
# namespace of its own, so that /proc, /dev and the bound folders are
# mounted there only and go away with the command.
#   cross/run-in.sh CHROOT [--bind HOST-DIR CHROOT-DIR]... [--] COMMAND...
set -euo pipefail
root=$1
shift
binds=()
while [ $# -gt 0 ]; do
    case $1 in
    --bind) binds+=("$2" "$3"); shift 3 ;;
    --) shift; break ;;
    *) break ;;
    esac
done
# shellcheck disable=SC2016 # expanded by the inner shell
exec unshare --mount --propagation private bash -euo pipefail -c '
    root=$1; n=$2; shift 2
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    while [ "$n" -gt 0 ]; do
        mkdir -p "$root/$2"
        mount --bind "$1" "$root/$2"
        shift 2; n=$((n - 1))
    done
    exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
        ${SOURCE_DATE_EPOCH:+SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH} "$@"
' - "$root" $((${#binds[@]} / 2)) "${binds[@]}" "$@"
