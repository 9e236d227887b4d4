#!/usr/bin/env bash
# Builds the Windows side with MinGW-w64 and runs its tests under Wine.
# Needs the host's build tools from the dev preset (built here if missing) and the packages of
# scripts/install-deps.sh --windows. The Wine prefix lives in build/windows/wineprefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The generators run on this machine during the cross build.
if [[ ! -f build/dev/build.ninja ]]; then cmake --preset dev; fi
cmake --build --preset dev --target aclgen assetgen

bash scripts/fetch-brotli.sh
cmake --preset windows
cmake --build --preset windows

export WINEPREFIX=$root/build/windows/wineprefix
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
logs=$root/build/windows/wine-logs
mkdir -p "$WINEPREFIX" "$logs"

# Our own persistent server: fast start of every test, and no server that an unlucky test
# starts with a pty as its terminal. Its output, like all of Wine's, goes to files.
setsid wineserver -f -p >"$logs/wineserver.log" 2>&1 </dev/null &
server=$!
stop() {
  wineserver -k >/dev/null 2>&1 || true
  wait "$server" 2>/dev/null || true
}
trap stop EXIT
# Creates the prefix on the first run and starts Wine's own services, so that none of them is
# later started by a test with CTest's pipes as its output.
wine wineboot --init >"$logs/wineboot.log" 2>&1 </dev/null

ctest --preset windows
