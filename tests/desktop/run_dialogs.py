#!/usr/bin/env python3
"""Desktop checks of the standard dialogs and program windows, run under
Xvfb and driven with xdotool; each program also runs headless with an event
script making the same choices, and both runs must print the same answers.

usage: run_dialogs.py CHECK KESTO XSEND
  files     the file chooser: an open dialog answered by typing a file's
            Linux path (Ctrl+L) gives the program its drive path; a save
            dialog answered with a name without extension gets the filter's
            extension; saving over an existing file asks, and 'y' replaces;
            a place outside every drive is refused in the chooser, and Esc
            cancels (the empty text)
  messages  message boxes answered with Enter (the default button), Esc
            (Cancel, OK when alone, nothing in Abort/Retry/Ignore) and a
            button's letter; the icon asked for is shown (and none when none
            is asked for)
  input     the input dialog at the resource's pixel size, centred on the
            main window with the run-time's frame, its three lines centred;
            End, more text and Enter give the text, Esc gives the empty text
  windows   program windows: each transient for the window it was opened
            from and modal; the frame styles as window hints (dialog type,
            fixed size; without system menu no close box, without caption
            no decorations, resizable, on top); Enter and Esc typed in a
            program window reach the run-time's dialog keys; a message box
            opened while a program window is current is modal over it
  scene     dialog mode: outside its controls the main window shows what the
            headless frame shows (the scene drawn before the first control,
            not what is drawn after)
"""
import os
import re
import subprocess
import sys
import time

from run_desktop import (PROGRAMS, TICK, fail, finish, read_png, run_checks, start_desktop, xdotool, env)

# The file chooser keeps its settings in GSettings; no dconf under Xvfb.
os.environ["GSETTINGS_BACKEND"] = "memory"


def windows_named(title):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                       capture_output=True, text=True)
    return sorted(r.stdout.split(), key=int) if r.returncode == 0 else []


def wait_window(title, process, count=1):
    """The newest of COUNT visible windows named TITLE (a dialog's prompt takes its title)."""
    deadline = time.time() + 20
    while time.time() < deadline:
        if process.poll() is not None:
            fail(f"the program ended (exit {process.returncode}) before '{title}' showed: {process.stderr.read()}")
        found = windows_named(title)
        if len(found) >= count:
            time.sleep(6 * TICK)  # let it take its size and focus
            return found[-1]
        time.sleep(0.05)
    fail(f"no {count} windows named '{title}' (found {len(windows_named(title))})")


def focus(window):
    xdotool("windowfocus", "--sync", window)
    time.sleep(3 * TICK)


def keys(*names):
    xdotool("key", "--delay", "80", *names)
    time.sleep(4 * TICK)


def type_text(text):
    xdotool("type", "--delay", "30", text)
    time.sleep(6 * TICK)


