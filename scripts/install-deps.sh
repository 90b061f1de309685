#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the tests and the
# window need. Safe to run again: it does nothing when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config clang-format clang-tidy
  clang libclang-rt-14-dev  # the fuzz build: clang with libFuzzer and the sanitizers
  libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev
  qt6-base-dev libgl-dev
  qt6-translations-l10n  # Qt's own texts (file dialogs, standard buttons) in Chinese
  fonts-noto-cjk
  xvfb xauth x11-apps imagemagick
  # The Debian package: its icons drawn from the SVG, its dependencies, its checks
  librsvg2-bin dpkg-dev file desktop-file-utils appstream lintian
  # The package as the desktop has it: the MIME database, gio, and a window
  # found on the virtual display by its name and class
  shared-mime-info libglib2.0-bin xdotool x11-utils
  g++-mingw-w64-x86-64 wine wine64  # the Windows lane: the cross build, run under Wine
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
