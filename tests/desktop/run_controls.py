#!/usr/bin/env python3
"""Desktop checks of the controls, run under Xvfb: the program's buttons,
check boxes, radio buttons, edits and static texts are GTK widgets at the
pixels the window table gives them, and real X input on them reaches the
program as the notifications it reads.

usage: run_controls.py CHECK KESTO XSEND
  widgets  clicks on a push button, a check box (twice) and the second of
           two radio buttons, the second row of a list box, the last item
           of a drop-down list, the channel of a trackbar right of its
           thumb (a page: a fifth of the range, read as 0.2), text typed into an edit, then Quit: the
           program logs each click with the check state or the item text it
           reads, and the edit's text; a Yes/No box whose default is No answered with
           Enter gives No, an OK/Cancel box answered with Esc gives Cancel, the
           input dialog's initial text with more typed and Enter comes back
  layout   the controls of programs/controls.kes are drawn where the
           window table places them (within 2 pixels)
  every    one control of every kind (programs/every_control.kes) drawn
           where the window table places it, within 2 pixels, and where
           the golden reference programs/every_control_layout.png has it;
           the icons and the picture in their colours, the progress bar
           half filled, the group box's text in its 24-pixel font, the
           static text in the colours the program gave,
           and a hidden button not drawn
  window   a program window's button and close box reach the program
  dbcs     programs/dbcs_edit.kes: in code page 932, "-" typed after two
           kanji lands at byte 4 of the text the program reads; the program
           appends to the text, the caret stays after "-" and "+" typed
           there lands at byte 5
  editors  programs/editors.kes: Tab from Start skips a disabled button,
           stops at a read-only edit, then the multi-line edit, where two
           lines are typed (Enter starts the second), then the rich
           editor, where text typed after its bold word is bold too; a
           double click on a list row picks it once; the wheel scrolls the
           list to its end and a click picks its last row; Tab goes on to
           the plain-text editor, where a Tab is typed between two letters,
           and Shift+Tab goes back; a click on a static text reaches the
           program, and a click between the controls reaches the scene (and
           only that one); the program reads back the edit's text
           with CR LF, the rich editor's RTF and the plain text; the run's
           recording replays headless to the same console output
  typeahead programs/typeahead.kes, a program busy between its waits: a
           letter, Tab and two letters typed at once; the letter is in the
           first edit, the two after Tab in the second
"""
import re
import subprocess
import sys
import time

from run_desktop import (PROGRAMS, TICK, close, env, fail, find_window, finish, geometry, read_png, run_checks, run_headless,
                         start_desktop, wait_for_geometry, xdotool)


def click(window, x, y):
    xdotool("mousemove", "--window", window, str(x), str(y))
    time.sleep(2 * TICK)
    xdotool("click", "1")
    time.sleep(6 * TICK)


def answer_box(title, key, process):
    box = find_window(title, process)
    xdotool("windowfocus", "--sync", box)
    time.sleep(4 * TICK)
    xdotool("key", key)


# Centres of the controls (client pixels) as the window table places them.
PRESS, CHECK, SECOND, EDIT, QUIT = (80, 276), (60, 244), (60, 180), (256, 276), (240, 180)
LIST_SECOND_ROW, COMBO, TRACK_NEAR_END = (400, 192 + 24), (400, 148), (180, 112)


WIDGETS_LOG = ["press clicked", "check on", "second radio, first off", "check off", "list [pear]", "combo [green]",
               "track at 0.2", "edit [hello]", "yes/no: 7", "ok/cancel: 2", "input [Ann Lee]"]


def check_widgets(kesto, xsend, tmp):
    p = start_desktop(kesto, "controls.kes", [], PROGRAMS)
    use_widgets(p)
    out, _ = finish(p, "controls")
    if out.splitlines() != WIDGETS_LOG:
        fail(f"the program logged {out.splitlines()}, expected {WIDGETS_LOG}")
    print(f"ok: {len(WIDGETS_LOG)} lines as the user acted")


