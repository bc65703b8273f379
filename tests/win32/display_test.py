#!/usr/bin/env python3
"""The Windows run-time's window under Wine and Xvfb shows the headless frame.

Usage, on the X display of the Wine prefix: display_test.py KESTO RUNTIME_EXE

shown_frame.kes is made into a Windows program and run with its window on
the X display. While it waits, the X server's own picture of the screen
(xwd) must hold the frame that the headless backend composes for the same
program, pixel for pixel, and the run-time's screenshot of its client area
at exit must equal that frame too.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programs"))
import run_program as rp  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def xwd_rows(data):
    """(width, height, rows of RGB bytes) of a 24- or 32-bit TrueColor xwd dump."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    if bits_per_pixel not in (24, 32) or (red_mask, green_mask, blue_mask) != (0xFF0000, 0xFF00, 0xFF):
        raise ValueError(f"unexpected xwd pixel layout: {bits_per_pixel} bits, masks {red_mask:x} {green_mask:x} {blue_mask:x}")
    pixels = data[header_size + ncolors * 12:]
    step, rows = bits_per_pixel // 8, []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        out = bytearray(width * 3)
        # Least significant byte first: blue, green, red (and a pad byte).
        blue, green, red = (0, 1, 2) if byte_order == 0 else (step - 1, step - 2, step - 3)
        out[0::3], out[1::3], out[2::3] = line[red::step], line[green::step], line[blue::step]
        rows.append(bytes(out))
    return width, height, rows


def find_frame(screen, frame):
    """Top-left (x, y) where the frame's pixels lie on the screen, or None."""
    _, sh, srows = screen
    fw, fh, frows = frame
    for y in range(sh - fh + 1):
        at = srows[y].find(frows[0])
        while at >= 0:
            if at % 3 == 0 and all(srows[y + k][at:at + fw * 3] == frows[k] for k in range(fh)):
                return at // 3, y
            at = srows[y].find(frows[0], at + 1)
    return None


def wait_for_window(name, seconds):
    end = time.time() + seconds
    while time.time() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True)
        if found.returncode == 0 and found.stdout.strip():
            return True
        time.sleep(0.2)
    return False


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        print("needs WINEPREFIX and DISPLAY (scripts/windows.sh gives both)")
        return 77
    source = os.path.join(HERE, "shown_frame.kes")
    tmp = tempfile.mkdtemp(prefix="kesto-win32-display-")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all", KESTO_SEED="1")
    try:
        headless = os.path.join(tmp, "headless.png")
        subprocess.run([kesto, "run", "--headless", "--screenshot-at-exit", headless, source], check=True,
                       capture_output=True, env=env)
        program = os.path.join(tmp, "shown_frame.exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows", source, "-o", program], check=True,
                       capture_output=True, env=env)
        shown = os.path.join(tmp, "shown.png")
        run_env = dict(env, KESTO_BACKEND="desktop", KESTO_OPTIONS=f"--screenshot-at-exit {shown}")
        p = subprocess.Popen(["wine", program], env=run_env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ok = True
        frame = rp.png_pixels(rp.read(headless))
        if not wait_for_window("shown_frame", 30):
            print("the program's window did not appear")
            ok = False
        else:
            time.sleep(1.5)  # a few redraw ticks: the frame is on the screen
            dump = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
            where = find_frame(xwd_rows(dump), frame)
            if where is None:
                print(f"the X screen does not show the headless frame ({frame[0]} x {frame[1]})")
                ok = False
            else:
                print(f"the X screen shows the headless frame at {where}")
        try:
            out, err = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            print("the program did not end")
            return 1
        if p.returncode != 0:
            print(f"exit code {p.returncode}: {err.decode('utf-8', 'replace')}")
            ok = False
        taken = rp.png_pixels(rp.read(shown))
        if taken != frame:
            print("the run-time's screenshot differs from the headless frame"
                  if taken else "the run-time wrote no screenshot")
            ok = False
        return 0 if ok else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
