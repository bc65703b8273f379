#!/usr/bin/env python3
"""Draws the small images and maps of the drawing program tests (and of
the display tests that need a drawn background).

    python3 tests/programs/drawing/make_assets.py
"""
import os
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "assets")
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import png_assets  # noqa: E402
from png_assets import GREEN, RED, SHADOW, TRANSPARENT, WHITE, YELLOW  # noqa: E402


def write_png(name, width, height, pixel):
    png_assets.write_png(os.path.join(HERE, name), width, height, pixel)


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
