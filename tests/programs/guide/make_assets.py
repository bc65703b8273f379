#!/usr/bin/env python3
"""Draws the guide's own images (the garden icons and the hero come from
examples/garden/assets).

    python3 tests/programs/guide/make_assets.py
"""
import os
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "assets")
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
import png_assets  # noqa: E402
from png_assets import GREY, TRANSPARENT  # noqa: E402


def frame(x, y):
    """A grey frame, 4 pixels wide, round a transparent middle."""
    return GREY if x < 4 or x >= 28 or y < 4 or y >= 28 else TRANSPARENT


if __name__ == "__main__":
    png_assets.write_png(os.path.join(HERE, "frame.png"), 32, 32, frame)
