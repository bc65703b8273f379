#!/usr/bin/env python3
"""Draws the small images and maps of the drawing program tests (and of
the display tests that need a drawn background).

Colours come from the run-time palette, so they import exactly; the marker
colours give transparent and shadow pixels.

    python3 tests/programs/drawing/make_assets.py
"""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "assets")
TRANSPARENT = (149, 34, 140)
SHADOW = (97, 30, 111)
RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
WHITE, GREY = (255, 255, 255), (162, 162, 162)


def write_png(name, width, height, pixel):
    """pixel(x, y) with y counted from the top, as PNG rows are."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y)) + b'\xff'

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(png)


def write_text(name, text):
    with open(os.path.join(HERE, name), 'w') as f:
        f.write(text)


def window(x, y):
    """A picture with a transparent window and a shadow band: red frame,
    shadow in the top rows, transparent in the middle, green at the bottom."""
    if x < 3 or x >= 21:
        return RED
    if y < 4:
        return SHADOW
    if y < 12:
        return TRANSPARENT
    return GREEN


def main():
    os.makedirs(HERE, exist_ok=True)
    write_png("clear.png", 32, 32, lambda x, y: TRANSPARENT)
    write_png("green_bar.png", 64, 16, lambda x, y: GREEN if 2 <= y < 14 else TRANSPARENT)
    write_png("white_dot.png", 16, 16, lambda x, y: WHITE if (x - 7.5) ** 2 + (y - 7.5) ** 2 < 49 else TRANSPARENT)
    write_png("window.png", 24, 16, window)
    write_png("red.png", 32, 32, lambda x, y: RED)
    write_png("ring.png", 32, 32,
              lambda x, y: YELLOW if 36 <= (x - 15.5) ** 2 + (y - 15.5) ** 2 < 144
              else SHADOW if 20 <= y < 26 and 4 <= x < 28 else TRANSPARENT)


if __name__ == "__main__":
    main()
