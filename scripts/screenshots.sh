#!/usr/bin/env bash
# Usage: scripts/screenshots.sh [BUILD]   (BUILD: the build folder, default build)
#
# Makes docs/kelvo-en.png and docs/kelvo-zh.png: the main window in English
# and in Chinese, connected to a stand-in adapter, drawn on a virtual X
# display (xvfb-run) so that the pictures do not depend on the desktop; and
# docs/shots/screen-1280x800-scale-*.png: the whole of a 1280 x 800 screen
# with the window on it at the desktop scales of 1.5 and 2 (and on the CAN
# board, with its node address, in Chinese); and in docs/shots/ the Help
# menu and the About box in both languages.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shot="$build/tools/kelvo-screenshot"
cmake --build "$build" --target kelvo-screenshot >/dev/null
mkdir -p "$root/docs"

take() {
  local out="$1"
  if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1024x768x24" "$shot" "$@"
  else
    echo "screenshots: xvfb-run not found; drawing offscreen instead." >&2
    QT_QPA_PLATFORM=offscreen "$shot" "$@"
  fi
  echo "wrote $out"
}

# The whole screen at the desktop scale $3, with the window on it, framed
# by openbox when it is there so that the title bar shows too.
take_screen() {
  local out="$1" language="$2" scale="$3"
  shift 3
  xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    tmp=$(mktemp -d)
    wm=""
    if command -v openbox >/dev/null 2>&1; then openbox >/dev/null 2>&1 & wm=$!; sleep 2; fi
    QT_SCALE_FACTOR="$1" "$2" "$tmp/window.png" "$3" --stay "${@:5}" > "$tmp/said" &
    window=$!
    for _ in $(seq 100); do grep -q saved "$tmp/said" && break; sleep 0.05; done
    sleep 2  # the frame is fitted once the window manager has put it on
    import -window root "$4"
    kill $window ${wm:+$wm}; wait 2>/dev/null; rm -rf "$tmp"' _ "$scale" "$shot" "$language" "$out" "$@"
  echo "wrote $out"
}

mkdir -p "$root/docs/shots"
for language in en zh; do
  take "$root/docs/kelvo-$language.png" "$language"
  take "$root/docs/shots/help-menu-$language.png" "$language" --help-menu
  take "$root/docs/shots/about-$language.png" "$language" --about
done
if command -v xvfb-run >/dev/null 2>&1; then
  take_screen "$root/docs/shots/screen-1280x800-scale-1.5.png" en 1.5
  take_screen "$root/docs/shots/screen-1280x800-scale-2.png" en 2
  take_screen "$root/docs/shots/screen-1280x800-scale-2-zh-can.png" zh 2 --can
fi
