#!/bin/bash
# Runs a Windows program under Wine in the Wine session that SESSION (a folder) names:
# one Xvfb screen of 1024 x 768 and one fresh 32-bit prefix in a temporary folder,
# with HOME there too. The first program that needs the session makes it (that takes
# some seconds); the others wait for it and then share it. --stop ends the session
# and removes its folder; the next program makes a fresh one.
#   wine_run.sh SESSION PROGRAM [ARGUMENTS...]
#   wine_run.sh --stop SESSION
# The program's console output comes with LF line ends, as tools here read it.
set -euo pipefail

stop_session() {
    [ -f "$session/env" ] || return 0
    # shellcheck source=/dev/null
    . "$session/env"
    WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
    kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$ROOT" "$session/env"
}

session_alive() {
    [ -f "$session/env" ] || return 1
    # shellcheck source=/dev/null
    . "$session/env"
    [ -d "$WINEPREFIX" ] && kill -0 "$XVFB_PID" 2>/dev/null
}

# Runs with the lock held; what it starts must not inherit the lock's descriptor.
start_session() {
    local root display pid
    root=$(mktemp -d "${TMPDIR:-/tmp}/anais-wine.XXXXXX")
    mkdir -p "$root/home"
    # Xvfb picks a free display and writes its number once it accepts clients.
    setsid Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp -noreset \
        8>"$root/display" 9>&- </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        [ -s "$root/display" ] && break
        sleep 0.1
    done
    display=$(cat "$root/display")
    [ -n "$display" ] || { echo "wine_run.sh: Xvfb did not start" >&2; kill "$pid"; rm -rf "$root"; exit 1; }
    cat >"$session/env" <<EOF
ROOT='$root'
XVFB_PID=$pid
DISPLAY=:$display
HOME='$root/home'
WINEPREFIX='$root/prefix'
EOF
    # shellcheck source=/dev/null
    . "$session/env"
    export DISPLAY HOME WINEPREFIX
    wineboot -i 9>&- </dev/null >/dev/null 2>&1
    # One program that waits for the whole session, on a pipe that never ends, keeps
    # Wine's server and services up: restarted for every program, they come back
    # half-broken (no RPC service, so each start of a window waits for it).
    mkfifo "$root/keep"
    setsid wine cmd.exe <>"$root/keep" 9>&- >/dev/null 2>&1 &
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
export DISPLAY HOME WINEPREFIX
wine "$@" | tr -d '\r'
