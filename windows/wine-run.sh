#!/usr/bin/env bash
# Runs one Windows test program under Wine, inside the session that
# windows/wine-session.sh keeps: wine-run.sh PROGRAM.exe [ARGS...]
#
# Wine hands no QT_* variable to a Windows process, so they, and the
# project's own TIVLON_* ones, are set inside it by a batch file. Qt Test
# without a console writes to the debugger channel unless told otherwise.
# The output goes to a file that is printed afterwards: a pipe can stay
# open in wineserver after the program has ended.
set -uo pipefail
program=$1
shift

windows_path() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

run=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -rf "$run"' EXIT
{
    echo "@echo off"
    echo "set \"QT_FORCE_STDERR_LOGGING=1\""
    while IFS= read -r name; do
        case $name in
        QT_* | TIVLON_*) echo "set \"$name=${!name}\"" ;;
        esac
    done < <(compgen -e)
    line="\"$(windows_path "$program")\""
    for arg in "$@"; do line+=" \"$arg\""; done
    echo "$line > \"$(windows_path "$run/out")\" 2>&1"
    echo "exit /b %ERRORLEVEL%"
} | sed 's/$/\r/' >"$run/run.bat"

wine cmd /c "$(windows_path "$run/run.bat")" </dev/null >/dev/null 2>&1
status=$?
cat "$run/out"
exit $status
