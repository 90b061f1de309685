#!/usr/bin/env bash
# Usage: scripts/windows-lane.sh [--jobs N] [--build] LINUX_BIN [BUILD_WIN]
#
# The Windows lane of make test, on this Linux machine:
#   1. the MinGW-w64 cross build (cmake/mingw-w64.cmake) in BUILD_WIN
#      (default build-win) of kelvo.exe, kelvo-cli.exe and the tests, against
#      the static Qt for MinGW of scripts/build-qt-mingw.sh (KELVO_QT_MINGW,
#      or its cache folder, built from Debian's source when missing);
#   2. the ZIP package: kelvo.exe, kelvo-cli.exe, the shipped presets in
#      presets\, the Windows README, the licences, nothing else, and no DLL
#      that Windows does not have;
#   3. the core's unit tests and the window's tests (gui_tests) under Wine;
#   4. Win32Serial's contract tests under Wine, against kelvo-adapter-sim
#      (LINUX_BIN, the Linux build's bin folder) on a COM port, and on Wine's
#      own COM1 (a serial line with no hardware behind it, whose driver never
#      ends a wait) when it has one: nothing may hang there;
#   5. kelvo-cli.exe read, write and init under Wine against the simulator
#      on the PWM, RS485 and CAN boards with the faults split, late, silent,
#      badsum, readback and refuse-init, each compared with the Linux
#      kelvo-cli in the same scenario: the exit status, standard output and
#      standard error (line ends and the port's name aside, which must
#      differ), the servo's block the simulator saves at the end and, for
#      read, the file written;
#   6. kelvo.exe under Wine on a virtual X display of its own, once in
#      English and once in Chinese, driven by real X events (xdotool): it
#      connects to the simulator, Read, Save (the file checked with the Linux
#      kelvo-cli show), Open and Write (the simulator's block checked, and
#      the backup Write keeps under %LOCALAPPDATA%\kelvo\backups), with a
#      screenshot of the Read's result in BUILD_WIN/lane/kelvo-win-<lang>.png;
#   7. kelvo.exe as a Chinese user first starts it (scripts/windows-chinese-run.sh):
#      a Chinese Windows (a zh_CN.UTF-8 locale made with localedef), a fresh
#      profile C:\users\张三, the program in a folder that takes no files,
#      a servo file under a Chinese folder name from the command line and one
#      from Open, both written; the servo, the backups, the log's times and
#      the settings in %APPDATA%\kelvo checked;
#   8. the ZIP's licences and README, and the installer built, installed and
#      uninstalled silently, with its Start-menu entry and the .svo type
#      checked (scripts/windows-installer.sh).
# The results are printed as a table and kept in BUILD_WIN/lane/results.md.
# --build does steps 1 and 2 only, without LINUX_BIN: make test runs them
# while nothing else needs the processor, and later the whole lane, whose
# build then has nothing left to do, beside other builds.
#
# Wine runs in a prefix of its own inside BUILD_WIN; a COM port is a link
# dosdevices/comN to the simulator's pseudo-terminal. Every simulator, the
# window, the X display and the wineserver are stopped at the end, whatever
# happens.
set -euo pipefail

jobs=4
build_only=false
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    --build) build_only=true; shift ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed -e '/^set /d' -e 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "windows-lane: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: scripts/windows-lane.sh [--jobs N] [--build] LINUX_BIN [BUILD_WIN]" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
linux_bin="$(realpath -m "$1")"
build_win="${2:-$root/build-win}"
mkdir -p "$build_win"
build_win="$(cd "$build_win" && pwd)"
linux_cli="$linux_bin/kelvo-cli"
sim="$linux_bin/kelvo-adapter-sim"
$build_only || for program in "$linux_cli" "$sim"; do
  [ -x "$program" ] || { echo "windows-lane: $program is missing; build the Linux side first." >&2; exit 1; }
done
started=$(date +%s)

echo "== Windows lane: Qt for MinGW"
qt_mingw="$("$root/scripts/build-qt-mingw.sh")"
echo "$qt_mingw"

echo "== Windows lane: MinGW-w64 cross build"
# A build folder made with another toolchain file starts afresh: CMake keeps
# the first one it was given.
qt_toolchain="$qt_mingw/lib/cmake/Qt6/qt.toolchain.cmake"
if [ -f "$build_win/CMakeCache.txt" ] &&
  ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt_toolchain" "$build_win/CMakeCache.txt"; then
  rm -rf "$build_win/CMakeCache.txt" "$build_win/CMakeFiles"
