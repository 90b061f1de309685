#!/usr/bin/env bash
# Usage: scripts/check-package.sh [BUILD]   (BUILD: the build folder, default build)
#
# Makes the Debian package (make package), checks its desktop entry and
# AppStream metainfo with their validators and the package with lintian
# (no error and no warning), then tries it unpacked as an ordinary user
# (scripts/try-installed.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"

cmake --build "$build" --target package > "$build/package.log" 2>&1 || { cat "$build/package.log"; exit 1; }
deb="$build/kelvo_$(sed -n 's/^project(kelvo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "check-package: no $deb" >&2; exit 1; }

desktop-file-validate "$root/packaging/org.kelvo.Kelvo.desktop"
appstreamcli validate --no-net "$root/packaging/org.kelvo.Kelvo.metainfo.xml"
# lintian warns that it runs as root (CI does); that is no finding.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "check-package: lintian found no error or warning in $(basename "$deb")"

"$root/scripts/try-installed.sh" "$deb"
