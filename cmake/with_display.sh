#!/usr/bin/env bash
# with_display.sh COMMAND [ARGS...]
# Runs a command on a virtual display of its own. The X server picks a free
# display number itself and reports it only once it accepts connections, so
# the command never starts before its display is up, and several of these can
# start at once without taking the same number.
#
# The screen is ZENDRAL_TEST_SCREEN pixels, WIDTHxHEIGHT (1280x1024 when it is
# unset); the command finds the size in the same variable.
set -u

screen=${ZENDRAL_TEST_SCREEN:-1280x1024}
if ! [[ $screen =~ ^[1-9][0-9]{0,4}x[1-9][0-9]{0,4}$ ]]; then
    echo "with_display.sh: ZENDRAL_TEST_SCREEN must be WIDTHxHEIGHT, as 1280x1024, not '$screen'" >&2
    exit 2
fi
export ZENDRAL_TEST_SCREEN=$screen

scratch=$(mktemp -d)
number_file="$scratch/display"
cleanup() {
    if [ -n "${server:-}" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server admits only clients that show the cookie kept in the scratch
# folder, as a desktop session does. It does not reset when its last client
# leaves: a test that closes one window and opens the next would otherwise
# meet a server in the middle of its reset.
export XAUTHORITY="$scratch/Xauthority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" 2>/dev/null
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset -auth "$XAUTHORITY" 3>"$number_file" 2>/dev/null &
server=$!

# A minute at most: a loaded machine can be slow to start the server.
for _ in $(seq 1 600); do
    [ -s "$number_file" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with_display.sh: the virtual display did not start" >&2
        exit 1
    fi
    sleep 0.1
done
number=$(head -n 1 "$number_file" | tr -dc '0-9')
if [ -z "$number" ]; then
    echo "with_display.sh: the virtual display did not report its number" >&2
    exit 1
fi

# The cookie was written for display 0; it is the same for the number taken.
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie" 2>/dev/null
export DISPLAY=":$number"
"$@"
