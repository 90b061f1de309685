#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the tests and the
# window need. Safe to run again: it does nothing when all are present.
#
# --qt-source also makes Debian's source packages reachable (a deb-src line
# beside each deb line, and apt-get update), for scripts/build-qt-mingw.sh.
set -euo pipefail

qt_source=false
[ "${1:-}" = --qt-source ] && qt_source=true

packages=(
  cmake ninja-build g++ make pkg-config clang-format clang-tidy
  ccache  # a compiler cache: a source compiled before, in any build, is taken from it
  clang libclang-rt-14-dev  # the fuzz build: clang with libFuzzer and the sanitizers
  libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev
  qt6-base-dev libgl-dev
  qt6-translations-l10n  # Qt's own texts (file dialogs, standard buttons) in Chinese
  fonts-noto-cjk
  xvfb xauth x11-apps imagemagick
  openbox  # a window manager on the virtual display: the window's frame in the screenshots
  # The accessibility test: a real AT-SPI client on a session bus of its own
  at-spi2-core dbus python3-pyatspi
  python3-pil  # the contrast check: each text against its background in the window's pictures
  # The Debian package: its icons drawn from the SVG, its dependencies, its checks
  librsvg2-bin dpkg-dev file desktop-file-utils appstream lintian
  # The package as the desktop has it: the MIME database, gio, and a window
  # found on the virtual display by its name and class
  shared-mime-info libglib2.0-bin xdotool x11-utils
  bash-completion zsh  # kelvo-cli's completion, tried in both shells
  g++-mingw-w64-x86-64 wine wine64  # the Windows lane: the cross build, run under Wine
  xdotool  # the Windows lane: real X events for the window under Wine
  zstd     # the Windows lane: a ready Qt for MinGW unpacked (.ci/run)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# A deb-src stanza for each deb one, in a file of its own.
if $qt_source && ! grep -Eqs '^(deb-src |Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
  echo "Adding Debian's source packages to apt's sources"
  src_list="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$src_list" && echo >>"$src_list"
  done
  if [ -s "$src_list" ]; then
    $sudo cp "$src_list" /etc/apt/sources.list.d/kelvo-deb-src.sources
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$src_list"
    $sudo cp "$src_list" /etc/apt/sources.list.d/kelvo-deb-src.list
  fi
  rm -f "$src_list"
  $sudo chmod 644 /etc/apt/sources.list.d/kelvo-deb-src.* 2>/dev/null || true
  $sudo apt-get update -qq
fi

[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
