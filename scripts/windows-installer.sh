#!/usr/bin/env bash
# Usage: scripts/windows-installer.sh BUILD_WIN
#
# The Windows lane's check of what the two packages carry and of the
# installer, under Wine in the prefix WINEPREFIX names (the lane's):
#   1. the ZIP (cmake --build BUILD_WIN --target package, made before),
#      unpacked: Kelvo's licence, Qt's LGPL-3 with the GPL-3, the
#      third-party notices and the relinking note, and the Windows README;
#      each program's icon, version resource and manifest;
#   2. the installer, BUILD_WIN/kelvo-<version>-windows-x86_64-setup.exe
#      beside the ZIP (cmake --build BUILD_WIN --target installer);
#   3. setup.exe /S: the programs, the same README and licences and the
#      uninstaller in %LOCALAPPDATA%\Programs\Kelvo; the Start-menu entry
#      leading to kelvo.exe with its icon; .svo opening in Kelvo, with
#      Kelvo's icon, in HKCU\Software\Classes; the entry in Apps with its
#      quiet uninstaller;
#   4. uninstall.exe /S: all of that gone again, while the user's settings
#      (%APPDATA%\kelvo), backups and log (%LOCALAPPDATA%\kelvo) stay.
# Wine's menu builder is off, so nothing reaches this machine's own desktop
# menus; and nothing here needs a display (/S shows no window), so none is
# given, and no Wine program is left holding the lane's.
set -euo pipefail
unset DISPLAY
[ $# -eq 1 ] || { echo "usage: scripts/windows-installer.sh BUILD_WIN" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
build_win="$(cd "$1" && pwd)"
: "${WINEPREFIX:?names the Wine prefix of the lane}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
version="$(sed -n 's/^project(kelvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$build_win/kelvo-$version-windows-x86_64.zip"
setup="$build_win/kelvo-$version-windows-x86_64-setup.exe"
work="$build_win/lane/installer"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "windows-installer: $*" >&2; exit 1; }

# What both packages carry beside the programs, in folder $1.
check_documents() {
  local folder="$1" where="$2" f
  grep -q '^MIT License' "$folder/LICENSE.txt" || fail "$where: LICENSE.txt is not Kelvo's MIT licence"
  grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$folder/licences/LGPL-3.txt" || fail "$where: no LGPL-3 text"
  grep -q 'GNU GENERAL PUBLIC LICENSE' "$folder/licences/GPL-3.txt" || fail "$where: no GPL-3 text"
  for f in 'HarfBuzz' 'Freetype' 'PCRE2' 'Data Compression Library (zlib)' 'LibPNG' 'LibJPEG' 'CLI11' \
           'nlohmann' 'winpthreads' 'GCC RUNTIME LIBRARY EXCEPTION'; do
    grep -qF "$f" "$folder/licences/THIRD-PARTY-NOTICES.txt" || fail "$where: the notices do not name $f"
  done
  grep -q 'apt-get source qt6-base=' "$folder/licences/RELINKING.txt" || fail "$where: RELINKING.txt names no Qt source"
  grep -q 'QT_CHAINLOAD_TOOLCHAIN_FILE' "$folder/licences/RELINKING.txt" || fail "$where: RELINKING.txt says not how to relink"
  grep -q "Kelvo $version for Windows" "$folder/README.txt" || fail "$where: README.txt is not the Windows README"
  grep -q 'Ports (COM & LPT)' "$folder/README.txt" || fail "$where: README.txt says nothing of the COM port"
  # Windows' own line ends, for Notepad of any age.
  grep -q $'\r$' "$folder/README.txt" || fail "$where: README.txt has no CR LF line ends"
}

echo "== Windows lane: the ZIP's licences and README"
cmake -E chdir "$work" cmake -E tar xf "$zip"
check_documents "$work/kelvo-$version-windows-x86_64" "the ZIP"
# Each program's icon, version and manifest (icoutils' wrestool reads them).
for exe in kelvo.exe kelvo-cli.exe; do
  program="$work/kelvo-$version-windows-x86_64/$exe"
  resources="$(wrestool -l "$program")"
  for kind in "--name='IDI_ICON1' .*type=group_icon" 'type=version' '--type=24 --name=1 '; do
    grep -qE -- "$kind" <<<"$resources" || fail "$exe has no resource $kind"
  done
  manifest="$(wrestool -x --raw -t24 "$program" | tr -d '\0')"
  for setting in PerMonitorV2 'UTF-8</activeCodePage>' '>true</longPathAware>' 'Microsoft.Windows.Common-Controls' \
                 'level="asInvoker"'; do
    grep -qF "$setting" <<<"$manifest" || fail "$exe's manifest lacks $setting"
  done
done
echo "$(basename "$zip"): LICENSE.txt, README.txt, licences: LGPL-3, GPL-3, notices, relinking; icon, version and manifest"

