#!/usr/bin/env bash
# Usage: scripts/run-with-sim.sh [BIN]   (BIN: the build's bin folder, default build/bin)
#
# Starts the simulated programming adapter (kelvo-adapter-sim) linked as
# BIN/ports/COM1, then opens the window, which finds that link as COM1. When
# the window closes, the simulator is stopped and its link is gone.
set -euo pipefail

bin_arg="${1:-build/bin}"
if [ ! -d "$bin_arg" ]; then
  echo "run-with-sim: no folder $bin_arg; build first (make build)." >&2
  exit 1
fi
bin="$(cd "$bin_arg" && pwd)"
app="$bin/kelvo"
sim="$bin/kelvo-adapter-sim"
for program in "$app" "$sim"; do
  if [ ! -x "$program" ]; then
    echo "run-with-sim: $program is missing; build first (make build)." >&2
    exit 1
  fi
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-with-sim: there is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty)." >&2
  echo "Run it inside a desktop session, or on a virtual display:" >&2
  echo "  xvfb-run -a $0 $bin_arg" >&2
  exit 1
fi

link="$bin/ports/COM1"
mkdir -p "$bin/ports"
work="$(mktemp -d)"
sim_pid=""

cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The simulator's first line on stdout is its terminal; its banner goes to
# stderr, which is left on the terminal.
"$sim" --link "$link" >"$work/sim.out" &
sim_pid=$!

# Wait (up to 10 s) until the link is there, so the window's first poll finds it.
for _ in $(seq 1 100); do
  if [ -L "$link" ] && [ -s "$work/sim.out" ]; then
    break
  fi
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    wait "$sim_pid" || true
    sim_pid=""
    echo "run-with-sim: the simulated adapter did not start (see above)." >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -L "$link" ]; then
  echo "run-with-sim: the simulated adapter made no link at $link within 10 s." >&2
  exit 1
fi

echo "Simulated adapter on $(head -n 1 "$work/sim.out"), linked as COM1 ($link)."

# Ctrl+C or a kill of this script closes the window as its close box would
# (the settings are saved); the simulator is stopped on the way out.
app_pid=""
close_window() {
  if [ -n "$app_pid" ]; then kill -TERM "$app_pid" 2>/dev/null || true; fi
}
trap close_window INT TERM HUP
"$app" &
app_pid=$!
status=0
while :; do
  wait "$app_pid" && status=0 || status=$?
  # A signal only interrupts the wait; go on waiting while the window is up.
  kill -0 "$app_pid" 2>/dev/null || break
done
exit "$status"
