#!/usr/bin/env bash
# Usage: scripts/check-package-build.sh [BUILD [SECOND]]
#   BUILD:  the build folder that makes the package (default build)
#   SECOND: a folder for the second build (default BUILD-repro)
#
# Checks how the Debian package is built:
#   - every program in it carries Debian's hardening: position-independent,
#     its relocations read-only and bound before it runs, the stack
#     protector, and checked string and memory calls;
#   - its AppStream metainfo names no placeholder web address;
#   - the same sources built again in SECOND, a folder of another name, with
#     BUILD's settings (its tests left out) but without the compiler cache
#     BUILD compiles through, give the same .deb byte for byte.
# The second build is kept, so that later runs rebuild only what changed.
# JOBS sets the parallel jobs of the second build.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
second="$(realpath -m "${2:-$build-repro}")"

fail() { echo "check-package-build: $*" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-package-build-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

version="$(sed -n 's/^project(kelvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
deb_name="kelvo_${version}_$(dpkg --print-architecture).deb"

make_package() {  # FOLDER
  cmake --build "$1" ${JOBS:+-j "$JOBS"} --target package > "$1/package.log" 2>&1 ||
    { cat "$1/package.log" >&2; fail "the package could not be made in $1"; }
  [ -f "$1/$deb_name" ] || fail "no $1/$deb_name"
}

# ---- the hardening of every program ------------------------------------------
make_package "$build"
deb="$build/$deb_name"
dpkg-deb -x "$deb" "$scratch/first"
programs=0
while IFS= read -r -d '' file; do
  file -b "$file" | grep -q '^ELF' || continue
  programs=$((programs + 1))
  name="${file#"$scratch/first"}"
  readelf -hW "$file" | grep -qE 'Type:[[:space:]]+DYN' || fail "$name is not position-independent (PIE)"
  readelf -lW "$file" | grep -q 'GNU_RELRO' || fail "$name has no read-only relocations (RELRO)"
  readelf -dW "$file" | grep -qE '\(BIND_NOW\)|\(FLAGS_1\).*NOW' || fail "$name does not bind its symbols at start (BIND_NOW)"
  symbols="$(readelf --dyn-syms -W "$file")"
  grep -qw '__stack_chk_fail' <<< "$symbols" || fail "$name has no stack protector"
  grep -qE '__[a-z0-9_]+_chk(@|$| )' <<< "$symbols" || fail "$name calls no checked (fortified) string or memory function"
done < <(find "$scratch/first" -type f -print0)
[ "$programs" -gt 0 ] || fail "no program in $deb_name"
echo "check-package-build: the $programs programs of $deb_name are PIE, RELRO, BIND_NOW, with stack protector and fortified calls"

# ---- no placeholder address in the metainfo ----------------------------------
metainfo="$(find "$scratch/first/usr/share/metainfo" -name '*.metainfo.xml' | head -n 1)"
[ -n "$metainfo" ] || fail "no metainfo in $deb_name"
placeholders="$(grep -oE 'https?://[^"<[:space:]]+' "$metainfo" |
  grep -E '^https?://([^/]*\.)?(example(\.[a-z]+)?|invalid|test|localhost)(:[0-9]+)?(/|$)' || true)"
[ -z "$placeholders" ] || fail "the metainfo names placeholder addresses: $placeholders"

# ---- a second build gives the same package ------------------------------------
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
settings=(-G "$(cached CMAKE_GENERATOR)"
  -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)"
  -DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)"
  -DCMAKE_CXX_FLAGS="$(cached CMAKE_CXX_FLAGS)"
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(cached CMAKE_CXX_FLAGS_RELWITHDEBINFO)"
  -DKELVO_WERROR="$(cached KELVO_WERROR)"
  -DKELVO_BUILD_TESTS=OFF
  # Without the compiler cache: nothing the first build or another folder
  # compiled is taken for the second, which would make the two alike
  # whatever the folders, and a package from the cache must be the one the
  # compiler alone makes.
  -DKELVO_CCACHE=OFF)
start=$SECONDS
cmake -S "$root" -B "$second" "${settings[@]}" > "$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; fail "the second build could not be configured in $second"; }
make_package "$second"
if ! cmp -s "$deb" "$second/$deb_name"; then
  dpkg-deb -x "$second/$deb_name" "$scratch/second"
  echo "check-package-build: the packages of $build and $second differ:" >&2
  diff -rq "$scratch/first" "$scratch/second" >&2 || true
  cmp -l "$deb" "$second/$deb_name" 2>/dev/null | head -n 5 >&2 || true
  fail "two builds of the same sources give different packages"
fi
echo "check-package-build: a second build in $(basename "$second") gives the same $deb_name, byte for byte ($((SECONDS - start)) s)"
