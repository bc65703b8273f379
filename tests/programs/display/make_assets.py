#!/usr/bin/env python3
"""Draws the small icons and maps of the display program tests.

    python3 tests/programs/display/make_assets.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from png_assets import BLUE, GREEN, GREY, RED, SHADOW, TRANSPARENT, WHITE, YELLOW, write_png  # noqa: E402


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
