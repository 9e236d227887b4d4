#!/usr/bin/env bash
# Builds the benchmark programs of the dev preset and prints the shell's start-up figures:
# exec -> page load and UI PSS against a minimal WebKitGTK program (ratios of one run), then the
# time build_context takes.  ROUNDS=N sets the rounds of the comparison (default 20).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target kelo-vivid-probe bench_host_minimal_webkit bench_host_context
bin=build/dev/bench/host
web_dist=$(sed -n 's/^KELO_WEB_DIST:PATH=//p' build/dev/CMakeCache.txt)
python3 bench/host/compare.py "$bin/kelo-vivid-probe" "$bin/bench_host_minimal_webkit" \
  "$web_dist" "${ROUNDS:-20}"
"$bin/bench_host_context" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
