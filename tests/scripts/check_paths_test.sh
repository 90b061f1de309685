#!/usr/bin/env bash
# Usage: tests/scripts/check_paths_test.sh CHECK_PATHS
#
# scripts/check-paths.sh (CHECK_PATHS) on a small tree of its own, with the
# rooms core/ and front/: every mention there exists, so the check passes;
# then a header is renamed, and the check must fail naming each mention of
# the old name (in a C++ comment, CMake, a script, the README and a manual
# page) with its file and line, and nothing else: not the header's name in a
# string of C++ code, a build path, a path outside the tree, or a pattern
# that still matches another file. A mention of a folder the rooms replaced
# is stale too.
set -euo pipefail

check="$(realpath "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-check-paths-XXXXXX")"
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/core" "$tree/front" "$tree/run" "$tree/shots" "$tree/man"
cp "$check" "$tree/scripts/check-paths.sh"
cd "$tree"
git init -q .

cat >scripts/rooms <<'EOF'
# The rooms of this tree.
core/     the codec
front/    the window
EOF
printf '%s\n' '#pragma once' 'int hex(int);' >core/hex.h
cat >core/hex.cpp <<'EOF'
// The codec's half of hex texts; core/hex.h says what it takes.
#include "core/hex.h"

/* Kept beside the window's use of it (front/view.cpp), as core/hex.h
   promises. */
const char* where = "core/hex.h";  // the string is code, not a mention
const char* shell = R"(echo "a quote // core/hex.h is no comment either)";
int hex(int x) { return x; }
EOF
cat >front/view.cpp <<'EOF'
#include "core/hex.h"
// Made from core/hex.* (whichever of its files is there) and build/core/gen.h.
int view() { return hex(1); }
EOF
cat >CMakeLists.txt <<'EOF'
# The codec (core/hex.h, core/hex.cpp) and its generated table in build/tables/.
add_library(core ${CMAKE_SOURCE_DIR}/core/hex.cpp)
add_executable(front ${CMAKE_CURRENT_SOURCE_DIR}/front/view.cpp)
EOF
cat >run/show.sh <<'EOF'
#!/bin/sh
# Prints the codec's header and what the installed one says.
root="$(dirname "$0")/.."
cat "$root/core/hex.h" /usr/include/core/hex.h ../elsewhere/core/hex.h
cat ./core/hex.cpp shots/shot-$1.png
EOF
cat >README.md <<'EOF'
# A tree

The codec is `core/hex.h`; the shots are `shots/shot-<language>.png`, and the
builds leave `build-win/front.exe` and `<build>/bin/front`. See core/hex.h.
EOF
printf '%s\n' '.TH FRONT 1' '.SH FILES' '\fBcore/hex.h\fR, in the source.' >man/front.1
touch shots/shot-en.png
# A CMake file naming a file beside it, from its own folder.
mkdir man/front
touch man/front/index.txt
echo 'install(FILES front/index.txt DESTINATION share/front)' >man/CMakeLists.txt
# A build folder inside the tree, not ignored: what is in it is never read.
mkdir build
echo 'Made from core/gone.h' >build/notes.txt

if ! out=$(./scripts/check-paths.sh 2>&1); then
  echo "check_paths_test: the check fails on a tree whose every mention exists:" >&2
  echo "$out" >&2
  exit 1
fi

mv core/hex.h core/hex_text.h
status=0
out=$(./scripts/check-paths.sh 2>&1) || status=$?
expected=(
  core/hex.cpp:1 core/hex.cpp:4 CMakeLists.txt:1 run/show.sh:4 README.md:3 README.md:4 man/front.1:3
)
fail=0
[ "$status" -eq 1 ] || { echo "check_paths_test: exit status $status after the rename, not 1" >&2; fail=1; }
for mention in "${expected[@]}"; do
  grep -qxF "$mention: core/hex.h does not exist" <<<"$out" ||
    { echo "check_paths_test: $mention is not named" >&2; fail=1; }
done
named=$(grep -c 'does not exist$' <<<"$out" || true)
[ "$named" -eq "${#expected[@]}" ] ||
  { echo "check_paths_test: $named mentions named, ${#expected[@]} expected" >&2; fail=1; }

# A folder the rooms replaced is stale whatever follows it.
mv core/hex_text.h core/hex.h
gone=tools
echo "// The codec once lived in $gone/hex.cpp." >>front/view.cpp
out=$(./scripts/check-paths.sh 2>&1) && status=0 || status=$?
grep -qxF "front/view.cpp:4: $gone/hex.cpp does not exist" <<<"$out" ||
  { echo "check_paths_test: the mention of $gone/ is not named (exit status $status)" >&2; fail=1; }

if [ "$fail" -ne 0 ]; then
  echo "check_paths_test: what the check said:" >&2
  echo "$out" >&2
  exit 1
fi
echo "check_paths_test: every stale mention named, nothing else"
