#!/usr/bin/env bash
# Usage: scripts/windows-lane.sh [--jobs N] LINUX_BIN [BUILD_WIN]
#
# The Windows lane of make test, on this Linux machine:
#   1. the MinGW-w64 cross build of the core, kelvo-cli and the core's unit
#      tests (cmake/mingw-w64.cmake) in BUILD_WIN (default build-win);
#   2. the core's unit tests under Wine;
#   3. Win32Serial's contract tests under Wine, against kelvo-adapter-sim
#      (LINUX_BIN, the Linux build's bin folder) on a COM port;
#   4. kelvo-cli.exe read, write and init under Wine against the simulator
#      on the PWM, RS485 and CAN boards with the faults split, late, silent,
#      badsum, readback and refuse-init, each compared with the Linux
#      kelvo-cli in the same scenario: the exit status, standard output and
#      standard error (line ends and the port's name aside, which must
#      differ), the servo's block the simulator saves at the end and, for
#      read, the file written;
#   5. the ZIP package, and the window's sources compiled for Windows against
#      Qt's headers (there is no Qt for Windows here to link them with).
# The results are printed as a table and kept in BUILD_WIN/lane/results.md.
#
# Wine runs in a prefix of its own inside BUILD_WIN; a COM port is a link
# dosdevices/comN to the simulator's pseudo-terminal. Every simulator and
# the wineserver are stopped at the end, whatever happens.
set -euo pipefail

jobs=4
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed -e '/^set /d' -e 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "windows-lane: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: scripts/windows-lane.sh [--jobs N] LINUX_BIN [BUILD_WIN]" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
linux_bin="$(cd "$1" && pwd)"
build_win="${2:-$root/build-win}"
mkdir -p "$build_win"
build_win="$(cd "$build_win" && pwd)"
linux_cli="$linux_bin/kelvo-cli"
sim="$linux_bin/kelvo-adapter-sim"
for program in "$linux_cli" "$sim"; do
  [ -x "$program" ] || { echo "windows-lane: $program is missing; build the Linux side first." >&2; exit 1; }
done
started=$(date +%s)

echo "== Windows lane: MinGW-w64 cross build"
# A release build without debugging information: with it the cross build
# takes twice as long, and the lane has no debugger to give it to.
cmake -S "$root" -B "$build_win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKELVO_WERROR=ON >/dev/null
cmake --build "$build_win" -j "$(nproc)" --target kelvo-cli base_tests editor_tests link_tests device_tests files_tests session_tests texts_tests \
      win32_serial_tests
win_cli="$build_win/bin/kelvo-cli.exe"

echo "== Windows lane: the ZIP package"
cmake --build "$build_win" --target package >/dev/null
zip="$build_win/kelvo-$(sed -n 's/^project(kelvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")-windows-x86_64.zip"
cmake -E tar tf "$zip" | grep -q '/kelvo-cli.exe$' || { echo "windows-lane: $zip holds no kelvo-cli.exe" >&2; exit 1; }
echo "$zip"

# There is no Qt for Windows here, so the window is not built; its sources
# are still compiled for Windows against Qt's headers, which catches any
# POSIX-only call creeping into them.
echo "== Windows lane: the window's sources compile for Windows"
qt_headers="$(pkg-config --variable=includedir Qt6Core)"
find "$root/ui" -name '*.cpp' ! -name '*posix*' -print0 |
  xargs -0 -n 1 -P "$(nproc)" x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Wall -Wextra -Werror \
    -I"$root" -isystem "$qt_headers" -isystem "$qt_headers/QtCore" -isystem "$qt_headers/QtGui" \
    -isystem "$qt_headers/QtWidgets" -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
    -D_POSIX_THREAD_SAFE_FUNCTIONS -DKELVO_VERSION='"0"'

export WINEPREFIX="$build_win/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
lane="$build_win/lane"
rm -rf "$lane"
mkdir -p "$lane" "$WINEPREFIX"

