# Sourced by the scripts that run the program on an X server and a D-Bus session bus of their own. Before
# sourcing, the script sets `work` (its temporary folder), `await_seconds` and defines `fail`. Processes it
# adds to `started` are stopped by stop_started, the newest first: the program before its bus and X server.
# shellcheck shell=bash

: "${work:?}" "${await_seconds:?}"
started=()

stop_started() {
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill "${started[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

# Runs the command until it succeeds, for at most await_seconds.
await() {
  local _
  for _ in $(seq $((await_seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# An Xvfb server of the script's own; exports DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  started+=($!)
  await test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
}

# A session bus on the given configuration; exports DBUS_SESSION_BUS_ADDRESS.
start_bus() {
  dbus-daemon --config-file="$1" --nofork --print-address=3 3>"$work/bus" &
  started+=($!)
  await test -s "$work/bus" || fail "dbus-daemon did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
}
