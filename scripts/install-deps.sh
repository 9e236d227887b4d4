#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: packages already
# present are skipped, and the package lists are refreshed at most once.
#   scripts/install-deps.sh            build + Linux tests
#   scripts/install-deps.sh --windows  also the MinGW-w64 cross build and Wine
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang libclang-rt-14-dev clang-format
  libgtest-dev googletest libbenchmark-dev
  libbrotli-dev nlohmann-json3-dev libssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  cups cups-client cups-bsd libcups2-dev
  xvfb xauth openbox x11-utils wmctrl xdotool imagemagick fonts-noto-core
  python3 socat procps
  libpng-dev bubblewrap iproute2 util-linux
)
if [[ "${1:-}" == "--windows" || "${KELO_WINDOWS:-}" == 1 ]]; then
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64)
  # npm fetches the Brotli sources of the Windows build (scripts/fetch-brotli.sh).
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_opts=(-o DPkg::Lock::Timeout=600 -y --no-install-recommends)
$sudo apt-get -o DPkg::Lock::Timeout=600 update
$sudo apt-get "${apt_opts[@]}" install "${missing[@]}"
