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

# shellcheck source=windows/windows-path.sh
. "$(dirname "$0")/windows-path.sh"

run=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -rf "$run"' EXIT
{
    echo "@echo off"
    echo "echo started> \"$(windows_path "$run/started")\""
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

start() {
    wine cmd /c "$(windows_path "$run/run.bat")" </dev/null >"$run/wine.log" 2>&1
    status=$?
}
start
# On a loaded machine Wine's cmd has been seen (twice in some 2,700
# starts) to end at once with status 1, silent, before the batch file had
# started the program. Where the batch file did not even begin, the
# program has not run, so cmd is started once more, and says so; a program
# that ran and failed is never run again.
if [ ! -f "$run/started" ]; then
    echo "wine-run.sh: cmd ended with status $status before the batch file ran, saying: $(cat "$run/wine.log"); started again"
    start
fi
if [ -f "$run/out" ]; then
    cat "$run/out"
else
    # The program never started: what Wine itself said.
    echo "wine-run.sh: $program did not start, status $status, the batch file $([ -f "$run/started" ] && echo ran || echo "did not run"); Wine said:"
    cat "$run/wine.log"
fi
exit $status
