#!/usr/bin/env python3
"""Writes the icon files of the window-icon tests into the given directory.

colours.ico   16 px BMP and 32/48 px PNG images, 32 bits with alpha; the 32 px one has a red top
              half (opaque) and a blue bottom half (alpha 128), so row order, channel order and
              alpha all show.
opaque24.ico  32 px, 24 bits without alpha: green, the left half cut away by the mask.
mono.ico      32 px, 1 bit: no colour bitmap.
"""
import struct
import sys
import zlib
from pathlib import Path


def png(size, pixel):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def padded(row):
    return row + b"\x00" * (-len(row) % 4)


def mask_rows(size, transparent):
    out = b""
    for y in reversed(range(size)):
        bits = 0
        row = bytearray()
        for x in range(size):
            bits = bits << 1 | (1 if transparent(x, y) else 0)
            if x % 8 == 7:
                row.append(bits)
                bits = 0
        out += padded(bytes(row))
    return out


def bmp(size, bits, pixel, transparent, palette=b""):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette) // 4, 0)
    rows = b""
    for y in reversed(range(size)):
        if bits == 1:
            row = bytearray()
            acc = 0
            for x in range(size):
                acc = acc << 1 | pixel(x, y)
                if x % 8 == 7:
                    row.append(acc)
                    acc = 0
            rows += padded(bytes(row))
        else:
            rows += padded(b"".join(bytes(pixel(x, y)) for x in range(size)))
    return header + palette + rows + mask_rows(size, transparent)


def ico(images):
    """images: (size, bits, data)"""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bits, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def main(out):
    out.mkdir(parents=True, exist_ok=True)
    red_blue = lambda x, y: (255, 0, 0, 255) if y < 16 else (0, 0, 255, 128)
    (out / "colours.ico").write_bytes(ico([
        (16, 32, bmp(16, 32, lambda x, y: (0, 255, 0, 255), lambda x, y: False)),  # BGRA
        (32, 32, png(32, red_blue)),
        (48, 32, png(48, lambda x, y: (255, 255, 255, 255))),
    ]))
    (out / "opaque24.ico").write_bytes(ico([
        (32, 24, bmp(32, 24, lambda x, y: (0, 255, 0), lambda x, y: x < 16)),
    ]))
    (out / "mono.ico").write_bytes(ico([
        (32, 1, bmp(32, 1, lambda x, y: (x + y) % 2, lambda x, y: False,
                    palette=b"\x00\x00\x00\x00\xff\xff\xff\x00")),
    ]))


if __name__ == "__main__":
    main(Path(sys.argv[1]))
