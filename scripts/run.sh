#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the shell and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec build/release/desktop/kelo-vivid
