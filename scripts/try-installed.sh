#!/usr/bin/env bash
# Usage: scripts/try-installed.sh PACKAGE.deb
#
# Tries the Debian package as a user would have it installed, without
# installing it: unpacks it into a scratch root and, as the user nobody
# (uid 65534; run as root, setpriv drops to it) with a home of its own in
# the scratch folder, runs
#   kelvo-cli --version, kelvo-cli ports,
#   a Read against the package's simulated adapter through --device and
#   through --port COM1, with the simulator linked as ports/COM1 in
#   ~/.config/kelvo/, each of them a line in ~/.local/state/kelvo/kelvo.log,
#   kelvo-cli's completion in bash and zsh (tests/cli/completion_test.sh),
#   the window, offscreen, opened and closed by SIGTERM (as the desktop
#   closes it),
# and checks that the window saved its settings in ~/.config/kelvo/ and
# nowhere in the program's folders, and that the programs name nothing
# of the build tree. Then, as the desktop has it once the package's
# triggers have run:
#   kelvo --version and --help without a display, and one version in the
#   programs, the man pages and the metainfo,
#   a servo file's MIME type as gio resolves it, with Kelvo its application,
#   a servo file opened from the desktop (gio open, through the desktop
#   entry) in the window on a virtual X display, whose class is the entry's
#   StartupWMClass, and a file that is no servo file getting Open Config's
#   error box,
#   a first start in a Chinese locale speaking Chinese,
#   the udev rule examples, and the rule kelvo-cli ports prints for adapters
#   the user may not open.
set -euo pipefail

deb="$(realpath "$1")"
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
user=65534

