#!/usr/bin/env bash
# Usage: scripts/late-matrix.sh [--runs N] [--ops "read write init"]
#                               [--faults "late:90 ... jitter:300"] [--load N]
#                               [--sim-args "ARGS"] [--cli PATH] [BIN]
#
# Runs kelvo-cli against kelvo-adapter-sim with replies held back, and
# counts for each fault and transfer how many runs gave the servo's exact
# block, how many failed, and how many reported success with a wrong block.
# The last column must be 0 everywhere; the script fails otherwise.
#
#   read   kelvo-cli read -o OUT: OUT must be the block a clean read gives.
#   write  kelvo-cli write FILE: the servo's block must end as after a clean
#          write of FILE.
#   init   kelvo-cli init FILE: the same, for Initialize.
#
# --load N keeps N busy loops running meanwhile (default: one per core), so
# that the tool is scheduled late as on a busy bench computer; --load 0 runs
# on an idle machine. Every jitter run has a seed of its own, printed with a
# wrong run so that it can be repeated. BIN is the build's bin folder
# (default build/bin).
#
# --sim-args gives the simulator more options for every faulted run, for
# instance "--fault-one-in 16 --reply-delay 4" with the faults "double junk
# stale" for a confused line; --cli measures another kelvo-cli (a build
# from before a change) against the same simulator.
set -euo pipefail

runs=20
ops="read write init"
faults="late:90 late:95 late:100 late:101 late:103 late:105 late:110 late:120 late:150 late:200 late:250 late:300 jitter:300"
load="$(nproc)"
bin_arg="build/bin"
sim_args=""
cli_arg=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --ops) ops="$2"; shift 2 ;;
    --faults) faults="$2"; shift 2 ;;
    --load) load="$2"; shift 2 ;;
    --sim-args) sim_args="$2"; shift 2 ;;
    --cli) cli_arg="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed -e '/^set /d' -e 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "late-matrix: unknown option $1" >&2; exit 2 ;;
    *) bin_arg="$1"; shift ;;
  esac
done
bin="$(cd "$bin_arg" && pwd)"
cli="${cli_arg:-$bin/kelvo-cli}"
sim="$bin/kelvo-adapter-sim"
for program in "$cli" "$sim"; do
  [ -x "$program" ] || { echo "late-matrix: $program is missing; build first (make build)." >&2; exit 1; }
done

work="$(mktemp -d)"
sim_pid=""
load_pids=()
cleanup() {
  [ -n "$sim_pid" ] && kill -TERM "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The servo to start from, and the block that write and init send: a gyro
# servo and an ordinary one, so that a shifted or mixed block cannot pass.
"$cli" encode servo_kind=gyro boost=1235 dead_band=3.0 -o "$work/servo.svo" >/dev/null
"$cli" encode servo_kind=servo boost=1500 prot1en=1 prot1_time=4.2 -o "$work/target.svo" >/dev/null

# Starts the simulator on a copy of the servo with the given options; sets
# sim_pid and device.
start_sim() {
  cp "$work/servo.svo" "$work/run.svo"
  : >"$work/sim.out"
  "$sim" --block "$work/run.svo" --save "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 200); do
    device="$(head -n 1 "$work/sim.out" 2>/dev/null || true)"
    [ -n "$device" ] && return 0
    sleep 0.02
  done
  echo "late-matrix: the simulator did not start: $(cat "$work/sim.err")" >&2
  exit 1
}

# Waits until the simulator has ended and saved the servo's block.
stop_sim() {
  kill -TERM "$sim_pid"
  wait "$sim_pid" || { echo "late-matrix: the simulator failed: $(cat "$work/sim.err")" >&2; exit 1; }
  sim_pid=""
}

# One transfer; sets result to the file that shows its outcome (once the
# simulator has saved the servo's block), or to nothing when it failed.
run_op() {
  local op="$1" status=0
  result=""
  case "$op" in
    read) "$cli" read --device "$device" -o "$work/out.svo" >/dev/null 2>"$work/cli.err" || status=$? ;;
    write) "$cli" write --device "$device" "$work/target.svo" >/dev/null 2>"$work/cli.err" || status=$? ;;
    init) "$cli" init --device "$device" "$work/target.svo" >/dev/null 2>"$work/cli.err" || status=$? ;;
  esac
  stop_sim
  [ "$status" -eq 0 ] || return 0
  if [ "$op" = read ]; then result="$work/out.svo"; else result="$work/run.svo"; fi
}

# What a clean run of each transfer gives.
for op in $ops; do
  start_sim
  run_op "$op"
  [ -n "$result" ] || { echo "late-matrix: a clean $op failed: $(cat "$work/cli.err")" >&2; exit 1; }
  cp "$result" "$work/expected-$op.svo"
done

for _ in $(seq "$load"); do
  sh -c 'while :; do :; done' &
  load_pids+=($!)
done

echo "$runs runs per cell, $load busy loops; wrong = success reported with a wrong block"
printf '%-12s %-6s %4s %7s %6s\n' fault op ok failed wrong
wrong_total=0
seed=1
for fault in $faults; do
  for op in $ops; do
    ok=0 failed=0 wrong=0
    for _ in $(seq "$runs"); do
      seed=$((seed + 1))
      # shellcheck disable=SC2086 # the extra arguments are words
      start_sim --fault "$fault" --seed "$seed" $sim_args
      run_op "$op"
      if [ -z "$result" ]; then
        failed=$((failed + 1))
      elif cmp -s "$result" "$work/expected-$op.svo"; then
        ok=$((ok + 1))
      else
        wrong=$((wrong + 1))
        echo "  WRONG: $op with --fault $fault --seed $seed $sim_args" >&2
      fi
    done
    printf '%-12s %-6s %4d %7d %6d\n' "$fault" "$op" "$ok" "$failed" "$wrong"
    wrong_total=$((wrong_total + wrong))
  done
done
[ "$wrong_total" -eq 0 ]
