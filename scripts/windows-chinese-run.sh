# The Windows lane's run of kelvo.exe as a Chinese user first starts it
# (sourced by scripts/windows-lane.sh, whose helpers and variables it uses:
# lane, build_win, win_window, linux_cli, start_sim, stop_sim, window_ids,
# wait_windows, dialog_id, wait_result, click, point_at, main_window,
# result_caption; the lane's X display is up).
#
# run_window_chinese_profile, in a subshell of its own:
#   - a Chinese Windows: Wine under a zh_CN.UTF-8 locale generated into
#     BUILD_WIN/locales (localedef; no root needed), so code page 936;
#   - a fresh profile with a Chinese name: a new Wine prefix,
#     BUILD_WIN/wine-prefix-zh, made for the user 张三, so C:\users\张三\;
#   - kelvo.exe in a folder that takes no files, C:\工具\Kelvo: made
#     immutable with chattr +i (as root, on a file system that has it), or
#     else with chmod a-w (which only binds a user other than root); that
#     the folder refuses a file is checked before the window starts;
#   - a servo file under a Chinese folder name given on the command line
#     (C:\users\张三\舵机 文件\伺服.svo), written to the simulator on COM1;
#     then a second file in that folder opened through Open's file dialog,
#     which starts in the folder remembered, and written too.
# Checked afterwards: the servo holds the second file; the backups in
# %LOCALAPPDATA%\kelvo\backups hold the servo as each Write found it; the
# support log has a line for each Write that begins with a time and its
# numeric UTC offset; the settings went to %APPDATA%\kelvo\kelvo.dat, in
# Chinese, and nothing went beside kelvo.exe; the file dialogs' state names
# the Chinese folder. The window is shown in BUILD_WIN/lane/kelvo-win-zh-profile.png.