def use_widgets(p):
    """The user's actions on controls.kes, as check_widgets describes them."""
    window = find_window("controls", p)
    wait_for_geometry(window, (480, 320))
    xdotool("windowfocus", "--sync", window)
    time.sleep(4 * TICK)
    click(window, *PRESS)
    click(window, *CHECK)
    click(window, *SECOND)
    click(window, *CHECK)
    click(window, *EDIT)
    xdotool("type", "--delay", "60", "hello")
    time.sleep(4 * TICK)
    click(window, *LIST_SECOND_ROW)
    click(window, *COMBO)
    xdotool("key", "--delay", "120", "End", "Return")  # the last item
    time.sleep(6 * TICK)
    click(window, *TRACK_NEAR_END)
    click(window, *QUIT)
    answer_box("Ask", "Return", p)
    answer_box("Tell", "Escape", p)
    answer_box("Name", "End", p)
    xdotool("type", "--delay", "60", " Lee")
    xdotool("key", "Return")


def control_rectangles(dump):
    """(kind, left, top, width, height) of every control of the main window."""
    found = []
    for line in open(dump).read().splitlines():
        m = re.match(r"\d+ (\S+) parent=0 at=(-?\d+),(-?\d+) size=(\d+)x(\d+) client=\S+ visible", line)
        if m:
            found.append((m.group(1), *map(int, m.groups()[1:])))
    return found


def drawn_box(rows, width, height, left, top, right, bottom):
    """The smallest rectangle holding every pixel that is not the black scene."""
    xs, ys = [], []
    for y in range(max(top, 0), min(bottom, height)):
        for x in range(max(left, 0), min(right, width)):
            if rows[y][3 * x:3 * x + 3] != b"\0\0\0":
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def check_layout(kesto, xsend, tmp):
    run_headless(kesto, "controls.kes", [f"--dump-controls=15:{tmp}/h.controls", "--max-ticks", "20"], PROGRAMS)
    p = start_desktop(kesto, "controls.kes", [f"--screenshot=15:{tmp}/d.png", "--max-ticks", "20"], PROGRAMS)
    finish(p, "controls layout", timeout=60)
    width, height, rows = read_png(f"{tmp}/d.png")
    controls = control_rectangles(f"{tmp}/h.controls")
    if len(controls) != 11:
        fail(f"the headless dump has {len(controls)} shown controls, expected 11")
    margin = 6  # room around each control; they lie further apart than that
    for kind, left, top, w, h in controls:
        box = drawn_box(rows, width, height, left - margin, top - margin, left + w + margin, top + h + margin)
        want = (left, top, left + w, top + h)
        if box is None or any(abs(a - b) > 2 for a, b in zip(box, want)):
            fail(f"{kind}: drawn at {box}, the window table has {want}")
    print(f"ok: {len(controls)} controls where the window table places them")


def layout_boxes(width, height, rows, controls, margin):
    """The drawn box of each control, looked for a margin around its rectangle."""
    return [drawn_box(rows, width, height, left - margin, top - margin, left + w + margin, top + h + margin)
            for _, left, top, w, h in controls]


