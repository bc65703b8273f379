#!/usr/bin/env python3
"""The Windows run-time's main window shows its own icon under Wine.

Usage, on the X display of the Wine prefix: window_icon_test.py KESTO RUNTIME_EXE

The run-time hands its icon's pixels to the shell as an icon file and puts
the icon the shell makes on its window; Wine gives the X window that icon
as _NET_WM_ICON. The 32 x 32 image there must match the icon's character
art in src/host/resource_images.cpp: transparent where the art is, black
and white exact, each other colour of the art one colour of its own. The
temporary icon files must be gone afterwards.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ART_SOURCE = os.path.join(HERE, "..", "..", "src", "host", "resource_images.cpp")
NAME = "window_icon"


def icon_art():
    """The 32 rows of the run-time's icon, top row first."""
    text = open(ART_SOURCE, encoding="utf-8").read()
    block = re.search(r"kIconArt\[32\] = \{(.*?)\};", text, re.S).group(1)
    rows = re.findall(r'"([^"]*)"', block)
    assert len(rows) == 32 and all(len(r) == 32 for r in rows), "unexpected icon art"
    return rows


def wait_for_window(name, seconds):
    end = time.time() + seconds
    while time.time() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    return None


def icons_of(window):
    """{(width, height): [ARGB, ...]} of the window's _NET_WM_ICON, rows top first."""
    out = subprocess.run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"],
                         capture_output=True, text=True).stdout
    if "=" not in out:
        return {}
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    icons, i = {}, 0
    while i + 2 <= len(values):
        w, h = values[i], values[i + 1]
        icons[(w, h)] = values[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return icons


def compare(art, argb):
    """Differences between the art and the window's 32 x 32 icon, as text lines."""
    problems, colour_of = [], {}
    for y, row in enumerate(art):
        for x, c in enumerate(row):
            p = argb[y * 32 + x]
            alpha, rgb = p >> 24, p & 0xFFFFFF
            if c == ".":
                if alpha != 0:
                    problems.append(f"({x}, {y}) should be transparent: {p:08x}")
                continue
            if alpha != 0xFF:
                problems.append(f"({x}, {y}) should be opaque: {p:08x}")
            expected = {"k": 0x000000, "w": 0xFFFFFF}.get(c)
            if expected is not None and rgb != expected:
                problems.append(f"({x}, {y}) '{c}' should be {expected:06x}: {rgb:06x}")
            if colour_of.setdefault(c, rgb) != rgb:
                problems.append(f"({x}, {y}) '{c}' is {rgb:06x}, elsewhere {colour_of[c]:06x}")
    if len(set(colour_of.values())) != len(colour_of):
        problems.append(f"two colours of the art look the same: {colour_of}")
    return problems


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.environ.get("DISPLAY"):
        print("needs WINEPREFIX and DISPLAY (scripts/windows.sh gives both)")
        return 77
    art = icon_art()
    tmp = tempfile.mkdtemp(prefix="kesto-win32-icon-")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all", KESTO_BACKEND="desktop")
    leftovers = os.path.join(prefix, "drive_c", "users", "*", "**", "KES*.tmp")
    try:
        program = os.path.join(tmp, NAME + ".exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows", os.path.join(HERE, "shown_frame.kes"),
                        "-o", program], check=True, capture_output=True, env=env)
        before = set(glob.glob(leftovers, recursive=True))
        p = subprocess.Popen(["wine", program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ok = True
        window = wait_for_window(NAME, 30)
        icons = icons_of(window) if window else {}
        if not window:
            print("the program's window did not appear")
            ok = False
        elif (32, 32) not in icons:
            print(f"the window has no 32 x 32 icon (sizes: {sorted(icons)})")
            ok = False
        else:
            problems = compare(art, icons[(32, 32)])
            for line in problems[:20]:
                print(line)
            if problems:
                ok = False
            else:
                print("the window's icon is the run-time's icon, pixel for pixel")
        try:
            _, err = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            print("the program did not end")
            return 1
        if p.returncode != 0:
            print(f"exit code {p.returncode}: {err.decode('utf-8', 'replace')}")
            ok = False
        left = set(glob.glob(leftovers, recursive=True)) - before
        if left:
            print(f"temporary icon files left behind: {sorted(left)}")
            ok = False
        return 0 if ok else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
