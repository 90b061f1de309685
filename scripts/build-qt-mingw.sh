#!/usr/bin/env bash
# Usage: scripts/build-qt-mingw.sh [--jobs N] [--unpack ARCHIVE]
#
# Prints the folder of a Qt 6 for 64-bit Windows (MinGW-w64, static, with
# Qt Test) that the Windows build of the window links, making it first when
# it is missing:
#   - KELVO_QT_MINGW=<prefix> names a ready one, which is used as it is;
#   - otherwise it is the cache folder
#     ${XDG_CACHE_HOME:-~/.cache}/kelvo/qt6-mingw-<version>, <version> being
#     that of Debian's host Qt (qt6-base-dev), whose tools the build uses;
#   - a cache folder that is missing, or was made by another recipe, is built
#     once from Debian's own qt6-base source package of that version (apt-get
#     source; a deb-src line is added when the machine has none). That takes
#     about 5 minutes on 10 cores and 20 on 2, and about 2 GB while building;
#     the result is about 100 MB.
#   - --unpack ARCHIVE puts a ready build in the cache folder instead, when it
#     is missing: a .tar.zst holding one folder made by this script with the
#     same recipe (its kelvo-qt-recipe.txt says so); any other is refused.
# Everything but the folder's path goes to standard error.
set -euo pipefail

jobs="$(nproc)"
archive=""
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    --unpack) archive="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed -e '/^set /d' -e 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "build-qt-mingw: unknown argument $1" >&2; exit 2 ;;
  esac
done
root="$(cd "$(dirname "$0")/.." && pwd)"
say() { echo "build-qt-mingw: $*" >&2; }

# A usable prefix: Qt's own toolchain file and the libraries the window needs.
usable() {
  [ -f "$1/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$1/lib/libQt6Widgets.a" ] && [ -f "$1/lib/libQt6Test.a" ]
}

if [ -n "${KELVO_QT_MINGW:-}" ]; then
  usable "$KELVO_QT_MINGW" || { say "KELVO_QT_MINGW=$KELVO_QT_MINGW holds no static Qt 6 for MinGW with Qt Test"; exit 1; }
  cd "$KELVO_QT_MINGW" && pwd
  exit 0
fi

# The configure options; a cache folder made with others is made again.
qt_options=(
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  -DFEATURE_static_runtime=ON -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF
  -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_testlib=ON
  # Debian's +dfsg source has no src/3rdparty/wintab.
  -DFEATURE_tabletevent=OFF
  # Without Direct2D the platform plugin does not link with DirectWrite 3.
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  # Debian's cross-building patch turns it on.
  -DFEATURE_androiddeployqt=OFF
  -DFEATURE_pkg_config=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF
  # Qt's own copies, so that nothing comes from the MinGW tree's DLL import libraries.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF
)

command -v dpkg-query >/dev/null || { say "this needs Debian's dpkg-query to find the host Qt"; exit 1; }
host_version="$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)"
[ -n "$host_version" ] || { say "Debian's qt6-base-dev is not installed (scripts/install-deps.sh)"; exit 1; }
# 6.4.2+dfsg-10 -> 6.4.2
upstream="${host_version#*:}"
upstream="${upstream%%[+~-]*}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/kelvo"
prefix="$cache/qt6-mingw-$upstream"
stamp="$prefix/kelvo-qt-recipe.txt"
# GCC's inter-procedural register allocation trusts a template function's
# register use as compiled beside its caller; on Windows the linker may pick
# the copy compiled in the program instead (Qt's QRandomGenerator then broke
# on the program's std::mt19937), so Qt and the program are both built
# without it.
qt_flags="-fno-ipa-ra"
recipe="qt6-base $host_version for x86_64-w64-mingw32-posix, $qt_flags: ${qt_options[*]}"

if usable "$prefix" && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache"
# Made beside the cache folder and moved into place whole, so that a build
# that stops half-way never looks like a finished one.
work="$(mktemp -d "$cache/qt6-mingw-$upstream.work.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [ -n "$archive" ]; then
  [ -f "$archive" ] || { say "$archive does not exist"; exit 1; }
  say "unpacking the ready Qt for MinGW $archive into $prefix"
  mkdir -p "$work/unpacked"
  tar --zstd -xf "$archive" -C "$work/unpacked"
  found="$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  usable "$found" || { say "$archive holds no static Qt 6 for MinGW with Qt Test"; exit 1; }
  # Only a build of this recipe, as this script leaves it, will do.
  if [ "$(cat "$found/kelvo-qt-recipe.txt" 2>/dev/null)" != "$recipe" ]; then
    say "$archive was not made by this recipe (its kelvo-qt-recipe.txt differs): not used"
    exit 1
  fi
  rm -rf "$prefix"
  mv "$found" "$prefix"
  echo "$prefix"
  exit 0
fi

started=$(date +%s)
say "building Qt $upstream for Windows (MinGW-w64, static) from Debian's source, once, into $prefix."
say "This takes about 5 minutes on 10 cores and 20 on 2 (now $jobs jobs); later builds reuse it."
"$root/scripts/install-deps.sh" --qt-source >&2

cd "$work"
say "fetching Debian's source of qt6-base $host_version"
apt-get source --download-only "qt6-base=$host_version" >source.log 2>&1 ||
  { cat source.log >&2; say "apt-get source failed"; exit 1; }
dpkg-source -x ./*.dsc src >>source.log 2>&1 || { cat source.log >&2; say "dpkg-source failed"; exit 1; }

cat >mingw.cmake <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar)
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib)
set(CMAKE_C_FLAGS_INIT "@FLAGS@")
set(CMAKE_CXX_FLAGS_INIT "@FLAGS@")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
sed -i "s/@FLAGS@/$qt_flags/" mingw.cmake

say "configuring"
install="$work/qt6-mingw-$upstream"
cmake -S src -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/mingw.cmake" -DCMAKE_INSTALL_PREFIX="$install" \
      "${qt_options[@]}" >configure.log 2>&1 || { tail -n 60 configure.log >&2; say "configuring Qt failed"; exit 1; }
say "building"
cmake --build build -j "$jobs" >build.log 2>&1 || { grep -B 5 -A 20 -m 3 'FAILED\|error:' build.log >&2; say "building Qt failed"; exit 1; }
cmake --install build >install.log 2>&1 || { tail -n 30 install.log >&2; say "installing Qt failed"; exit 1; }

# Trimmed to what a build against it uses: no documentation, no other
# platforms' mkspecs, no private headers.
rm -rf "$install/doc"
find "$install/mkspecs" -mindepth 1 -maxdepth 1 -type d \
  ! -name common ! -name features ! -name modules ! -name win32-g++ -exec rm -rf {} +
find "$install/include" -mindepth 2 -maxdepth 2 -type d -name "$upstream" -exec rm -rf {} +
usable "$install" || { say "the build finished without Qt Widgets and Qt Test for MinGW"; exit 1; }
echo "$recipe" >"$install/kelvo-qt-recipe.txt"
rm -rf "$prefix"
mv "$install" "$prefix"
say "done in $(($(date +%s) - started)) s: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
