#!/bin/sh
# Usage: own_display.sh COMMAND [ARGS...]
#
# Runs COMMAND on a virtual X display of its own (1280x800, 24 bits) and
# stops the display after it. Xvfb picks a free display number itself and
# says which (-displayfd), so that tests started side by side never take the
# same one, as two xvfb-run -a can.
set -eu

said="$(mktemp "${TMPDIR:-/tmp}/kelvo-display-XXXXXX")"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$said" 2>/dev/null &
server=$!
stop() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$said"; }
trap stop EXIT

# The number comes, ending in a line end, once the server takes clients.
tries=0
until grep -q '^[0-9][0-9]*$' "$said" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "own_display: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$said")"
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
