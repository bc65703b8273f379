#!/usr/bin/env python3
"""The built-in demo plays itself headless: `kesto demo --frames DIR` exits 0,
writes its frames, and its last frame is the finished game (every flower
picked, the gauge gone) pixel for pixel.

    run_demo.py KESTO
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programs"))
from run_program import png_pixels  # noqa: E402


def main():
    kesto = sys.argv[1]
    golden = os.path.join(os.path.dirname(os.path.abspath(__file__)), "last.png")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["KESTO_LANGUAGE"] = "9"
    with tempfile.TemporaryDirectory() as frames:
        result = subprocess.run([kesto, "demo", "--frames", frames], capture_output=True, env=env, timeout=120)
        if result.returncode != 0:
            print(f"demo exited {result.returncode}: {result.stderr.decode(errors='replace')}")
            return 1
        shots = sorted(f for f in os.listdir(frames) if f.endswith(".png"))
        if len(shots) < 10:
            print(f"demo wrote only {shots}")
            return 1
        with open(os.path.join(frames, "frame-last.png"), "rb") as f:
            last = png_pixels(f.read())
        with open(golden, "rb") as f:
            expected = png_pixels(f.read())
        if last != expected:
            print("the demo's last frame differs from tests/demo/last.png")
            return 1
    print("demo ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
