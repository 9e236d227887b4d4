#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the shell and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exe=build/release/desktop/kelo-vivid
if [[ -x "$exe" ]]; then exec "$exe"; fi
echo "built; the window host is not part of this build yet" >&2
