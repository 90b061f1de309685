#!/usr/bin/env bash
# Fails when a file includes from a room it may not reach. Each room may
# include only the rooms below it:
#
#   base/     nothing of the others
#   editor/   base/
#   link/     base/
#   device/   base/, editor/, link/
#   files/    base/, editor/
#   session/  base/, editor/, link/, device/, files/
#   texts/    base/, editor/, link/, device/, files/, session/
#   ui/       the whole core, and Qt
#   cli/      the whole core
#   sim/      base/, editor/, link/, device/, files/
#
# Nothing outside ui/ includes Qt, and no product code includes tests/
# (but for the screenshot maker in ui/, which draws the window against the
# tests' stand-in adapter).
set -euo pipefail
cd "$(dirname "$0")/.."

rooms="base editor link device files session texts ui cli sim"
allowed() {
  case "$1" in
    base) echo "" ;;
    editor | link) echo "base" ;;
    device) echo "base editor link" ;;
    files) echo "base editor" ;;
    session) echo "base editor link device files" ;;
    texts) echo "base editor link device files session" ;;
    ui) echo "base editor link device files session texts" ;;
    cli) echo "base editor link device files session texts" ;;
    sim) echo "base editor link device files" ;;
  esac
}

# The words still made in files/ and session/, until they move to texts/.
moving='^(files/(file_problem|servo_file)\.cpp|session/(backups|session|compare)\.cpp|session/(settings_file|session)\.h):[0-9]+:#include "texts/'

status=0
for room in $rooms; do
  forbidden=()
  for other in $rooms; do
    [ "$other" = "$room" ] && continue
    case " $(allowed "$room") " in *" $other "*) continue ;; esac
    forbidden+=("$other/")
  done
  [ "$room" = ui ] || forbidden+=('Q[A-Za-z]+' 'Qt[A-Za-z]*/')
  [ "$room" = ui ] || forbidden+=('tests/')
  pattern=$(IFS='|'; echo "${forbidden[*]}")
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$room" \
           --include='*.h' --include='*.cpp' | grep -vE "$moving" || true)
  if [ -n "$hits" ]; then
    echo "layers: $room/ may include only $(allowed "$room" | sed 's/\([a-z]*\)/\1\//g; s/^$/nothing of the others/')" >&2
    echo "$hits" >&2
    status=1
  fi
done
# Only the screenshot maker may reach the tests' stand-ins.
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"tests/' ui --include='*.h' --include='*.cpp' |
         grep -v '^ui/screenshot_main.cpp:' || true)
if [ -n "$hits" ]; then
  echo "layers: ui/ may not include the tests' stand-ins:" >&2
  echo "$hits" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "layers: every include is allowed"
exit "$status"
