#!/usr/bin/env bash
# Applies clang-format to every C++ file of the tree, or with --check fails,
# naming the files, when any of them strays from .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every C++ file of the rooms of scripts/rooms (scripts/check-layers.sh fails
# on one outside them).
mapfile -t rooms < <(sed -n 's|^\([a-z_]*\)/ .*|\1|p' scripts/rooms)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${rooms[@]/%//*.cpp}" "${rooms[@]/%//*.h}")
else
  mapfile -t files < <(find "${rooms[@]}" -name '*.cpp' -o -name '*.h')
fi
# Files deleted in the work tree but still in the index are skipped.
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done

if [ "${1:-}" = "--check" ]; then
  report=$(mktemp)
  trap 'rm -f "$report"' EXIT
  if ! clang-format --dry-run --Werror "${existing[@]}" 2>"$report"; then
    grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
    echo "Run 'make format' to fix." >&2
    exit 1
  fi
  echo "format: ${#existing[@]} files checked"
else
  clang-format -i "${existing[@]}"
fi
