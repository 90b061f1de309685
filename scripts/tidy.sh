#!/usr/bin/env bash
# Usage: scripts/tidy.sh [BUILD]   (BUILD: a configured build folder, default build)
#
# Runs the checks of .clang-tidy over every C++ source of every room of
# scripts/rooms, with the rooms' headers as the header filter; fails when any
# check reports something, or when a room's source is in no build that could
# show it to the checks.
#
# BUILD's compile_commands.json gives most sources. Those it does not compile
# are taken from two more configurations, made in a scratch folder for their
# compile commands only (nothing is built): the fuzz build (the fuzz targets)
# and the MinGW-w64 cross build (the Windows files), the latter with Qt's
# toolchain when a Qt for MinGW is ready (KELVO_QT_MINGW, or the cache folder
# of scripts/build-qt-mingw.sh), so that the window's Windows files are
# checked too. Without one, those files are named as not checked.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure the build first (make build)." >&2
  exit 1
fi
rooms=$(sed -n 's|^\([a-z_]*\)/ .*|\1|p' "$root/scripts/rooms" | paste -sd '|')
[ -n "$rooms" ] || { echo "tidy: scripts/rooms names no room" >&2; exit 1; }
header_filter="^$root/($rooms)/[A-Za-z0-9_/]*\\.h\$"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The sources of the rooms, as the compile commands name them.
mapfile -t wanted < <(cd "$root" && git ls-files --cached --others --exclude-standard -- '*.cpp' 2>/dev/null ||
                        find . -name '*.cpp' -printf '%P\n')
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | grep -E "^($rooms)/" | while read -r f; do
                        [ -f "$root/$f" ] && echo "$root/$f"; done | sort -u)
printf '%s\n' "${wanted[@]}" >"$scratch/left"

# Checks the sources still left that the compile commands of folder $1 name;
# further arguments go to clang-tidy.
status=0
check_from() {
  local from="$1" name="$2"
  shift 2
  mkdir -p "$scratch/$name"
  # GCC's precompiled headers, which clang cannot read, are left out, so each
  # file is checked with the includes it names itself; so are GCC's own
  # options.
  sed -E -e 's# -Winvalid-pch -include [^ ]*/cmake_pch\.hxx##g' -e 's# -fno-ipa-ra##g' \
    "$from/compile_commands.json" >"$scratch/$name/compile_commands.json"
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$scratch/$name/compile_commands.json" | sort -u >"$scratch/$name/files"
  comm -12 "$scratch/left" "$scratch/$name/files" >"$scratch/$name/mine"
  comm -23 "$scratch/left" "$scratch/$name/files" >"$scratch/left.next"
  mv "$scratch/left.next" "$scratch/left"
  [ -s "$scratch/$name/mine" ] || return 0
  local pattern
  pattern="^($(sed 's/[.+]/\\&/g' "$scratch/$name/mine" | paste -sd '|'))\$"
  echo "tidy: $(wc -l <"$scratch/$name/mine") files of the $name build"
  run-clang-tidy -p "$scratch/$name" -quiet -j "$(nproc)" -header-filter "$header_filter" "$@" "$pattern" ||
    status=1
}

check_from "$build" normal

# The fuzz targets.
if [ -s "$scratch/left" ]; then
  cmake -S "$root" -B "$scratch/fuzz-build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKELVO_FUZZ=ON \
        -DKELVO_CCACHE=OFF >/dev/null
  check_from "$scratch/fuzz-build" fuzz
fi

# The Windows files, parsed for the MinGW-w64 target with the cross
# compiler's own C++ library headers (clang does not find GCC's posix-threads
# variant by itself).
if [ -s "$scratch/left" ]; then
  qt_mingw="${KELVO_QT_MINGW:-}"
  if [ -z "$qt_mingw" ]; then
    for ready in "${XDG_CACHE_HOME:-$HOME/.cache}"/kelvo/qt6-mingw-*/; do
      [ -f "$ready/lib/cmake/Qt6/qt.toolchain.cmake" ] && qt_mingw="${ready%/}"
    done
  fi
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake")
  if [ -n "$qt_mingw" ]; then
    toolchain=(-DCMAKE_TOOLCHAIN_FILE="$qt_mingw/lib/cmake/Qt6/qt.toolchain.cmake"
               -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake")
  fi
  cmake -S "$root" -B "$scratch/windows-build" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DKELVO_CCACHE=OFF >/dev/null
  cxx="$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p;T;q' "$scratch/windows-build/compile_commands.json")"
  windows_args=(-extra-arg-before=--target=x86_64-w64-mingw32)
  while read -r dir; do
    windows_args+=("-extra-arg-before=-isystem$(realpath "$dir")")
  done < <("$cxx" -E -x c++ - -v </dev/null 2>&1 | sed -n '/^#include <...>/,/^End of search list/p' | grep '/c++')
  check_from "$scratch/windows-build" windows "${windows_args[@]}"
  if [ -z "$qt_mingw" ] && [ -s "$scratch/left" ]; then
    echo "tidy: not checked, since no Qt for MinGW is ready (scripts/build-qt-mingw.sh makes one):" >&2
    sed "s|^$root/|  |" "$scratch/left" >&2
    : >"$scratch/left"
  fi
fi

if [ -s "$scratch/left" ]; then
  echo "tidy: no build compiles these, so no check saw them:" >&2
  sed "s|^$root/|  |" "$scratch/left" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "tidy: every room's sources pass the checks of .clang-tidy"
exit "$status"
