#!/usr/bin/env bash
# Usage: scripts/screenshots.sh [BUILD]   (BUILD: the build folder, default build)
#
# Makes docs/kelvo-en.png and docs/kelvo-zh.png: the main window in English
# and in Chinese, connected to a stand-in adapter, drawn on a virtual X
# display (xvfb-run) so that the pictures do not depend on the desktop; and
# in docs/shots/ the Help menu and the About box in both languages.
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

mkdir -p "$root/docs/shots"
for language in en zh; do
  take "$root/docs/kelvo-$language.png" "$language"
  take "$root/docs/shots/help-menu-$language.png" "$language" --help-menu
  take "$root/docs/shots/about-$language.png" "$language" --about
done
