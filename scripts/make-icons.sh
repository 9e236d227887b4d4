#!/usr/bin/env bash
# Draws the Kelo brand mark of web-dist/brand/kelo.svg (an amber rounded square with a dark "K"
# of three round-capped strokes, scaled from its 96-unit grid) and writes the shell's icons. Run
# again after changing the mark; the outputs are committed so the build needs no ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../desktop/icons"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 1024x1024 xc:none \
  -fill '#f5b800' -draw 'roundrectangle 0,0 1023,1023 213,213' \
  -fill none -stroke '#1c2430' -strokewidth 96 \
  -draw 'stroke-linecap round stroke-linejoin round
         line 320,235 320,789 line 320,533 640,235 line 448,427 683,789' \
  "PNG32:$work/master.png"

mark() { convert "$work/master.png" -filter Lanczos -resize "$1x$1" -strip "PNG32:$2"; }
mark 32 32x32.png
mark 128 128x128.png
mark 256 128x128@2x.png

sizes=(16 24 32 48 64 256)
for s in "${sizes[@]}"; do mark "$s" "$work/$s.png"; done

# An ICO directory whose every image is a 32-bit PNG (ImageMagick would store the small ones as
# BMP), so the Windows resource compiler and the Linux decoder read the same bytes.
python3 - "$work" "${sizes[@]}" <<'PY'
import struct, sys
work, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
blobs = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
out = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for s, b in zip(sizes, blobs):
    out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(b), offset)
    offset += len(b)
open("icon.ico", "wb").write(out + b"".join(blobs))
PY
