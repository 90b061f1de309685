#!/usr/bin/env bash
# Fails when a file includes from a layer it may not reach:
#   editor/  nothing of the other layers
#   link/    nothing of the other layers
#   device/  editor/ and link/
#   app/     editor/, link/, device/ (app/ui/ may also use Qt)
# and when anything outside app/ui/ includes Qt.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
check() {
  local folder="$1" forbidden="$2"
  local hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($forbidden)" "$folder" \
           --include='*.h' --include='*.cpp' ${3:+--exclude-dir="$3"} || true)
  if [ -n "$hits" ]; then
    echo "layers: $folder may not include these:" >&2
    echo "$hits" >&2
    status=1
  fi
}
qt='Q[A-Za-z]+|Qt[A-Za-z]*/'
check editor "app/|link/|device/|cli/|tools/|$qt"
check link "app/|editor/|device/|cli/|tools/|$qt"
check device "app/|cli/|tools/|$qt"
check app "cli/|tools/|$qt" ui
check app/ui "cli/|tools/"
check cli "app/ui/|$qt"
check tools "app/ui/|$qt"
[ "$status" -eq 0 ] && echo "layers: every include is allowed"
exit "$status"
