# shellcheck shell=bash
# Sourced by build.sh and the Qt builds: logged WHO LOG WHAT COMMAND... runs
# COMMAND with its output in LOG. Where it fails, it says "WHO: WHAT failed"
# with the part of LOG that says why (ninja's first failed command and the
# compiler's words, or else LOG's end) and ends the script.
logged() {
    local who=$1 log=$2 what=$3 rc=0
    shift 3
    "$@" >"$log" 2>&1 || rc=$?
    [ "$rc" -ne 0 ] || return 0
    echo "$who: $what failed (status $rc); from $log:" >&2
    if grep -q '^FAILED: ' "$log"; then
        sed -n '/^FAILED: /,$p' "$log" | head -60 >&2
    else
        tail -60 "$log" >&2
    fi
    exit 1
}
