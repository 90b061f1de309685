#!/usr/bin/env bash
# Usage: scripts/check-paths.sh
#
# Fails when a comment, a script, a CMake file or the documentation names a
# path of the repository that does not exist, naming each such mention with
# its file and line; run by make test (make format-check).
#
# What is read: every file git lists (tracked or new, not ignored), but for
# binary files, the fuzz targets' seed inputs and build folders; of a C++
# file only its comments, since its code is the compiler's to check.
#
# What counts as a repository path: a word of letters, digits and _ . - *,
# with at least one /, whose first folder is a room of scripts/rooms, another
# folder at the top of the tree (scripts/, packaging/, docs/, cmake/, .ci/),
# or one of the two folders the rooms replaced, app and tools (a mention of
# them is stale by now). A leading ./ is read from the top of the tree; $root/,
# ${CMAKE_SOURCE_DIR}/ and ${CMAKE_CURRENT_SOURCE_DIR}/ are read as the
# folders they stand for.
#
# It exists when it names a file or a folder from the top of the tree or from
# the folder of the file that names it (a CMake file naming the folders
# beside it). In it, *, a <placeholder> and a shell variable ($language)
# stand for any name, so link/posix_serial.*, tests/fuzz/corpus/<target>/
# and docs/kelvo-$language.png name whatever they match. A full stop that
# ends a sentence is not part of the path.
#
# Never checked: the build's paths (build/..., build-win/..., <build>/...),
# which a build makes; paths outside the tree (/usr/..., ~/..., ../...); and
# a path inside another one ($build/tools/...), whose start is not the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

mapfile -t rooms < <(sed -n 's|^\([a-z_]*\)/ .*|\1|p' scripts/rooms)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard)
else
  mapfile -t files < <(find . -path './build*' -prune -o -path ./.git -prune -o -type f -printf '%P\n')
fi
declare -A top=([app]=1 [tools]=1)
for room in "${rooms[@]}"; do top[$room]=1; done
for f in "${files[@]}"; do
  case "$f" in */*) top[${f%%/*}]=1 ;; esac
done

# The comments of a C++ file, each on its own line, every other line empty:
# what // and /* */ hold outside string and character literals (raw ones
# too).
cpp_comments() {
  awk '
    BEGIN { in_block = 0; raw_end = "" }
    {
      line = $0; out = ""
      while (line != "") {
        if (raw_end != "") {
          e = index(line, raw_end)
          if (e == 0) { line = ""; continue }
          line = substr(line, e + length(raw_end)); raw_end = ""; continue
        }
        if (in_block) {
          e = index(line, "*/")
          if (e == 0) { out = out " " line; line = ""; continue }
          out = out " " substr(line, 1, e - 1); line = substr(line, e + 2); in_block = 0; continue
        }
        if (match(line, /\/\/|\/\*|R"[^ ()\\]*\(|"|'\''/) == 0) { line = ""; continue }
        token = substr(line, RSTART, RLENGTH); rest = substr(line, RSTART + RLENGTH)
        if (token == "//") { out = out " " rest; line = ""; continue }
        if (token == "/*") { in_block = 1; line = rest; continue }
        if (substr(token, 1, 1) == "R") { raw_end = ")" substr(token, 3, RLENGTH - 3) "\""; line = rest; continue }
        # A string or character literal: up to its closing quote, escapes
        # skipped; a quote with no partner (a digit separator) ends nothing.
        q = token; i = 1; closed = 0
        while (i <= length(rest)) {
          c = substr(rest, i, 1)
          if (c == "\\") { i += 2; continue }
          if (c == q) { closed = 1; break }
          i++
        }
        line = closed ? substr(rest, i + 1) : rest
      }
      print out
    }' "$1"
}

# The text of a file as the paths are looked for in it, one line for each of
# its lines.
readable() {
  case "$1" in
    *.cpp | *.h) cpp_comments "$1" ;;
    # A manual page's fonts and hyphens (\fB, \-).
    *.[1-9]) sed -E 's/\\f[A-Z]/ /g; s/\\-/-/g' "$1" ;;
    *) cat "$1" ;;
  esac | sed -E 's#\$\{?root\}?/# #g; s#\$\{CMAKE_(CURRENT_)?SOURCE_DIR\}/# #g'
}

# Whether path $2, named in file $1, exists.
declare -A seen=()
exists() {
  local path="$2" dir base
  dir=$(dirname "$1")
  for base in . "$dir"; do
    # A placeholder (<target>) or a variable stands for any name, as * does.
    local pattern="$base/$(echo "$path" | sed -E 's/<[^>]*>|\$\{?[A-Za-z0-9_]+\}?|\$\([A-Za-z0-9_]+\)/*/g')"
    if [[ "$pattern" == *'*'* ]]; then
      compgen -G "$pattern" >/dev/null && return 0
    elif [ -e "$pattern" ]; then
      return 0
    fi
  done
  return 1
}

# A path: a first character that is no part of a word before it, then names
# and variables, with at least one /.
part='(?:[A-Za-z0-9_.*<>-]|\$\{?[A-Za-z0-9_]+\}?|\$\([A-Za-z0-9_]+\))'
word="(?<![A-Za-z0-9_.*<>/~\$@:{}\\\\-])(?:\\./)?[A-Za-z0-9_.*<>-]$part*(?:/$part*)+"
stale=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case "$f" in tests/fuzz/corpus/* | build/* | build-*/*) continue ;; esac
  grep -Iq . "$f" 2>/dev/null || continue  # binary, or empty
  while IFS=: read -r line path; do
    path="${path#./}"
    while [[ "$path" == *. ]]; do path="${path%.}"; done
    first="${path%%/*}"
    [ -n "$first" ] && [ -n "${top[$first]:-}" ] || continue
    case "$first" in build | build-*) continue ;; esac
    key="$(dirname "$f")|$path"
    if [ -z "${seen[$key]:-}" ]; then
      if exists "$f" "$path"; then seen[$key]=yes; else seen[$key]=no; fi
    fi
    if [ "${seen[$key]}" = no ]; then
      echo "$f:$line: $path does not exist" >&2
      stale=$((stale + 1))
    fi
  done < <(readable "$f" | grep -noP "$word" || true)
done

if [ "$stale" -gt 0 ]; then
  echo "paths: $stale mentions of paths that do not exist; name the file as it is now, or drop the mention." >&2
  exit 1
fi
echo "paths: every path named in the comments, scripts, CMake files and documents exists"
