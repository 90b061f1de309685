#!/usr/bin/env bash
# Usage: scripts/tidy.sh [BUILD]   (BUILD: a configured build folder, default build)
#
# Runs the checks of .clang-tidy over every C++ source of the tree, using the
# build's compile_commands.json; fails when any check reports something.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure the build first (make build)." >&2
  exit 1
fi
# Only the project's own sources; the generated Qt files are left out.
exec run-clang-tidy -p "$build" -quiet -j "$(nproc)" "^$root/(app|cli|device|editor|link|tests|tools)/.*\.cpp$"
