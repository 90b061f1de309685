#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build (make fuzz-build).
#
#   scripts/fuzz.sh --runs N FUZZER SEEDS WORK
#       One target for N inputs, from the seed corpus SEEDS, with a fixed
#       seed: what make test does for each target (through ctest). WORK is
#       emptied first and takes the inputs found and any crash file, so the
#       tree's corpus is never written to.
#   scripts/fuzz.sh --seconds S [BUILD]
#       Every target of BUILD (default build-asan) for S seconds each, one
#       after the other: what make fuzz does. The inputs found are kept in
#       BUILD/fuzz-corpus/<target> and grow from run to run; crash files go
#       to BUILD/fuzz-artifacts/.
#
# A target that finds a failing input stops and this script fails, naming
# the file that holds the input; run the target on that file to see it again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  sed -n '2,/^set /p' "$0" | sed -e '/^set /d' -e 's/^# \{0,1\}//' >&2
  exit 2
}

case "${1:-}" in
  --runs)
    [ $# -eq 5 ] || usage
    runs="$2" fuzzer="$3" seeds="$4" work="$5"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    exec "$fuzzer" -runs="$runs" -seed=1 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
    ;;
  --seconds)
    [ $# -ge 2 ] && [ $# -le 3 ] || usage
    seconds="$2" build="${3:-$root/build-asan}"
    shopt -s nullglob
    targets=("$build"/fuzz/*_fuzz)
    if [ ${#targets[@]} -eq 0 ]; then
      echo "fuzz: no targets in $build/fuzz; build them first (make fuzz-build)." >&2
      exit 1
    fi
    mkdir -p "$build/fuzz-artifacts"
    for fuzzer in "${targets[@]}"; do
      name="$(basename "$fuzzer")"
      corpus="$build/fuzz-corpus/$name"
      mkdir -p "$corpus"
      echo "fuzz: $name for $seconds s"
      "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" "$root/tests/fuzz/corpus/$name"
    done
    ;;
  *) usage ;;
esac