def headless_output(kesto, source, script, options=()):
    r = subprocess.run([kesto, "run", "--headless", "--script", script, *options, source], cwd=PROGRAMS,
                       env=env("headless"), capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        fail(f"headless run of {source} exited {r.returncode}: {r.stderr}")
    return r.stdout


def same_answers(desktop, headless, expected, what):
    if desktop.splitlines() != expected:
        fail(f"{what}: the desktop run printed {desktop.splitlines()}, expected {expected}")
    if headless != desktop:
        fail(f"{what}: headless printed {headless.splitlines()}, the desktop {desktop.splitlines()}")
    print(f"ok: {what}: {len(expected)} answers, the same headless and on the desktop")


def check_files(kesto, xsend, tmp):
    drive = f"{tmp}/c"
    os.makedirs(f"{drive}/DOC")
    with open(f"{drive}/DOC/Letter.txt", "w") as f:
        f.write("x")
    drives = ["--drive", f"C={drive}", "--drive", "Z="]
    p = start_desktop(kesto, "file_dialogs.kes", drives, PROGRAMS)
    pick_files(p, drive)
    out, _ = finish(p, "file dialogs")
    headless = headless_output(kesto, "file_dialogs.kes", "file_dialogs.script", drives)
    same_answers(out, headless, FILE_ANSWERS, "file dialogs")


FILE_ANSWERS = ["open [C:\\DOC\\Letter.txt]", "save [C:\\DOC\\report.txt]", "replace [C:\\DOC\\Letter.txt]", "outside []"]


def pick_files(p, drive):
    """Answers the file dialogs of file_dialogs.kes as check_files describes."""
    focus(wait_window("Pick", p))
    keys("ctrl+l")
    type_text(f"{drive}/DOC/Letter.txt")
    keys("Return")
    focus(wait_window("Keep", p))
    keys("ctrl+a")
    type_text(f"{drive}/DOC/report")
    keys("Return")
    chooser = wait_window("Replace", p)
    focus(chooser)
    type_text("Letter")
    keys("Return")
    focus(wait_window("Replace", p, count=2))  # the overwrite prompt over the chooser
    keys("y")
    chooser = wait_window("Outside", p)
    focus(chooser)
    keys("ctrl+l")
    type_text("/etc/hostname")
    keys("Return")
    focus(wait_window("Outside", p, count=2))  # refused: no drive holds /etc
    keys("Return")
    focus(chooser)
    keys("Escape", "Escape")  # the location field, then the chooser


def read_ppm(path):
    data = open(path, "rb").read()
    header = data.split(b"\n", 3)
    width, height = map(int, header[1].split())
    return width, height, header[3]


def shot(xsend, window, path):
    r = subprocess.run([xsend, "shot", window, path], capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"xsend shot: {r.stderr}")
    return read_ppm(path)


def content_extent(image, button_row):
    """Height of what is drawn above the buttons, and the first column it starts at: an icon
    (48 pixels) stands taller than a line of text."""
    width, height, px = image
    background = px[0:3]
    rows, cols = [], []
    for y in range(min(button_row, height)):
        for x in range(width):
            if max(abs(a - b) for a, b in zip(px[3 * (y * width + x):3 * (y * width + x) + 3], background)) > 40:
                rows.append(y)
                cols.append(x)
    return (max(rows) - min(rows) + 1, min(cols)) if rows else (0, None)


# Caption, keys that answer it, and whether an icon was asked for. Esc does
# nothing in Abort/Retry/Ignore: Enter then answers the same box.
BOXES = [("Stop", ["Return"], True), ("Question", ["Escape"], True), ("Exclamation", ["Escape", "Return"], True),
         ("Information", ["n"], True), ("Plain", ["Escape"], False), ("Retry", ["Return"], False)]


def check_messages(kesto, xsend, tmp):
    p = start_desktop(kesto, "message_boxes.kes", [], PROGRAMS)
    for caption, answer, icon in BOXES:
        box = wait_window(caption, p)
        focus(box)
        image = shot(xsend, box, f"{tmp}/{caption}.ppm")
        tall, left = content_extent(image, image[1] - 45)
        if icon and tall < 40:
            fail(f"{caption}: an icon was asked for, but what shows above the buttons is {tall} pixels high")
        if not icon and not 0 < tall < 30:
            fail(f"{caption}: no icon was asked for, but what shows above the buttons is {tall} pixels high")
        for key in answer:
            keys(key)
    out, _ = finish(p, "message boxes")
    headless = headless_output(kesto, "message_boxes.kes", "message_boxes.script")
    same_answers(out, headless, ["Stop: 7", "Question: 2", "Exclamation: 5", "Information: 7", "Plain: 1", "Retry: 2"],
                 "message boxes")
    print("ok: the Stop, Question, Exclamation and Information boxes show an icon; the others none")


def window_geometry(window):
    out = xdotool("getwindowgeometry", window)
    x, y = re.search(r"Position: (-?\d+),(-?\d+)", out).groups()
    w, h = re.search(r"Geometry: (\d+)x(\d+)", out).groups()
    return int(x), int(y), int(w), int(h)


def dark_columns(image, top, bottom):
    """First and last column with dark (text) pixels between rows TOP and BOTTOM."""
    width, height, px = image
    cols = [x for x in range(width) for y in range(top, min(bottom, height))
            if max(px[3 * (y * width + x):3 * (y * width + x) + 3]) < 100]
    return (min(cols), max(cols)) if cols else None


def check_input(kesto, xsend, tmp):
    p = start_desktop(kesto, "input_dialog.kes", [], PROGRAMS)
    main = wait_window("input_dialog", p)
    dialog = wait_window("Name", p)
    x, y, w, h = window_geometry(dialog)
    if (w, h) != (369, 133):
        fail(f"the input dialog's client area is {w} x {h}, the resource gives 369 x 133")
    # Centred on the main window (moved away from the screen's centre), with
    # the run-time's frame (4 pixels, a 22-pixel title) around the client:
    # the window table's and the window system's rectangles differ by a frame.
    mx, my, mw, mh = window_geometry(main)
    main_centre, centre = (mx + mw / 2, my + mh / 2), (x + w / 2, y + h / 2)
    if abs(main_centre[0] - 640) < 100 or abs(main_centre[1] - 512) < 100:
        fail(f"the main window {mx},{my} {mw}x{mh} was not moved away from the screen's centre")
    if abs(centre[0] - main_centre[0]) > 6 or abs(centre[1] - main_centre[1]) > 30:
        fail(f"the input dialog's client area {x},{y} {w}x{h} is not centred on the main window {mx},{my} {mw}x{mh}")
    image = shot(xsend, dialog, f"{tmp}/input.ppm")
    # The three lines at rows 11, 26 and 41 (dialog units 7, 16, 25), 13 high.
    for top, text in ((11, "Your name?"), (26, "Second line"), (41, "Third")):
        cols = dark_columns(image, top, top + 13)
        if cols is None or abs((cols[0] + cols[1] + 1) / 2 - (6 + 363) / 2) > 3:
            fail(f"the line '{text}' is drawn across columns {cols}, not centred in 6..363")
    focus(dialog)
    keys("End")
    type_text(" Lee")
    keys("Return")
    focus(wait_window("Again", p))
    keys("Escape")
    out, _ = finish(p, "input dialog")
    headless = headless_output(kesto, "input_dialog.kes", "input_dialog.script")
    same_answers(out, headless, ["input [Ann Lee]", "cancelled []"], "input dialog")
    print("ok: the input dialog is 369 x 133, centred on the main window, with its lines centred")


def props(window):
    r = subprocess.run(["xprop", "-id", window, "WM_TRANSIENT_FOR", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE",
                        "_MOTIF_WM_HINTS", "WM_NORMAL_HINTS"], capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"xprop: {r.stderr}")
    return r.stdout


def transient_for(text):
    m = re.search(r"WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)", text)
    return int(m.group(1), 16) if m else None


def motif(text):
    """(functions, decorations) of _MOTIF_WM_HINTS, or None when it is not set."""
    m = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", text)
    if not m:
        return None
    fields = [int(v, 0) for v in m.group(1).split(", ")]
    return fields[1], fields[2]


def can_close(functions):
    """Motif functions: with bit 1 (all) set, the other bits are the ones taken away."""
    return bool(functions & 32) != bool(functions & 1)


def fixed_size(text):
    lo = re.search(r"minimum size: (\d+) by (\d+)", text)
    hi = re.search(r"maximum size: (\d+) by (\d+)", text)
    return bool(lo and hi and lo.groups() == hi.groups())


def check_windows(kesto, xsend, tmp):
    p = start_desktop(kesto, "window_frames.kes", [], PROGRAMS)
    inner = wait_window("Inner", p)
    outer = wait_window("Outer", p)
    main = subprocess.run(["xdotool", "search", "--name", "^window_frames$"], capture_output=True, text=True).stdout.split()
    o, i = props(outer), props(inner)
    if transient_for(o) not in [int(m) for m in main]:
        fail(f"Outer is transient for {transient_for(o)}, not the main window {main}")
    if transient_for(i) != int(outer):
        fail(f"Inner is transient for {transient_for(i)}, not Outer ({int(outer)})")
    for name, text in (("Outer", o), ("Inner", i)):
        if "_NET_WM_STATE_MODAL" not in text:
            fail(f"{name} is not modal: {text}")
    if "_NET_WM_WINDOW_TYPE_DIALOG" not in o or not fixed_size(o) or (motif(o) and not can_close(motif(o)[0])):
        fail(f"Outer should be a fixed-size dialog with the full frame: {o}")
    if "_NET_WM_WINDOW_TYPE_NORMAL" not in i or fixed_size(i) or "_NET_WM_STATE_ABOVE" not in i:
        fail(f"Inner should be a resizable normal window on top: {i}")
    hints = motif(i)
    if hints is None or hints[1] != 0 or can_close(hints[0]):
        fail(f"Inner should have no decorations and no close function: _MOTIF_WM_HINTS {hints}")
    focus(inner)
    keys("Return")
    time.sleep(4 * TICK)
    keys("Escape")
    box = wait_window("Over Inner", p)
    b = props(box)
    if transient_for(b) != int(inner) or "_NET_WM_STATE_MODAL" not in b:
        fail(f"the message box should be modal over Inner ({int(inner)}): {b}")
    focus(box)
    keys("Return")
    out, _ = finish(p, "program windows")
    headless = headless_output(kesto, "window_frames.kes", "window_frames.script")
    same_answers(out, headless, ["Enter pressed OK", "Esc activated Inner", "box over Inner: 1"], "program windows")
    print("ok: program windows are transient for their parent and modal, with their frames as window hints")


def check_scene(kesto, xsend, tmp):
    source = os.path.join(os.path.dirname(PROGRAMS), "..", "programs", "controls", "dialog_mode.kes")
    cwd = os.path.dirname(os.path.abspath(source))
    r = subprocess.run([kesto, "run", "--headless", f"--screenshot=30:{tmp}/h.png", f"--dump-controls=30:{tmp}/h.controls",
                        "dialog_mode.kes"], cwd=cwd, env=env("headless"), capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        fail(f"headless dialog_mode: {r.stderr}")
    p = start_desktop(kesto, "dialog_mode.kes", [f"--screenshot=30:{tmp}/d.png"], cwd)
    finish(p, "dialog mode", timeout=60)
    hw, hh, hrows = read_png(f"{tmp}/h.png")
    dw, dh, drows = read_png(f"{tmp}/d.png")
    if (hw, hh) != (dw, dh):
        fail(f"dialog mode: window {dw}x{dh}, headless {hw}x{hh}")
    boxes = []
    for line in open(f"{tmp}/h.controls").read().splitlines():
        m = re.match(r"\d+ \S+ parent=0 at=(-?\d+),(-?\d+) size=(\d+)x(\d+)", line)
        if m:
            x, y, w, h = map(int, m.groups())
            boxes.append((x - 4, y - 4, x + w + 4, y + h + 4))  # and the theme's shadow
    if not boxes:
        fail("dialog mode: the headless dump shows no control of the main window")
    inside = lambda x, y: any(l <= x < r and t <= y < b for l, t, r, b in boxes)
    for y in range(dh):
        for x in range(dw):
            if not inside(x, y) and drows[y][3 * x:3 * x + 3] != hrows[y][3 * x:3 * x + 3]:
                fail(f"dialog mode: pixel ({x}, {y}) is {tuple(drows[y][3 * x:3 * x + 3])} in the window, "
                     f"{tuple(hrows[y][3 * x:3 * x + 3])} headless")
    print(f"ok: dialog mode: {dw}x{dh} equal to headless outside {len(boxes)} control(s)")


CHECKS = {"files": check_files, "messages": check_messages, "input": check_input, "windows": check_windows,
          "scene": check_scene}


if __name__ == "__main__":
    sys.exit(run_checks(CHECKS, __doc__))