def check_every(kesto, xsend, tmp):
    run_headless(kesto, "every_control.kes", [f"--dump-controls=15:{tmp}/h.controls", "--max-ticks", "20"], PROGRAMS)
    p = start_desktop(kesto, "every_control.kes", [f"--screenshot=15:{tmp}/d.png", "--max-ticks", "20"], PROGRAMS)
    finish(p, "every control", timeout=60)
    controls = control_rectangles(f"{tmp}/h.controls")
    kinds = sorted({kind for kind, *_ in controls})
    if len(controls) != 22 or len(kinds) != 22:
        fail(f"the headless dump has {len(controls)} shown controls of {len(kinds)} kinds, expected 22 of 22")
    margin = 3  # the controls lie 4 pixels apart or more
    drawn = layout_boxes(*read_png(f"{tmp}/d.png"), controls, margin)
    golden = layout_boxes(*read_png(f"{PROGRAMS}/every_control_layout.png"), controls, margin)
    for (kind, left, top, w, h), box, kept in zip(controls, drawn, golden):
        want = (left, top, left + w, top + h)
        for name, b in (("drawn", box), ("in the golden reference", kept)):
            if b is None or any(abs(x - y) > 2 for x, y in zip(b, want)):
                fail(f"{kind}: {name} at {b}, the window table has {want}")
    width, height, rows = read_png(f"{tmp}/d.png")
    pixels = lambda left, top, w, h: [rows[y][3 * x:3 * x + 3] for y in range(top, top + h) for x in range(left, left + w)]
    _, left, top, w, h = next(c for c in controls if c[0] == "text")
    inside = pixels(left, top, w, h)
    blue = sum(p == b"\0\0\xff" for p in inside)
    red = sum(p[0] > 160 and p[1] < 60 for p in inside)
    if blue < len(inside) * 3 // 4 or red < 10:
        fail(f"the red on blue static text has {blue} blue and {red} red pixels of {len(inside)}")
    at = {kind: (left, top, w, h) for kind, left, top, w, h in controls}
    pixel = lambda x, y: tuple(rows[y][3 * x:3 * x + 3])
    red, green, blue, white = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
    for kind in ("icon", "icon-button"):  # the red icon, centred
        left, top, w, h = at[kind]
        if pixel(left + w // 2, top + h // 2) != red:
            fail(f"{kind}: {pixel(left + w // 2, top + h // 2)} at its centre, expected the icon's red")
    left, top, w, h = at["picture"]  # 8 columns stretched to 7 pixels each
    columns = [pixel(left + 7 * i + 3, top + h // 2) for i in range(8)]
    if columns != [red, green, blue, white] * 2:
        fail(f"the picture's columns are {columns}")
    left, top, w, h = at["group"]  # its text 24 pixels high: glyphs from the cap to the descender of "p"
    dark = [y for y in range(top, top + h) for x in range(left, left + w) if max(pixel(x, y)) < 96]
    if not dark or max(dark) - min(dark) + 1 < 16:  # 13 rows at the default 13 pixels, 18 at 24
        fail(f"the group box's 24-pixel text spans {dark and max(dark) - min(dark) + 1} rows")
    left, top, w, h = at["progress"]  # half full
    if pixel(left + w // 4, top + h // 2) == pixel(left + 3 * w // 4, top + h // 2):
        fail("the progress bar at 0.5 shows no fill in its left half")
    hidden = re.search(r"^\d+ button parent=0 at=(\d+),(\d+) size=(\d+)x(\d+) client=\S+ tabstop text=\"Hidden\"",
                       open(f"{tmp}/h.controls").read(), re.M)
    if not hidden or any(p != b"\0\0\0" for p in pixels(*map(int, hidden.groups()))):
        fail(f"the hidden button {hidden and hidden.groups()} is drawn, or the dump lacks it")
    print(f"ok: {len(controls)} controls of every kind where the window table and the reference have them, "
          "their icons, picture, fill, font and colours, the hidden button not drawn")


def check_editors(kesto, xsend, tmp):
    p = start_desktop(kesto, "editors.kes", ["--record", f"{tmp}/editors.rec"], PROGRAMS)
    window = find_window("editors", p)
    wait_for_geometry(window, (480, 320))
    xdotool("windowfocus", "--sync", window)
    time.sleep(4 * TICK)
    for _ in range(2):
        xdotool("key", "Tab")
        time.sleep(3 * TICK)
    xdotool("type", "--delay", "60", "one")
    xdotool("key", "Return")
    xdotool("type", "--delay", "60", "two")
    time.sleep(3 * TICK)
    xdotool("key", "Tab")
    time.sleep(3 * TICK)
    xdotool("key", "ctrl+End")
    xdotool("type", "--delay", "60", " more")
    time.sleep(3 * TICK)
    xdotool("mousemove", "--window", window, "60", str(128 + 26))  # the second row
    time.sleep(2 * TICK)
    xdotool("click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(6 * TICK)
    xdotool("click", "--repeat", "12", "--delay", "40", "5")  # the wheel, down to the end
    time.sleep(4 * TICK)
    click(window, 60, 128 + 120 - 8)  # the bottom row
    xdotool("key", "Tab")
    time.sleep(3 * TICK)
    xdotool("type", "--delay", "60", "a")
    xdotool("key", "--delay", "120", "Tab")
    xdotool("type", "--delay", "60", "b")
    xdotool("key", "shift+Tab")
    time.sleep(3 * TICK)
    click(window, 392, 16)  # the static text
    click(window, 300, 280)  # between the controls
    click(window, 436, 300)  # Quit
    out, _ = finish(p, "editors")
    lines = out.splitlines()
    expected = ["focus 3", "focus 4", "focus 5", "focus 6", "list [item 2]", "list [item 12]", "focus 7", "focus 6",
                "label clicked", "scene clicked", "focus 8", "memo [one", "two] 8"]
    if lines[:len(expected)] != expected:
        fail(f"the program logged {lines}, expected it to begin {expected}")
    rich = out[out.index("rich ["):out.index("plain [")]
    for part in ("{\\rtf1", "plain \\b bold more}"):  # typing continues the format before the caret
        if part not in rich:
            fail(f"the rich editor's RTF {rich!r} lacks {part!r}")
    if lines[-1] != "plain [a\tb]":
        fail(f"the plain-text editor has {lines[-1]!r}, expected a Tab between a and b")
    r = subprocess.run([kesto, "run", "--headless", "--replay", f"{tmp}/editors.rec", "editors.kes"], cwd=PROGRAMS,
                       env=env("headless"), capture_output=True, text=True, timeout=60)
    if r.returncode != 0 or r.stdout != out:
        fail(f"the recording replays headless with exit {r.returncode} and {r.stdout!r}: {r.stderr}")
    print("ok: Tab order, two typed lines, rich text in bold after its bold word, one pick per double click, "
          "a scrolled pick, a typed Tab, the same headless from the recording")


def check_dbcs(kesto, xsend, tmp):
    p = start_desktop(kesto, "dbcs_edit.kes", [], PROGRAMS)
    window = find_window("dbcs_edit", p)
    wait_for_geometry(window, (480, 320))
    xdotool("windowfocus", "--sync", window)
    time.sleep(4 * TICK)
    click(window, 60, 320 - 256 - 11)  # the edit
    xdotool("key", "--delay", "80", "Home", "Right", "Right")  # after the two kanji
    xdotool("type", "--delay", "60", "-")
    time.sleep(6 * TICK)
    xdotool("type", "--delay", "60", "+")
    time.sleep(6 * TICK)
    click(window, 72, 320 - 32 - 12)  # Quit
    out, _ = finish(p, "double-byte edit")
    # Bytes: the kanji are four, "-" typed after them is the fifth (at 4);
    # the caret kept after it takes "+" at 5.
    if out.splitlines() != ["typed 8 4", "then 10 5"]:
        fail(f"the program logged {out.splitlines()}, expected ['typed 8 4', 'then 10 5']")
    print("ok: the edit's text and caret in bytes of code page 932")


def check_window(kesto, xsend, tmp):
    p = start_desktop(kesto, "tool_window.kes", [], PROGRAMS)
    window = find_window("Tool", p)
    # Under Xvfb the main window has no frame: its 480 x 320 less 16 on each
    # side, less the table's 4-pixel frame and 22-pixel title, is the client.
    wait_for_geometry(window, (440, 258))
    time.sleep(4 * TICK)
    click(window, 220, 129)  # the centred button's centre
    close(xsend, window)
    out, _ = finish(p, "program window")
    expected = ["go clicked", "asked to close Tool"]
    if out.splitlines() != expected:
        fail(f"the program logged {out.splitlines()}, expected {expected}")
    print("ok: the program window's button and close box reach the program")


def check_typeahead(kesto, xsend, tmp):
    p = start_desktop(kesto, "typeahead.kes", [], PROGRAMS)
    window = find_window("typeahead", p)
    xdotool("windowfocus", "--sync", window)
    time.sleep(8 * TICK)
    xdotool("key", "--delay", "0", "a", "Tab", "b", "c")
    time.sleep(1.5)
    height = geometry(window)[1]  # the program's y counts from the bottom
    for _ in range(2):  # Quit; a second click if the first came while the program counted
        if p.poll() is not None:
            break
        click(window, 232, height - 44)
        time.sleep(1)
    out, _ = finish(p, "typeahead")
    if out.splitlines() != ["first [a]", "second [bc]"]:
        fail(f"the program read {out.splitlines()}, expected the letters after Tab in the second edit")
    print("ok: letters typed at once after Tab land in the next edit")


CHECKS = {"widgets": check_widgets, "layout": check_layout, "every": check_every, "window": check_window,
          "editors": check_editors, "dbcs": check_dbcs,
          "typeahead": check_typeahead}


if __name__ == "__main__":
    sys.exit(run_checks(CHECKS, __doc__))
