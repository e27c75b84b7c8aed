#!/usr/bin/env bash
# Builds the Windows version (MinGW-w64) and runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/windows-deps.sh
cmake --preset windows
cmake --build --preset windows
# One Wine server for the whole run, started first and detached: a server that Wine started
# itself for the first test would inherit ctest's output and keep ctest waiting for ever.
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=/usr/lib/wine/wineserver
mkdir -p "$WINEPREFIX" # the server runs in it; the first program fills it
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
ctest --preset windows
