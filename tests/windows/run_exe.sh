#!/usr/bin/env bash
# Starts the Windows executable under Wine with its standard error in a file, and checks that
# it ends with 101 and the report that the window host is not part of this build.
# usage: run_exe.sh WINE_RUN EXE
set -u
wine_run=$1
exe=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$wine_run" "$exe" some arguments --that "are ignored" >"$tmp/out" 2>"$tmp/err"
rc=$?
want='اجرای کلو ناموفق بود: Runtime("the Windows window and webview host (WebView2) is not part of this build")'
fail=0
if [[ $rc -ne 101 ]]; then echo "exit code $rc, not 101"; fail=1; fi
# The C runtime writes text mode: lines end in CR LF.
if [[ $(tail -n 1 "$tmp/err" | tr -d '\r') != "$want" ]]; then
  echo "the last line on standard error is not the start-up failure:"; fail=1
fi
if [[ -s $tmp/out ]]; then echo "something was written to standard output:"; cat "$tmp/out"; fail=1; fi
echo "--- standard error:"; cat "$tmp/err"
exit $fail
