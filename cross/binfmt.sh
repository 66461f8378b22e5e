#!/usr/bin/env bash
# Runs a command while the kernel starts ARCH's programs through qemu-user:
# a binfmt_misc entry as Debian's qemu-user-static writes it, with the F
# flag, so that the emulator is opened here, once, and need not be inside
# the chroots the command runs programs in. An entry already there for
# those programs is used as it is; one missing is registered for the
# command only and removed after it, so the machine is left as it was
# found. Says on standard error what it did. One command at a time for
# each architecture: another waits, since the first removes the entry.
#   cross/binfmt.sh ARCH QEMU-ROOT COMMAND...
# QEMU-ROOT is a tree that holds Debian's qemu-user-static (the chroot of
# cross/chroot.sh). When the entry found has no F flag, its emulator must
# be at its path inside a chroot: the command finds that path in
# TIVLON_BINFMT_INTERPRETER (empty when it need not).
set -euo pipefail
arch=$1 qroot=$2
shift 2
case $arch in
arm64) qarch=aarch64 ;;
armhf) qarch=arm ;;
*) echo "binfmt: no emulator known for $arch" >&2; exit 2 ;;
esac
dir=/proc/sys/fs/binfmt_misc

# A machine whose init has not mounted binfmt_misc (a fresh container, say)
# has it mounted for the command and unmounted after.
mounted=
# shellcheck disable=SC2317 # called by the traps
unmount() {
    if [ -n "$mounted" ] && ! umount "$mounted"; then
        echo "binfmt: could not unmount $mounted: unmount it by hand" >&2
    fi
}
if [ ! -e "$dir/register" ]; then
    if ! mount -t binfmt_misc binfmt_misc "$dir" 2>/dev/null; then
        echo "binfmt: binfmt_misc is not mounted at $dir and could not be mounted (not root, or no" \
            "such file system here), so $arch's programs cannot run in a chroot" >&2
        exit 1
    fi
    mounted=$dir
    trap unmount EXIT
    echo "binfmt: mounted binfmt_misc at $dir for this check; it is unmounted after it" >&2
fi
if [ ! -w "$dir/register" ]; then
    echo "binfmt: $dir/register is not writable here (not root, or a read-only mount)," \
        "so no entry for $arch's programs can be made" >&2
    exit 1
fi
if [ "$(cat "$dir/status")" != enabled ]; then
    echo "binfmt: binfmt_misc is disabled ($dir/status)" >&2
    exit 1
fi

conf=$qroot/usr/lib/binfmt.d/qemu-$qarch.conf
if [ ! -f "$conf" ]; then
    echo "binfmt: $conf is missing: $qroot holds no qemu-user-static" >&2
    exit 1
fi
# :name:type:offset:magic:mask:interpreter:flags
IFS=: read -r _ _ type offset magic mask interpreter flags <"$conf"
hex=$(printf '%s' "$magic" | sed 's/\\x//g')

# The kernel's entries are the machine's, whatever cache a command uses.
mkdir -p /run/lock
exec 9>"/run/lock/tivlon-binfmt-$qarch.lock"
flock 9

found=
for entry in "$dir"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    if [ "$(head -1 "$entry")" = enabled ] && grep -qx "magic $hex" "$entry"; then
        found=$entry
        break
    fi
done

registered=
if [ -n "$found" ]; then
    was_interpreter=$(sed -n 's/^interpreter //p' "$found")
    was_flags=$(sed -n 's/^flags: //p' "$found")
    echo "binfmt: $arch's programs already run through $was_interpreter" \
        "(entry ${found##*/}, flags ${was_flags:-none}); using it and leaving it" >&2
    case $was_flags in
    *F*) TIVLON_BINFMT_INTERPRETER= ;;
    *) TIVLON_BINFMT_INTERPRETER=$was_interpreter ;;
    esac
else
    name=tivlon-qemu-$qarch
    if ! printf ':%s:%s:%s:%s:%s:%s:%s' "$name" "$type" "$offset" "$magic" "$mask" \
        "$qroot$interpreter" "$flags" >"$dir/register"; then
        echo "binfmt: the kernel refused the entry $name ($qroot$interpreter, flags $flags)" >&2
        exit 1
    fi
    registered=$dir/$name
    TIVLON_BINFMT_INTERPRETER=
    echo "binfmt: registered $name ($qroot$interpreter, flags $flags) for this check;" \
        "it is removed after it" >&2
fi
export TIVLON_BINFMT_INTERPRETER

# shellcheck disable=SC2317 # called by the trap
unregister() {
    if [ -n "$registered" ] && [ -e "$registered" ]; then
        if echo -1 >"$registered"; then
            echo "binfmt: removed ${registered##*/}; binfmt_misc is as it was found" >&2
        else
            echo "binfmt: could not remove ${registered##*/}: remove it by hand (echo -1 >$registered)" >&2
        fi
    fi
    unmount
}
trap unregister EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

rc=0
"$@" || rc=$?
exit "$rc"