fi
# A release build without debugging information: with it the cross build
# takes twice as long, and the lane has no debugger to give it to.
cmake -S "$root" -B "$build_win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" \
      -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKELVO_UNITY_TESTS=ON \
      -DKELVO_WERROR=ON >/dev/null
cmake --build "$build_win" -j "$(nproc)" --target kelvo kelvo-cli gui_tests base_tests editor_tests link_tests \
      device_tests files_tests session_tests texts_tests win32_serial_tests
win_cli="$build_win/bin/kelvo-cli.exe"
win_window="$build_win/bin/kelvo.exe"

echo "== Windows lane: the ZIP package"
cmake --build "$build_win" --target package >/dev/null
zip="$build_win/kelvo-$(sed -n 's/^project(kelvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")-windows-x86_64.zip"
# The listing goes to a file first: a reader that stops at its first match
# would end the lister early, which pipefail counts as a failure.
listing="$build_win/zip-listing.txt"
cmake -E tar tf "$zip" | sed -e 's#^[^/]*/##' -e '/^$/d' | sort >"$listing"
expected="$(
  printf '%s\n' LICENSE.txt README.txt kelvo-cli.exe kelvo.exe licences/ licences/GPL-3.txt \
    licences/LGPL-3.txt licences/RELINKING.txt licences/THIRD-PARTY-NOTICES.txt presets/
  for preset in "$root"/packaging/presets/*.svo; do echo "presets/$(basename "$preset")"; done
)"
expected="$(echo "$expected" | sort)"
if [ "$(cat "$listing")" != "$expected" ]; then
  echo "windows-lane: $zip holds" $(cat "$listing") "instead of" $expected >&2
  exit 1
fi
# Nothing to install: every DLL the programs load is one of Windows' own.
for exe in "$win_window" "$win_cli"; do
  foreign="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    grep -viE '^(advapi32|authz|comdlg32|d3d11|d3d9|dwmapi|dxgi|gdi32|imm32|kernel32|msvcrt|netapi32|ole32|oleaut32|shcore|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|wtsapi32|api-ms-win-[a-z0-9-]*)\.dll$' || true)"
  if [ -n "$foreign" ]; then
    echo "windows-lane: $(basename "$exe") needs DLLs Windows does not have:" $foreign >&2
    exit 1
  fi
done
echo "$zip: kelvo.exe, kelvo-cli.exe, presets\\, README.txt, LICENSE.txt, licences/"
if $build_only; then
  echo "windows-lane: built in $(($(date +%s) - started)) s"
  exit 0
fi

export WINEPREFIX="$build_win/wine-prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts, and no menu entries or file types
# made on this machine's own desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
lane="$build_win/lane"
rm -rf "$lane"
mkdir -p "$lane" "$WINEPREFIX"

cleanup() {
  # Simulators and the window first: each records its own in a pid file;
  # then the X display.
  local f
  for f in "$lane"/*/*.pid "$lane"/*.pid; do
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
# One left running by an earlier run is stopped first.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p >"$lane/wineserver.log" 2>&1
wineboot -i >"$lane/wineboot.log" 2>&1

echo "== Windows lane: the core's unit tests and the window's tests under Wine"
ctest --test-dir "$build_win" -L 'unit|gui' -j "$jobs" --timeout 300 --output-on-failure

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
# Wine's own COM1 is /dev/ttyS0: a serial line with nothing behind it, whose
# driver never ends a wait, even cancelled. It stays, for the device to prove
# that nothing hangs on it.
stuck=""
com1="$(readlink "$WINEPREFIX/dosdevices/com1" || true)"
[ -n "$com1" ] && [ -e "$com1" ] && stuck=COM1
mkdir -p "$lane/contract"
(
  cd "$lane/contract"
  start_sim contract
  ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com4"
  status=0
  KELVO_TEST_COM=COM4 KELVO_TEST_STUCK_COM="$stuck" timeout 120 wine "$build_win/tests/win32_serial_tests.exe" \
    --gtest_brief=1 || status=$?
  stop_sim contract
  rm -f "$WINEPREFIX/dosdevices/com4"
  exit "$status"
)
if [ -n "$stuck" ]; then
  # A Read there fails for want of an answer, and ends.
  status=0
  before=$(date +%s)
  timeout 60 wine "$win_cli" read --port COM1 -o "$lane/contract/com1.svo" >"$lane/contract/com1.out" 2>&1 ||
    status=$?
  took=$(($(date +%s) - before))
  if [ "$status" -ne 1 ] || [ "$took" -gt 20 ]; then
    echo "windows-lane: kelvo-cli.exe read --port COM1 ($com1) ended with status $status after $took s:" >&2
    cat "$lane/contract/com1.out" >&2
    exit 1
  fi
  echo "kelvo-cli.exe read --port COM1 ($com1): failed as it should, in $took s"
fi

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

# --- The window, driven as a person drives it -------------------------------

echo "== Windows lane: kelvo.exe under Wine, in English and in Chinese"
# A virtual X display of its own, with no window manager: each Wine window is
# an X window of the size of its client area, and the keys go to the window
# under the pointer.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$lane/xvfb.display" >"$lane/xvfb.log" 2>&1 &
echo $! >"$lane/xvfb.pid"
for _ in $(seq 100); do [ -s "$lane/xvfb.display" ] && break; sleep 0.05; done
[ -s "$lane/xvfb.display" ] || { echo "windows-lane: Xvfb did not start" >&2; cat "$lane/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$lane/xvfb.display")"

# What the window reads from the simulator, and what it then writes to it.
"$linux_cli" encode servo_kind=gyro boost=1235 dead_band=3.0 lock=Y -o "$lane/window-read.svo" 2>/dev/null
"$linux_cli" encode --from "$lane/window-read.svo" boost=800 dead_band=2.0 stretch=8 -o "$lane/window-write.svo" 2>/dev/null
backups_of() { find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/kelvo/backups/*.svo' 2>/dev/null | wc -l; }

# The window's visible X windows: the main window first, then its dialogs.
window_ids() { xdotool search --onlyvisible --class '^kelvo\.exe$' 2>/dev/null || true; }
# Waits (at most 30 s) until the window shows count X windows.
wait_windows() {
  local count="$1" what="$2"
  for _ in $(seq 300); do
    [ "$(window_ids | grep -c .)" -eq "$count" ] && return 0
    sleep 0.1
  done
  echo "windows-lane: $what: the window shows $(window_ids | grep -c .) windows, not $count" >&2
  return 1
}
# The newest dialog: the visible window that is not the main one.
dialog_id() { window_ids | grep -vx "$main_window" | tail -n 1; }
# Waits (at most 30 s) for a transfer's result dialog, told from the
# progress dialog a long transfer shows by its caption: the text table's Info
# row ("Information", "提示"), where the progress dialog has the button's.
wait_result() {
  for _ in $(seq 300); do
    local id; id="$(dialog_id)"
    if [ -n "$id" ] && [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$result_caption" ]; then return 0; fi
    sleep 0.1
  done
  echo "windows-lane: $1: no result dialog \"$result_caption\"" >&2
  return 1
}
# A click at x,y of an X window; the pointer stays there, so the keys that
# follow go to it.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
point_at() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --window "$1" $((WIDTH / 2)) $((HEIGHT / 2))
}
# Closes the window as a user does (Alt+F4) and waits up to 10 s for
# kelvo.exe to end; WHO names the run in the failure.
close_window() {  # WHO
  point_at "$main_window"
  xdotool key alt+F4
  local pid; pid="$(cat kelvo.pid)"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "windows-lane: $1: the window did not close" >&2
    return 1
  fi
}
# Answers a file dialog: the full Windows name of the file, then Enter.
answer_file_dialog() {
  wait_windows 2 "$2" || return 1
  point_at "$(dialog_id)"
  xdotool key ctrl+a
  xdotool type --delay 10 "$(winepath -w "$1")"
  xdotool key Return
  wait_windows 1 "$2 closing"
}

# One run: LANGUAGE (en, zh), its LanguageIndex in kelvo.dat (1, 0), the COM
# number and the result dialog's caption in that language.
run_window() {
  local language="$1" language_index="$2" com="$3"
  result_caption="$4"
  local dir="$lane/window-$language"
  mkdir -p "$dir"
  cd "$dir"
  # A portable copy: its settings sit beside it. PortIndex is COM number - 1.
  ln -f "$win_window" kelvo.exe 2>/dev/null || cp "$win_window" kelvo.exe
  printf 'USB servo register file!\r\n\r\n\r\n%s\r\n%s\r\n0\r\n00\r\nDo'"'"'nt edit the file!\r\n' \
    "$language_index" "$((com - 1))" >kelvo.dat
  cp "$lane/window-read.svo" sim.svo
  start_sim window
  ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com$com"
  local backups_before; backups_before="$(backups_of)"
  wine kelvo.exe >kelvo.out 2>&1 &
  echo $! >kelvo.pid
  wait_windows 1 "starting" || return 1
  main_window="$(window_ids | head -n 1)"
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  local x="$X" y="$Y" width="$WIDTH" height="$HEIGHT"
  # The command buttons keep their places above the window's bottom edge
  # (ui/servo_commands.cpp): Read Config's middle 59 pixels up, 170 in;
  # Write Config's 57 up, 288 in. The first poll has opened the port.
  sleep 1
  click "$main_window" 170 $((height - 59))
  wait_result "Read" || return 1
  # The dialog is up at once; the window shows what was read, and the dialog
  # its text, a moment later.
  sleep 1.5
  import -window root -crop "${width}x${height}+${x}+${y}" +repage "$lane/kelvo-win-$language.png"
  point_at "$(dialog_id)"
  xdotool key Return
  wait_windows 1 "closing Read's result" || return 1

  point_at "$main_window"
  xdotool key ctrl+s
  answer_file_dialog "$dir/saved.svo" "Save" || return 1
  for _ in $(seq 50); do [ -f saved.svo ] && break; sleep 0.1; done
  "$linux_cli" show "$lane/window-read.svo" >expected-read.txt 2>/dev/null
  "$linux_cli" show saved.svo >saved.txt 2>/dev/null || true
  if ! cmp -s expected-read.txt saved.txt; then
    echo "windows-lane: $language: the file saved after Read does not hold the servo's block" >&2
    return 1
  fi

  point_at "$main_window"
  xdotool key ctrl+o
  answer_file_dialog "$lane/window-write.svo" "Open" || return 1
  click "$main_window" 288 $((height - 57))
  wait_result "Write" || return 1
  point_at "$(dialog_id)"
  xdotool key Return
  wait_windows 1 "closing Write's result" || return 1

  close_window "$language" || return 1
  rm -f kelvo.pid "$WINEPREFIX/dosdevices/com$com"
  stop_sim window
  "$linux_cli" show "$lane/window-write.svo" >expected-write.txt 2>/dev/null
  "$linux_cli" show sim.svo >servo.txt 2>/dev/null || true
  if ! cmp -s expected-write.txt servo.txt; then
    echo "windows-lane: $language: the servo does not hold what Write wrote" >&2
    diff expected-write.txt servo.txt >&2 || true
    return 1
  fi
  if [ "$(backups_of)" -le "$backups_before" ]; then
    echo "windows-lane: $language: Write kept no backup under %LOCALAPPDATA%\\kelvo\\backups" >&2
    return 1
  fi
  echo "| $language | connected | Read | Save = servo | Open, Write = servo | backup kept | kelvo-win-$language.png |" >"$lane/window-$language.row"
}

window_results="$lane/window.md"
echo "| language | port | read | save | write | backup | screenshot |" >"$window_results"
echo "|---|---|---|---|---|---|---|" >>"$window_results"
for run in "en 1 5 Information" "zh 0 6 提示"; do
  # shellcheck disable=SC2086
  if ! (run_window $run); then
    echo "windows-lane: the window's run in ${run%% *} failed; see $lane/window-${run%% *}" >&2
    import -window root "$lane/window-${run%% *}-failed.png" 2>/dev/null || true
    exit 1
  fi
  cat "$lane/window-${run%% *}.row" >>"$window_results"
done
cat "$window_results"

# shellcheck source=scripts/windows-chinese-run.sh
. "$root/scripts/windows-chinese-run.sh"
echo "== Windows lane: kelvo.exe on a Chinese Windows, a fresh profile, from a folder that takes no files"
if ! (run_window_chinese_profile); then
  echo "windows-lane: the run on a Chinese Windows failed; see $lane/zh-profile and zh-profile-failed.png" >&2
  exit 1
fi
echo "| locale | profile | program | servo files | backups | log | settings | screenshot |"
echo "|---|---|---|---|---|---|---|---|"
cat "$lane/zh-profile.row"

"$root/scripts/windows-installer.sh" "$build_win"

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
