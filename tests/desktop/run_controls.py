#!/usr/bin/env python3
"""Desktop checks of the controls, run under Xvfb: the program's buttons,
check boxes, radio buttons, edits and static texts are GTK widgets at the
pixels the window table gives them, and real X input on them reaches the
program as the notifications it reads.

usage: run_controls.py CHECK KESTO XSEND
  widgets  clicks on a push button, a check box (twice) and the second of
           two radio buttons, text typed into an edit, then Quit: the
           program logs each click with the check state it reads, and the
           edit's text; a Yes/No box whose default is No answered with
           Enter gives No, an OK/Cancel box answered with Esc gives Cancel
"""
import os
import sys
import tempfile
import time

from run_desktop import PROGRAMS, TICK, fail, find_window, finish, start_desktop, wait_for_geometry, xdotool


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


def check_widgets(kesto, xsend, tmp):
    p = start_desktop(kesto, "controls.kes", [], PROGRAMS)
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
    click(window, *QUIT)
    answer_box("Ask", "Return", p)
    answer_box("Tell", "Escape", p)
    out, _ = finish(p, "controls")
    expected = ["press clicked", "check on", "second radio, first off", "check off", "edit [hello]",
                "yes/no: 7", "ok/cancel: 2"]
    if out.splitlines() != expected:
        fail(f"the program logged {out.splitlines()}, expected {expected}")
    print(f"ok: {len(expected)} lines as the user acted")


CHECKS = {"widgets": check_widgets}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CHECKS:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as tmp:
        CHECKS[sys.argv[1]](os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