cleanup() {
  # Simulators first: each scenario records its own in a pid file.
  local f
  for f in "$lane"/*/*.pid; do
    [ -f "$f" ] || continue
    kill -TERM "$(cat "$f")" 2>/dev/null || true
  done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
trap cleanup EXIT

# A persistent server, so that each program does not start its own; without
# -p the server also floods its output at exit.
# Its output goes to a file: what it starts must not hold the lane's output.
wineserver -p >"$lane/wineserver.log" 2>&1
wineboot -i >"$lane/wineboot.log" 2>&1

echo "== Windows lane: the core's unit tests under Wine"
ctest --test-dir "$build_win" -L unit -j "$jobs" --timeout 300 --output-on-failure

# Starts the simulator with the given options in the current folder, on the
# block file sim.svo (the reference block when it does not exist, saved at
# exit); sets sim_pid and sim_pty. The pid goes to sim-<name>.pid so the
# lane's clean-up finds it.
start_sim() {
  local name="$1"; shift
  "$sim" --block sim.svo --save "$@" >"sim-$name.out" 2>"sim-$name.err" &
  sim_pid=$!
  echo "$sim_pid" >"sim-$name.pid"
  sim_pty=""
  for _ in $(seq 100); do
    sim_pty="$(head -n 1 "sim-$name.out" 2>/dev/null || true)"
    [ -n "$sim_pty" ] && break
    sleep 0.05
  done
  [ -n "$sim_pty" ] || { echo "windows-lane: the simulator did not start:" >&2; cat "sim-$name.err" >&2; return 1; }
}

stop_sim() {
  local name="$1"
  kill -TERM "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -f "sim-$name.pid"
}

echo "== Windows lane: Win32Serial's contract under Wine"
mkdir -p "$lane/contract"
(
  cd "$lane/contract"
  start_sim contract
  ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com4"
  status=0
  KELVO_TEST_COM=COM4 timeout 120 wine "$build_win/tests/win32_serial_tests.exe" --gtest_brief=1 || status=$?
  stop_sim contract
  rm -f "$WINEPREFIX/dosdevices/com4"
  exit "$status"
)

echo "== Windows lane: kelvo-cli.exe against the Linux kelvo-cli"
# What write and init send: other values than the simulator's reference
# block, under a name outside ASCII, so that argv and the wide-character
# opens are part of every scenario.
file_name="伺服.svo"
"$linux_cli" encode servo_kind=gyro boost=1235 neutral=1520 dead_band=3.0 -o "$lane/$file_name" >/dev/null

# One line per scenario: NAME COMMAND BOARD FAULT...
scenarios="$lane/scenarios.txt"
: >"$scenarios"
for board in pwm rs485 can; do
  for command in read write init; do
    # The CAN board carries no initialisation message.
    [ "$board" = can ] && [ "$command" = init ] && continue
    faults="none split late:60 silent badsum"
    [ "$command" = write ] && faults="$faults readback:7"
    [ "$command" = init ] && faults="$faults refuse-init"
    for fault in $faults; do
      echo "$command-$board-${fault/:/-} $command $board $fault" >>"$scenarios"
    done
  done
done

# Turns a run's output into what must agree between the systems: LF line
# ends, and the port's name in place of the pseudo-terminal or COM port.
normalise() {
  sed -e 's/\r$//' -e "s#$2#<port>#g" -e 's#\\\\\.\\COM[0-9]*#<port>#g' -e 's#COM[0-9][0-9]*#<port>#g' "$1"
}

# Runs one scenario on both systems in $lane/NAME/{linux,windows} and writes
# its table row to $lane/NAME/row.
run_scenario() {
  local name="$1" command="$2" board="$3" fault="$4" com="$5"
  local dir="$lane/$name"
  mkdir -p "$dir/linux" "$dir/windows"
  local fault_args=()
  [ "$fault" != none ] && fault_args=(--fault "$fault")
  local board_args=(--board "$board")
  [ "$board" = can ] && board_args+=(--node 1A)
  local side
  for side in linux windows; do
    (
      cd "$dir/$side"
      local args
      case "$command" in
        read) args=(read "${board_args[@]}" -o "$file_name") ;;
        *) cp "$lane/$file_name" .; args=("$command" "${board_args[@]}" "$file_name") ;;
      esac
      start_sim "$side" "${fault_args[@]}"
      local status=0
      if [ "$side" = linux ]; then
        timeout 60 "$linux_cli" "${args[@]}" --device "$sim_pty" >out.raw 2>err.raw || status=$?
      else
        ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com$com"
        timeout 60 wine "$win_cli" "${args[@]}" --port "COM$com" >out.raw 2>err.raw || status=$?
        rm -f "$WINEPREFIX/dosdevices/com$com"
      fi
      stop_sim "$side"
      echo "$status" >status
      normalise out.raw "$sim_pty" >out.txt
      normalise err.raw "$sim_pty" >err.txt
      od -An -tx1 -v sim.svo | tr -d ' \n' >block.hex
      if [ "$command" = read ]; then
        if [ -f "$file_name" ]; then od -An -tx1 -v "$file_name" | tr -d ' \n' >file.hex; else echo none >file.hex; fi
      fi
    )
  done
  local l="$dir/linux" w="$dir/windows" verdict=same
  local sl sw; sl="$(cat "$l/status")"; sw="$(cat "$w/status")"
  same() { if cmp -s "$l/$1" "$w/$1"; then echo same; else echo DIFFERENT; fi; }
  local c_status c_out c_err c_block c_file="-"
  if [ "$sl" = "$sw" ]; then c_status="$sl = $sw"; else c_status="$sl ≠ $sw"; verdict=DIFFERENT; fi
  c_out="$(same out.txt)"
  c_err="$(same err.txt)"
  c_block="$(same block.hex)"
  [ "$command" = read ] && c_file="$(same file.hex)"
  case "$c_out $c_err $c_block $c_file" in *DIFFERENT*) verdict=DIFFERENT ;; esac
  local what; what="$(head -c 70 "$l/err.txt" | head -n 1)"
  [ -n "$what" ] || what="$(head -n 1 "$l/out.txt")"
  [ -n "$what" ] || what="(nothing printed)"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$command" "$board" "$fault" "$c_status" \
    "$c_out" "$c_err" "$c_block" "$c_file" "$verdict" "$what" >"$dir/row"
}

# The scenarios run a few at a time, each pair on a COM port of its own.
running=0
index=0
while read -r name command board fault; do
  run_scenario "$name" "$command" "$board" "$fault" "$((10 + index))" &
  index=$((index + 1))
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done <"$scenarios"
wait

results="$lane/results.md"
{
  echo "| command | board | fault | exit Linux = Windows | stdout | stderr | final block | read's file | result | what Linux said |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  while read -r name _; do
    if [ -f "$lane/$name/row" ]; then cat "$lane/$name/row"; else echo "| $name | | | | | | | | NOT RUN | |"; fi
  done <"$scenarios"
} >"$results"
echo
cat "$results"
total=$(grep -c . "$scenarios")
agreed=$(grep -c '| same | [^|]* |$' "$results" || true)
echo
echo "windows-lane: $agreed of $total scenarios agree ($(($(date +%s) - started)) s); details in $lane"
if [ "$agreed" -ne "$total" ]; then
  echo "windows-lane: the systems disagree; compare the folders linux/ and windows/ of the rows above" >&2
  exit 1
fi
