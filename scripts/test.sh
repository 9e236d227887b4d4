#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds every preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
for preset in dev asan fuzz; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
if [[ -f scripts/test-windows.sh ]]; then bash scripts/test-windows.sh; fi