run_window_chinese_profile() {
  # The screen as a step failed, while the window is still up.
  shot_failure() { import -window root "$lane/zh-profile-failed.png" 2>/dev/null || true; }
  local dir="$lane/zh-profile"
  mkdir -p "$dir"
  cd "$dir"
  # The locale, made once per build folder.
  local locales="$build_win/locales"
  if [ ! -f "$locales/zh_CN.UTF-8/LC_CTYPE" ]; then
    mkdir -p "$locales"
    localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" >"$dir/localedef.log" 2>&1 ||
      { echo "windows-lane: localedef could not make zh_CN.UTF-8:" >&2; cat "$dir/localedef.log" >&2; return 1; }
  fi
  local user="张三"
  # Wine's programs only: this shell keeps its own locale. A home of its
  # own, so that the new prefix links its folders, and makes its menu
  # folders, there and not in this machine's.
  mkdir -p "$dir/home"
  local zh=(env LOCPATH="$locales" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 USER="$user" LOGNAME="$user"
            HOME="$dir/home" XDG_DATA_HOME="$dir/home/.local/share" XDG_CONFIG_HOME="$dir/home/.config")
  export WINEPREFIX="$build_win/wine-prefix-zh"
  local program="$WINEPREFIX/drive_c/工具/Kelvo"
  # A folder left immutable by a run that was killed could not be removed.
  chattr -R -i "$WINEPREFIX/drive_c/工具" 2>/dev/null || true
  chmod -R u+w "$WINEPREFIX/drive_c/工具" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  trap 'chattr -i "'"$program"'" 2>/dev/null; chmod u+w "'"$program"'" 2>/dev/null; wineserver -k 2>/dev/null; wineserver -w 2>/dev/null' EXIT
  "${zh[@]}" wineserver -p >"$dir/wineserver.log" 2>&1
  "${zh[@]}" wineboot -i >"$dir/wineboot.log" 2>&1
  local profile="$WINEPREFIX/drive_c/users/$user"
  [ -d "$profile" ] || { echo "windows-lane: the fresh profile is not C:\\users\\$user" >&2; return 1; }

  # The program where it may write nothing.
  mkdir -p "$program"
  cp "$win_window" "$program/kelvo.exe"
  local how
  if chattr +i "$program" 2>/dev/null; then
    how="chattr +i"
  else
    chmod a-w "$program"
    how="chmod a-w"
  fi
  if (: >"$program/probe") 2>/dev/null; then
    rm -f "$program/probe"
    echo "windows-lane: $how did not stop files being made in $program (root without chattr?)" >&2
    return 1
  fi

  # Two servo files under a Chinese folder name: the first given on the
  # command line, the second opened through the file dialog.
  local files="$profile/舵机 文件"
  mkdir -p "$files"
  "$linux_cli" encode servo_kind=gyro boost=1235 neutral=1520 dead_band=3.0 -o "$files/伺服.svo" 2>/dev/null
  "$linux_cli" encode --from "$files/伺服.svo" boost=900 dead_band=2.5 stretch=8 -o "$files/second.svo" 2>/dev/null
  "$linux_cli" encode -o "$dir/before.svo" 2>/dev/null
  cp "$dir/before.svo" sim.svo
  start_sim zh
  ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com1"

  result_caption="提示"
  "${zh[@]}" wine 'C:\工具\Kelvo\kelvo.exe' "C:\\users\\$user\\舵机 文件\\伺服.svo" >kelvo.out 2>&1 &
  echo $! >kelvo.pid
  wait_windows 1 "starting on a Chinese Windows" || { shot_failure; return 1; }
  main_window="$(window_ids | head -n 1)"
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  local x="$X" y="$Y" width="$WIDTH" height="$HEIGHT"
  # The file from the command line is open, the port connected.
  sleep 1.5
  import -window root -crop "${width}x${height}+${x}+${y}" +repage "$lane/kelvo-win-zh-profile.png"
  click "$main_window" 288 $((height - 57))
  wait_result "Write of the command line's file" || { shot_failure; return 1; }
  point_at "$(dialog_id)"
  xdotool key Return
  wait_windows 1 "closing the first Write's result" || { shot_failure; return 1; }

  # Open: the dialog starts in the folder of the file opened last, so the
  # file's own name is enough.
  point_at "$main_window"
  xdotool key ctrl+o
  wait_windows 2 "Open" || { shot_failure; return 1; }
  point_at "$(dialog_id)"
  xdotool key ctrl+a
  xdotool type --delay 10 "second.svo"
  xdotool key Return
  wait_windows 1 "Open closing" || { shot_failure; return 1; }
  click "$main_window" 288 $((height - 57))
  wait_result "Write of the file opened" || { shot_failure; return 1; }
  point_at "$(dialog_id)"
  xdotool key Return
  wait_windows 1 "closing the second Write's result" || { shot_failure; return 1; }

  close_window "Chinese Windows" || return 1
  rm -f kelvo.pid
  stop_sim zh

  local failed=0
  said() { echo "windows-lane: Chinese Windows: $*" >&2; failed=1; }
  # Blocks compared as the Linux kelvo-cli shows them: a Write binds the
  # servo to the adapter, which the file does not hold.
  same_block() { [ "$("$linux_cli" show "$1" 2>/dev/null)" = "$("$linux_cli" show "$2" 2>/dev/null)" ]; }
  same_block sim.svo "$files/second.svo" || said "the servo does not hold the file opened through the dialog"
  local backups="$profile/AppData/Local/kelvo/backups"
  local kept=0 first_found=0 second_found=0 b
  for b in "$backups"/*.svo; do
    [ -f "$b" ] || continue
    kept=$((kept + 1))
    same_block "$b" "$dir/before.svo" && first_found=1
    same_block "$b" "$files/伺服.svo" && second_found=1
  done
  [ "$kept" -eq 2 ] || said "$kept backups in %LOCALAPPDATA%\\kelvo\\backups, not 2"
  [ "$first_found" -eq 1 ] || said "no backup holds the servo as the first Write found it"
  [ "$second_found" -eq 1 ] || said "no backup holds the command line's file, which the second Write found on the servo"
  local log="$profile/AppData/Local/kelvo/kelvo.log"
  local timed; timed="$(grep -cE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} kelvo write .* result=ok$' "$log" 2>/dev/null || true)"
  [ "$timed" = 2 ] || said "the support log $log has ${timed:-no} timed lines of a Write, not 2: $(head -c 300 "$log" 2>/dev/null)"
  local settings="$profile/AppData/Roaming/kelvo/kelvo.dat"
  if [ ! -f "$settings" ]; then
    said "no settings in %APPDATA%\\kelvo\\kelvo.dat"
  elif [ "$(sed -n 4p "$settings" | tr -d '\r')" != 0 ]; then
    said "the settings' language is $(sed -n 4p "$settings" | tr -d '\r'), not Chinese (0)"
  fi
  [ "$(ls -A "$program")" = kelvo.exe ] || said "files were made beside kelvo.exe: $(ls -A "$program" | tr '\n' ' ')"
  local state; state="$(tr -d '\r' <"$profile/AppData/Local/kelvo/file-dialogs" 2>/dev/null || true)"
  [ "$state" = "last_folder=C:\\users\\$user\\舵机 文件" ] || said "the file dialogs keep \"$state\""
  [ "$failed" -eq 0 ] || { shot_failure; return 1; }
  echo "| zh_CN.UTF-8 (code page 936) | C:\\users\\$user, fresh | C:\\工具\\Kelvo ($how) | command line and Open under 舵机 文件, written | 2 backups | 2 timed log lines | %APPDATA%\\kelvo\\kelvo.dat | kelvo-win-zh-profile.png |" >"$lane/zh-profile.row"
}
