#!/usr/bin/env bash
# Usage: tests/ui/contrast_test.sh KELVO_SCREENSHOT [OUT]
#
# Every text of the window stays readable in both themes: kelvo-screenshot
# draws the window (with a pulse limit in its warning red, the unit marks
# and the restore notice), the About box, a failed Read's result dialog, the
# question before Initialize, Save as Preset's name dialog and the Presets
# and View menus, in the light and the dark theme and in both languages,
# each with where its texts are; tests/ui/contrast_check.py measures each
# text against its background (WCAG AA, 4.5:1) and the lowest ratio of each
# theme is printed. The pictures are kept in OUT (default: a temporary
# folder, removed at the end).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
shot="$1"
out="${2:-}"
keep=true
if [ -z "$out" ]; then
  out="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-contrast-XXXXXX")"
  keep=false
fi
mkdir -p "$out"
cleanup() { $keep || rm -rf "$out"; }
trap cleanup EXIT
check=(/usr/bin/python3 "$here/contrast_check.py")

"${check[@]}" --self-test
status=0
for theme in light dark; do
  pairs=()
  for language in en zh; do
    for scene in "" --about --result --question --preset-name --presets-menu --view-menu; do
      name="$theme-$language${scene:+-${scene#--}}"
      QT_QPA_PLATFORM=offscreen "$shot" "$out/$name.png" "$language" --theme "$theme" --warning --restore-notice \
        --rects "$out/$name.json" $scene 2>"$out/$name.err" ||
        { echo "contrast: kelvo-screenshot made no $name.png:" >&2; cat "$out/$name.err" >&2; exit 1; }
      pairs+=("$out/$name.png" "$out/$name.json")
    done
  done
  "${check[@]}" "${pairs[@]}" >"$out/$theme.txt" || status=1
  cat "$out/$theme.txt"
  lowest="$(sed -n 's/.*: lowest \([0-9.]*\):1.*/\1/p' "$out/$theme.txt" | sort -g | head -n1)"
  echo "contrast: the lowest ratio of the $theme theme is $lowest:1"
done
exit "$status"
