#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest. Wine's output goes to files first and is copied
# out only after the program has ended: a Wine helper process can hold an inherited pipe open
# for ever, and CTest reads the test's output through a pipe.
set -u
if [[ -z ${WINEPREFIX:-} ]]; then
  echo "wine-run: WINEPREFIX is not set (scripts/test-windows.sh sets it up)" >&2
  exit 125
fi
export WINEDEBUG=${WINEDEBUG:--all}
tmp=$(mktemp -d)
wine "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
rc=$?
cat "$tmp/out"
cat "$tmp/err" >&2
rm -rf "$tmp"
exit $rc