echo "== Windows lane: the installer"
cmake --build "$build_win" --target installer >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "building the installer failed"; }
[ -f "$setup" ] || fail "$setup was not made"

user="$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r' || true)"
[ -n "$user" ] || fail "Wine names no user"
profile="$WINEPREFIX/drive_c/users/$user"
installed="$profile/AppData/Local/Programs/Kelvo"
link="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kelvo.lnk"
rm -rf "$installed"
timeout 120 wine "$setup" /S || fail "setup.exe /S ended with status $?"
for f in kelvo.exe kelvo-cli.exe uninstall.exe presets/servo-defaults.svo presets/gyro-servo-defaults.svo; do
  [ -f "$installed/$f" ] || fail "setup.exe /S left no $f in %LOCALAPPDATA%\\Programs\\Kelvo"
done
check_documents "$installed" "the installed folder"
# The ZIP's programs, the time stamp and checksum that stripping writes into
# the header's first 512 bytes aside.
for f in kelvo.exe kelvo-cli.exe; do
  cmp -s <(tail -c +513 "$installed/$f") <(tail -c +513 "$work/kelvo-$version-windows-x86_64/$f") ||
    fail "the installed $f is not the ZIP's"
done
# The link's target and icon, as the shell link holds them (UTF-16 text).
[ -f "$link" ] || fail "no Start-menu entry $link"
strings -el "$link" | grep -qiF 'Programs\Kelvo\kelvo.exe' || fail "the Start-menu entry does not lead to kelvo.exe"
# The type as Windows reads it for this user: HKCU\Software\Classes, which
# Windows lays over HKCR. (Wine 8 does not, so cmd's assoc and ftype, and a
# double-click there, cannot show it.)
installed_win="C:\\users\\$user\\AppData\\Local\\Programs\\Kelvo"
value() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p' || true; }
[ "$(value 'HKCU\Software\Classes\.svo')" = Kelvo.ServoFile ] || fail ".svo is \"$(value 'HKCU\Software\Classes\.svo')\""
command="$(value 'HKCU\Software\Classes\Kelvo.ServoFile\shell\open\command')"
[ "$command" = "\"$installed_win\\kelvo.exe\" \"%1\"" ] || fail "a servo file opens with \"$command\""
icon="$(value 'HKCU\Software\Classes\Kelvo.ServoFile\DefaultIcon')"
[ "$icon" = "$installed_win\\kelvo.exe,0" ] || fail "the servo file's icon is \"$icon\""
apps="$(wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvo' 2>/dev/null | tr -d '\r' || true)"
for entry in 'DisplayName    REG_SZ    Kelvo' "DisplayVersion    REG_SZ    $version" \
             "QuietUninstallString    REG_SZ    \"$installed_win\\uninstall.exe\" /S"; do
  grep -qF "$entry" <<<"$apps" || fail "the Apps entry lacks $entry"
done
said="$(timeout 60 wine "$installed_win\\kelvo.exe" --version 2>&1 | tr -d '\r' || true)"
[ "$said" = "kelvo $version" ] || fail "the installed kelvo.exe --version says \"$said\""
echo "setup.exe /S: %LOCALAPPDATA%\\Programs\\Kelvo, the Start-menu entry, .svo opening in Kelvo, an Apps entry"

# What the user made with Kelvo stays when it goes: their settings, backups
# and log, made here when the lane's runs left none.
made=()
for f in Roaming/kelvo/kelvo.dat Local/kelvo/backups/installer-check.svo Local/kelvo/kelvo.log; do
  if [ ! -e "$profile/AppData/$f" ]; then
    mkdir -p "$(dirname "$profile/AppData/$f")"
    echo "made before the uninstaller ran" >"$profile/AppData/$f"
    made+=("$profile/AppData/$f")
  fi
done
users_files() { (cd "$profile/AppData" && find Roaming/kelvo Local/kelvo -type f -exec md5sum {} + | sort); }
before="$(users_files)"
timeout 120 wine "$installed_win\\uninstall.exe" /S || fail "uninstall.exe /S ended with status $?"
# The uninstaller runs from a copy of itself and returns at once.
for _ in $(seq 100); do [ -e "$installed" ] || break; sleep 0.1; done
[ ! -e "$installed" ] || fail "uninstall.exe /S left $(ls -A "$installed" | tr '\n' ' ') in %LOCALAPPDATA%\\Programs\\Kelvo"
[ ! -e "$link" ] || fail "uninstall.exe /S left the Start-menu entry"
for key in 'HKCU\Software\Classes\Kelvo.ServoFile' 'HKCU\Software\Classes\.svo' \
           'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvo'; do
  if wine reg query "$key" >/dev/null 2>&1; then fail "uninstall.exe /S left $key"; fi
done
[ "$(users_files)" = "$before" ] || fail "uninstall.exe /S changed the user's settings, backups or log"
rm -f "${made[@]}"
echo "uninstall.exe /S: all gone but the user's settings, backups and log"
