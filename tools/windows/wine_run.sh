#!/bin/bash
# Runs a Windows program under Wine in the Wine session that SESSION (a folder) names:
# one private X screen of 1024 x 768 with its own session bus (the test harness's) and
# one fresh 32-bit prefix in its temporary folder, with HOME there too. The first
# program that needs the session makes it (that takes
# some seconds); the others wait for it and then share it. --stop ends the session
# and removes its folder; the next program makes a fresh one.
#   wine_run.sh SESSION PROGRAM [ARGUMENTS...]
#   wine_run.sh --stop SESSION
# The program's console output comes with LF line ends, as tools here read it.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)

# The session's environment, written by start_session: the X screen's (DISPLAY, the
# bus, HOME...), HARNESS_PID and HARNESS_FOLDER, and WINEPREFIX.
stop_session() {
    [ -f "$session/env" ] || return 0
    # shellcheck source=/dev/null
    . "$session/env"
    wineserver -k 2>/dev/null || true
    # The screen ends its processes and removes its folder, the prefix with it.
    kill "$HARNESS_PID" 2>/dev/null || true
    rm -f "$session/env"
}

session_alive() {
    [ -f "$session/env" ] || return 1
    # shellcheck source=/dev/null
    . "$session/env"
    [ -d "$WINEPREFIX" ] && kill -0 "$HARNESS_PID" 2>/dev/null
}

# Runs with the lock held; what it starts must not inherit the lock's descriptor.
start_session() {
    if ! PYTHONPATH=$source/tests:$source/disctools python3 -m harness.start --bare --daemon 9>&- </dev/null >"$session/env"; then
        rm -f "$session/env"
        echo "wine_run.sh: the X screen did not start" >&2
        exit 1
    fi
    # shellcheck source=/dev/null
    . "$session/env"
    echo "export WINEPREFIX='$HARNESS_FOLDER/prefix'" >>"$session/env"
    export WINEPREFIX=$HARNESS_FOLDER/prefix
    wineboot -i 9>&- </dev/null >/dev/null 2>&1
    # One program that waits for the whole session, on a pipe that never ends, keeps
    # Wine's server and services up: restarted for every program, they come back
    # half-broken (no RPC service, so each start of a window waits for it).
    mkfifo "$HARNESS_FOLDER/keep"
    setsid wine cmd.exe <>"$HARNESS_FOLDER/keep" 9>&- >/dev/null 2>&1 &
}

export WINEARCH=win32 WINEDEBUG="${WINEDEBUG:--all}"
# No Mono, Gecko or menu entries; and no debugger, so that a crash ends the program at
# once instead of waiting in a dialog for a click.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d;winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

if [ "${1:-}" = --stop ]; then
    session=$2
    [ -d "$session" ] || exit 0
    exec 9>"$session/lock"
    flock 9
    stop_session
    exit 0
fi

session=$1
shift
mkdir -p "$session"
exec 9>"$session/lock"
flock 9
session_alive || { stop_session; start_session; }
exec 9>&-

# shellcheck source=/dev/null
. "$session/env"
wine "$@" | tr -d '\r'
