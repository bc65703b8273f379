#!/usr/bin/env python3
"""Draws the cursor test's icon and the controls' picture (the other assets
here are drawn by hand).

    python3 tests/desktop/programs/make_assets.py

pointer.png: black left half, white right half, a transparent block in the
top right (rows 0-9, columns 16-31) and one yellow pixel at (5, 7): the hot
spot, which inverts the screen.
stripes.png: 8 x 4, columns red, green, blue, white, repeated: a picture
control stretches it over its rectangle.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "programs"))
import png_assets  # noqa: E402
from png_assets import BLUE, GREEN, RED, TRANSPARENT, WHITE, YELLOW  # noqa: E402

BLACK = (0, 0, 0)


def pointer(x, y):
    if (x, y) == (5, 7):
        return YELLOW
    if x >= 16 and y < 10:
        return TRANSPARENT
    return BLACK if x < 16 else WHITE


png_assets.write_png(os.path.join(HERE, "assets", "pointer.png"), 32, 32, pointer)
png_assets.write_png(os.path.join(HERE, "assets", "stripes.png"), 8, 4, lambda x, y: (RED, GREEN, BLUE, WHITE)[x % 4])