fail() { echo "try-installed: $*" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-installed-XXXXXX")"
sim_pid=""
desktop_pids=()  # the virtual display and the windows the desktop started
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  # The windows first, then their display.
  for ((i = ${#desktop_pids[@]} - 1; i >= 0; i--)); do kill "${desktop_pids[i]}" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"
root="$scratch/root"
home="$scratch/home"
dpkg-deb -x "$deb" "$root"
mkdir -p "$home" "$scratch/run"
bin="$root/usr/bin"

# Runs a command as the user, in the user's environment only. The shell
# becomes the program (exec), so that a program started in the background
# is itself the process that is signalled and waited for.
as_user_exec() {
  local env=(env -i HOME="$home" PATH="$bin:/usr/bin:/bin" LANG=C.UTF-8
             XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state"
             XDG_RUNTIME_DIR="$scratch/run" QT_QPA_PLATFORM=offscreen)
  if [ "$(id -u)" -eq 0 ]; then
    exec setpriv --reuid="$user" --regid="$user" --clear-groups "${env[@]}" "$@"
  fi
  exec "${env[@]}" "$@"
}
as_user() { (as_user_exec "$@"); }
if [ "$(id -u)" -eq 0 ]; then
  chown "$user:$user" "$home" "$scratch/run"
else
  echo "try-installed: not root, so the programs run as $(id -un) instead of nobody" >&2
fi
chmod 700 "$home" "$scratch/run"
cd "$home"

# Nothing of the build tree: no run path, and no path into it at all.
for program in kelvo kelvo-cli kelvo-adapter-sim; do
  [ -x "$bin/$program" ] || fail "$program is not in the package's usr/bin"
  if readelf -d "$bin/$program" | grep -qE 'RPATH|RUNPATH'; then fail "$program has a run path"; fi
  if grep -qaF "$root_dir" "$bin/$program"; then fail "$program names the source or build tree $root_dir"; fi
done

version="$(as_user kelvo-cli --version)"
[ "$version" = "kelvo-cli 1.0.0" ] || fail "kelvo-cli --version printed '$version'"
echo "try-installed: $version"

as_user kelvo-cli ports > "$scratch/ports-before.txt" 2>&1 || fail "kelvo-cli ports failed: $(cat "$scratch/ports-before.txt")"

# The simulator, linked as COM1 in the user's ports folder.
as_user mkdir -p "$home/.config/kelvo/ports"
as_user_exec kelvo-adapter-sim --link "$home/.config/kelvo/ports/COM1" > "$scratch/sim.out" 2>"$scratch/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/sim.out" ] && [ -L "$home/.config/kelvo/ports/COM1" ] && break
  sleep 0.05
done
pty="$(head -n 1 "$scratch/sim.out")"
[ -n "$pty" ] || fail "the simulator did not start: $(cat "$scratch/sim.err")"

ports="$(as_user kelvo-cli ports)"
echo "$ports" | grep -qF "COM1 $pty by-id=- usb=- " || fail "kelvo-cli ports does not list COM1 on $pty: $ports"
echo "$ports" | grep -qF "open=yes" || fail "kelvo-cli ports says the simulator cannot be opened: $ports"
echo "try-installed: kelvo-cli ports: $ports"

as_user kelvo-cli read --device "$pty" -o "$home/servo.svo" > "$scratch/read.txt" \
  || fail "read --device $pty failed: $(cat "$scratch/read.txt")"
[ "$(stat -c %s "$home/servo.svo")" -eq 32 ] || fail "the Read did not save a 32-byte block"
grep -q '^servo_kind=' "$scratch/read.txt" || fail "the Read printed no fields"
as_user kelvo-cli read --port COM1 -o "$home/servo-com1.svo" > /dev/null \
  || fail "read --port COM1 did not reach the simulator through ~/.config/kelvo/ports/COM1"
cmp -s "$home/servo.svo" "$home/servo-com1.svo" || fail "the two Reads differ"
echo "try-installed: Read through --device and through COM1: 32 bytes"

# The support log in the user's state folder: a line for each Read.
support_log="$home/.local/state/kelvo/kelvo.log"
[ "$(grep -c " kelvo-cli read .* result=ok$" "$support_log" 2>/dev/null)" = 2 ] ||
  fail "no line for each Read in ~/.local/state/kelvo/kelvo.log: $(cat "$support_log" 2>&1)"
echo "try-installed: the support log ~/.local/state/kelvo/kelvo.log has a line for each Read"

# kelvo-cli's completion where bash-completion and zsh look for it, as the
# user's bash and zsh offer it.
completions=("$root/usr/share/bash-completion/completions/kelvo-cli" "$root/usr/share/zsh/vendor-completions/_kelvo-cli")
for file in "${completions[@]}"; do [ -f "$file" ] || fail "no ${file#"$root"} in the package"; done
as_user "$root_dir/tests/cli/completion_test.sh" "$bin/kelvo-cli" "${completions[@]}" > "$scratch/completion.txt" 2>&1 ||
  fail "kelvo-cli's completion: $(cat "$scratch/completion.txt")"
echo "try-installed: kelvo-cli completes in bash, under bash-completion and in zsh"

# The window, opened and closed by SIGTERM as a desktop closes it.
as_user_exec kelvo > "$scratch/window.out" 2>&1 &
window_pid=$!
sleep 1.5
kill -0 "$window_pid" 2>/dev/null || fail "the window ended by itself: $(cat "$scratch/window.out")"
kill -TERM "$window_pid"
status=0
wait "$window_pid" || status=$?
[ "$status" -eq 0 ] || fail "the window ended with status $status: $(cat "$scratch/window.out")"
settings="$home/.config/kelvo/kelvo.dat"
[ -f "$settings" ] || fail "the window saved no settings in ~/.config/kelvo/: $(cat "$scratch/window.out")"
[ "$(head -n 1 "$settings" | tr -d '\r')" = "USB servo register file!" ] || fail "odd settings file: $(cat "$settings")"
[ "$(wc -l < "$settings")" -eq 8 ] || fail "the settings file has not 8 lines"
if find "$root" -name '*.dat' | grep -q .; then fail "settings landed in the program's folders"; fi
echo "try-installed: the window saved its settings in ~/.config/kelvo/kelvo.dat"

# --- The desktop ---------------------------------------------------------

# Help and version need no display (the user's environment has none).
package_version="$(dpkg-deb -f "$deb" Version)"
window_version="$(as_user env -u QT_QPA_PLATFORM kelvo --version)" || fail "kelvo --version failed without a display"
[ "$window_version" = "kelvo $package_version" ] || fail "kelvo --version printed '$window_version'"
[ "$version" = "kelvo-cli $package_version" ] || fail "kelvo-cli --version printed '$version'"
as_user env -u QT_QPA_PLATFORM kelvo --help > "$scratch/help.txt" || fail "kelvo --help failed without a display"
grep -q '^Usage: kelvo \[--theme light|dark|system\] \[FILE.svo\]' "$scratch/help.txt" || fail "kelvo --help printed: $(cat "$scratch/help.txt")"
for page in kelvo kelvo-cli kelvo-adapter-sim; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | head -n 1 | grep -qF "\"Kelvo $package_version\"" \
    || fail "$page(1) names another version than $package_version"
done
grep -m 1 '<release ' "$root/usr/share/metainfo/org.kelvo.Kelvo.metainfo.xml" \
  | grep -qF "version=\"$package_version\"" || fail "the metainfo's newest release is not $package_version"
echo "try-installed: $window_version without a display; the same version in the man pages and the metainfo"

# A first start with no settings file speaks the locale's language: the
# start above (C.UTF-8) English, one in a Chinese locale Chinese.
[ "$(sed -n 4p "$settings" | tr -d '\r')" = 1 ] || fail "a first start in C.UTF-8 did not speak English"
zh_home="$scratch/home-zh"
mkdir -p "$zh_home"
if [ "$(id -u)" -eq 0 ]; then chown "$user:$user" "$zh_home"; fi
as_user_exec env HOME="$zh_home" XDG_CONFIG_HOME="$zh_home/.config" XDG_STATE_HOME="$zh_home/.local/state" \
  LANG=zh_CN.UTF-8 kelvo > "$scratch/window-zh.out" 2>&1 &
window_pid=$!
sleep 1.5
kill -TERM "$window_pid"
wait "$window_pid" || fail "the window in a Chinese locale ended with status $?: $(cat "$scratch/window-zh.out")"
[ "$(sed -n 4p "$zh_home/.config/kelvo/kelvo.dat" | tr -d '\r')" = 0 ] \
  || fail "a first start in zh_CN.UTF-8 did not speak Chinese: $(cat "$zh_home/.config/kelvo/kelvo.dat")"
echo "try-installed: a first start speaks English in C.UTF-8 and Chinese in zh_CN.UTF-8"

# What the package's triggers do when it is installed: shared-mime-info
# takes in the MIME type, desktop-file-utils the desktop entry's.
for tool in update-mime-database update-desktop-database gio Xvfb xdotool xprop; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
update-mime-database "$root/usr/share/mime" 2> /dev/null
update-desktop-database "$root/usr/share/applications"
grep -q 'xml:lang="zh_CN"' "$root/usr/share/mime/application/x-kelvo-servo.xml" \
  || fail "the servo file's type has no Chinese comment"
desktop=(env XDG_DATA_DIRS="$root/usr/share:/usr/share" XDG_DATA_HOME="$home/.local/share")
type="$(as_user "${desktop[@]}" gio info -a standard::content-type "$home/servo.svo" \
  | sed -n 's/^ *standard::content-type: //p')"
[ "$type" = application/x-kelvo-servo ] || fail "gio takes a servo file for '$type'"
entry="$root/usr/share/applications/org.kelvo.Kelvo.desktop"
grep -qxF 'Exec=kelvo %f' "$entry" || fail "the desktop entry does not pass the file: $(grep '^Exec=' "$entry")"
grep -qxF 'MimeType=application/x-kelvo-servo;' "$entry" || fail "the desktop entry does not declare servo files"
app="$(as_user "${desktop[@]}" gio mime application/x-kelvo-servo | sed -n 's/^Default application for .*: //p')"
[ "$app" = org.kelvo.Kelvo.desktop ] || fail "gio opens servo files with '$app'"
echo "try-installed: gio takes *.svo for $type and opens it with $app"

# The desktop opens servo files in the window, on a virtual X display.
Xvfb -displayfd 3 -nolisten tcp -ac -screen 0 1024x768x24 3> "$scratch/display" 2> "$scratch/xvfb.err" &
desktop_pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || fail "the virtual display did not start: $(cat "$scratch/xvfb.err")"
display=":$(head -n 1 "$scratch/display")"
on_display=(env -u QT_QPA_PLATFORM DISPLAY="$display" "${desktop[@]}")
# Waits for a window with this name to show up: its X window in
# found_window, its process noted for the clean-up.
find_window() {
  found_window="$(DISPLAY="$display" timeout 20 xdotool search --sync --name "$1" | head -n 1)" || true
  [ -n "$found_window" ] || fail "no window named '$1' showed up"
  desktop_pids+=("$(DISPLAY="$display" xdotool getwindowpid "$found_window")")
}
# Ends the window's program as the desktop does and waits for it.
end_window() {
  local pid="${desktop_pids[-1]}"
  kill -TERM "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || return 0; sleep 0.05; done
  fail "the window did not end on SIGTERM"
}
as_user mkdir -p "$home/bench"
as_user cp "$home/servo.svo" "$home/bench/bench.svo"
as_user "${on_display[@]}" gio open "$home/bench/bench.svo" || fail "gio open of a servo file failed"
find_window '^Kelvo V1\.09X$'
class="$(DISPLAY="$display" xprop -id "$found_window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[ -n "$class" ] && [ "$class" = "$wm_class" ] || fail "the window's class '$class' is not StartupWMClass '$wm_class'"
# Open Config keeps the file's folder for the file dialogs.
dialogs="$home/.local/state/kelvo/file-dialogs"
for _ in $(seq 100); do grep -qxF "last_folder=$home/bench" "$dialogs" 2> /dev/null && break; sleep 0.05; done
grep -qxF "last_folder=$home/bench" "$dialogs" || fail "the window did not open $home/bench/bench.svo"
end_window
# A file that is no servo file gets Open Config's error box over the window.
as_user sh -c "printf abcde > '$home/bench/odd.svo'"
as_user "${on_display[@]}" gio open "$home/bench/odd.svo" || fail "gio open of odd.svo failed"
find_window '^Warning$'
end_window
echo "try-installed: gio open runs kelvo FILE through the desktop entry; the window's class is $class"

# The udev rule examples: the four common chips, kept from ModemManager, in
# a uaccess variant before the seat rules and a dialout one.
examples="$root/usr/share/doc/kelvo/examples"
for chip in 10c4:ea60 1a86:7523 0403:6001 067b:2303; do
  match="SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"${chip%:*}\", ATTRS{idProduct}==\"${chip#*:}\", ENV{ID_MM_DEVICE_IGNORE}=\"1\""
  grep -qxF "$match, TAG+=\"uaccess\"" "$examples/60-kelvo-adapter.rules" || fail "60-kelvo-adapter.rules lacks $chip"
  grep -qxF "$match, GROUP=\"dialout\", MODE=\"0660\"" "$examples/99-kelvo-adapter.rules" \
    || fail "99-kelvo-adapter.rules lacks $chip"
done
# kelvo-cli ports over a stand-in sysfs with those four adapters, whose
# device files are root's alone: for each it prints the example's line.
if [ "$(id -u)" -eq 0 ]; then
  tree="$scratch/sysfs"
  mkdir -p "$tree/dev"
  n=0
  for chip in 10c4:ea60 1a86:7523 0403:6001 067b:2303; do
    usb="$tree/sys/devices/pci0000:00/usb1/1-$((n + 1))"
    mkdir -p "$usb/1-$((n + 1)):1.0/ttyUSB$n" "$tree/sys/class/tty/ttyUSB$n"
    echo "${chip%:*}" > "$usb/idVendor"
    echo "${chip#*:}" > "$usb/idProduct"
    ln -s "$usb/1-$((n + 1)):1.0/ttyUSB$n" "$tree/sys/class/tty/ttyUSB$n/device"
    install -m 600 /dev/null "$tree/dev/ttyUSB$n"
    n=$((n + 1))
  done
  as_user kelvo-cli ports --sys-root "$tree/sys" --dev-root "$tree/dev" > /dev/null 2> "$scratch/ports-rules.txt" \
    || fail "kelvo-cli ports failed: $(cat "$scratch/ports-rules.txt")"
  [ "$(grep -c '^SUBSYSTEM==' "$scratch/ports-rules.txt")" -eq 4 ] \
    || fail "kelvo-cli ports did not print a rule for each adapter: $(cat "$scratch/ports-rules.txt")"
  while read -r line; do
    grep -qxF "$line" "$examples/60-kelvo-adapter.rules" || fail "kelvo-cli ports printed a rule the example lacks: $line"
  done < <(grep '^SUBSYSTEM==' "$scratch/ports-rules.txt")
  echo "try-installed: the udev examples cover the four chips; kelvo-cli ports prints their lines"
else
  echo "try-installed: not root, so no device file the user may not open: the printed rule lines are not tried" >&2
fi
