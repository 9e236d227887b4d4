#!/usr/bin/env bash
# Soak of the real shell under Xvfb: CALLS mixed invokes from its page (default 100000), with
# the UI process's RSS, PSS and open descriptors sampled every EVERY calls (default 1000).
# Needs root (a private network namespace). Prints first/last/max and the slope of each.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target kelo-vivid-e2e
python3 tests/e2e/soak.py build/dev/tests/e2e/kelo-vivid-e2e "${CALLS:-100000}" "${EVERY:-1000}"
