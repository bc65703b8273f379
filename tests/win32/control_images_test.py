#!/usr/bin/env python3
"""Icons and pictures in the Windows backend's controls under Wine and Xvfb:
tests/desktop/programs/every_control.kes as a Windows program, on the X
server's picture of its window (xwd). The static icon fills its 32 x 32
rectangle with the red icon, the icon button shows it at its centre, and
the picture control (owner-drawn) shows its 8 stripe columns stretched to
the control, 7 pixels each, over the whole rectangle the window table gives.

Usage, on the X display of the Wine prefix: control_images_test.py KESTO RUNTIME_EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from display_test import xwd_rows  # noqa: E402
from user_input_test import PROGRAMS, find_window, shown_controls  # noqa: E402

RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
STRIPES = [RED, GREEN, BLUE, WHITE] * 2  # assets/stripes.png, left to right


def wrong_pixels(rows, box, expected):
    """The pixels of box (left, top, right, bottom) that differ from expected(x, y)."""
    left, top, right, bottom = box
    pixel = lambda x, y: tuple(rows[y][3 * x:3 * x + 3])
    return [(x, y, pixel(x, y)) for y in range(top, bottom) for x in range(left, right)
            if pixel(x, y) != expected(x, y)]


def window_picture(kesto, env, tmp):
    program = os.path.join(tmp, "every_control.exe")  # the window's title is the program's name
    subprocess.run([kesto, "build", "--embed", "--target", "windows", os.path.join(PROGRAMS, "every_control.kes"),
                    "-o", program], check=True, capture_output=True, env=env)
    p = subprocess.Popen(["wine", program], env=dict(env, KESTO_BACKEND="desktop", KESTO_OPTIONS="--max-ticks 100"),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window("every_control", p)
        time.sleep(1.5)
        return subprocess.run(["xwd", "-id", window, "-silent"], capture_output=True, check=True).stdout
    finally:
        try:
            p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()


def check(kesto, env, tmp):
    dump = os.path.join(tmp, "every.controls")
    subprocess.run([kesto, "run", "--headless", f"--dump-controls=15:{dump}", "--max-ticks", "20", "every_control.kes"],
                   cwd=PROGRAMS, capture_output=True, env=env, timeout=60)
    at = {kind: box for kind, *box in shown_controls(dump)}
    if not all(kind in at for kind in ("icon", "icon-button", "picture")):
        return f"the headless dump lacks a control: it has {sorted(at)}"
    try:
        _, _, rows = xwd_rows(window_picture(kesto, env, tmp))
    except RuntimeError as e:
        return str(e)
    errors = []
    wrong = wrong_pixels(rows, at["icon"], lambda x, y: RED)
    if wrong:
        errors.append(f"the static icon at {at['icon']} has {len(wrong)} pixels not red, first {wrong[:3]}")
    left, top, right, bottom = at["icon-button"]
    cx, cy = (left + right) // 2, (top + bottom) // 2
    wrong = wrong_pixels(rows, (cx - 8, cy - 8, cx + 8, cy + 8), lambda x, y: RED)
    if wrong:
        errors.append(f"the icon button's centre has {len(wrong)} pixels not red, first {wrong[:3]}")
    left, top, right, bottom = at["picture"]
    column = lambda x, y: STRIPES[(x - left) * len(STRIPES) // (right - left)]
    wrong = wrong_pixels(rows, at["picture"], column)
    if wrong:
        errors.append(f"the picture at {at['picture']} has {len(wrong)} pixels off its stripes, first {wrong[:3]}")
    return "; ".join(errors) or None


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        print("needs WINEPREFIX and DISPLAY (scripts/windows.sh gives both)")
        return 77
    tmp = tempfile.mkdtemp(prefix="kesto-win32-images-")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all")
    try:
        error = check(kesto, env, tmp)
        print(error or "ok: the icon in the static and the button, the picture stretched over its control")
        return 1 if error else 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
