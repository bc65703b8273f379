#!/usr/bin/env python3
"""Draws the small icons and maps of the display program tests.

Colours come from the run-time palette, so they import exactly; the marker
colours give transparent and shadow pixels.

    python3 tests/programs/display/make_assets.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TRANSPARENT = (149, 34, 140)
SHADOW = (97, 30, 111)
# Base colours of palette groups 0 (red), 13 (green), 22 (blue), 9 (yellow).
RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
WHITE, GREY = (255, 255, 255), (162, 162, 162)


def write_png(path, width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y)) + b'\xff'

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def solid(colour):
    return lambda x, y: colour


def ring(x, y):
    """See-through: a yellow ring with a shadow below it, transparent elsewhere."""
    d = (x - 15.5) ** 2 + (y - 13.5) ** 2
    if 36 <= d < 144:
        return YELLOW
    if y >= 27 and 6 <= x < 26:
        return SHADOW
    return TRANSPARENT


def shadow_only(x, y):
    return SHADOW if (x // 4 + y // 4) % 2 == 0 else TRANSPARENT


def numbered(colour, n):
    """A tile of one colour with n white bars, so copies can be told apart."""
    def pixel(x, y):
        if 4 <= y < 8 and x % 6 == 2 and x // 6 < n:
            return WHITE
        return colour
    return pixel


ICONS = {
    'red': solid(RED), 'green': solid(GREEN), 'blue': solid(BLUE), 'grey': solid(GREY),
    'ring': ring, 'clear': solid(TRANSPARENT), 'shadow': shadow_only,
    'one': numbered(BLUE, 1), 'two': numbered(BLUE, 2), 'three': numbered(BLUE, 3),
    'four': numbered(BLUE, 4), 'five': numbered(BLUE, 5),
}


def main():
    out = os.path.join(HERE, 'assets')
    os.makedirs(out, exist_ok=True)
    for name, fn in ICONS.items():
        write_png(os.path.join(out, name + '.png'), 32, 32, fn)


if __name__ == '__main__':
    main()
