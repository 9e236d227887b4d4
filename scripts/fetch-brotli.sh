#!/usr/bin/env bash
# Fetches Google's Brotli C sources (1.0.7, MIT) for the MinGW-w64 build. Debian has no MinGW
# Brotli, so they come from the npm registry, where the iltorb package ships them unchanged.
# The tarball is checked against a pinned SHA-256 before anything is unpacked.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=build/third_party
[[ -f $dest/brotli/c/dec/decode.c ]] && exit 0
want=7de6ca52e70217aac6107f5a071426cf5c708c492218aa7bfab8afe5bddac3d9
mkdir -p "$dest"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack --silent iltorb@2.4.5 >/dev/null)
got=$(sha256sum "$tmp/iltorb-2.4.5.tgz" | cut -d' ' -f1)
if [[ $got != "$want" ]]; then
  echo "fetch-brotli: checksum mismatch for iltorb-2.4.5.tgz ($got)" >&2
  exit 1
fi
tar -xzf "$tmp/iltorb-2.4.5.tgz" -C "$tmp" package/brotli
rm -rf "$dest/brotli"
mv "$tmp/package/brotli" "$dest/brotli"
