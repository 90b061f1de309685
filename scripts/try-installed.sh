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
#   ~/.config/kelvo/,
#   the window, offscreen, opened and closed by SIGTERM (as the desktop
#   closes it),
# and checks that the window saved its settings in ~/.config/kelvo/ and
# nowhere in the program's folders, and that the programs name nothing
# of the build tree.
set -euo pipefail

deb="$(realpath "$1")"
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
user=65534

fail() { echo "try-installed: $*" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-installed-XXXXXX")"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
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
