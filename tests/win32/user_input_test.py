#!/usr/bin/env python3
"""The Windows run-time's controls and dialogs under Wine and Xvfb, used with
real X input, give the program what the headless run with the same choices
gives it.

Usage, on the X display of the Wine prefix: user_input_test.py KESTO RUNTIME_EXE

controls: tests/desktop/programs/controls.kes as a Windows program: a push
button, a check box (twice) and the second radio button are clicked, text is
typed into the edit, the second row of the list box is picked, and in the
drop-down list the first and then the second item, the trackbar's channel is clicked right of its
thumb (a page), then Quit; the Yes/No box (default No) is answered with
Enter, the OK/Cancel box with Esc, and the input dialog with End, more text
and Enter. The program's log must equal the headless run of user_input.script.

window: tests/desktop/programs/tool_window.kes: the button of a program
window is clicked, then Alt+F4 asks the window to close (which it may not);
the output must equal the headless run clicking the button and the close box.

layout: the same program's controls, on the X server's picture of its window,
cover the rectangles the headless run's window table gives them.

rich: rich_edit.kes: a rich editor given RTF, typed into, read back: the
system's rich edit control has parsed the RTF (its text and bold survive
without the braces) and streams RTF out again with the typed words.

editors: tests/desktop/programs/editors.kes with the keyboard only: Tab from
Start skips the disabled button and stops at the read-only edit, goes on to
the memo, where two lines are typed (Enter starts the second), and after the
typing to the rich editor, the list and the plain-text editor, where the
letter typed at once after the Tab lands and then a Tab is typed; Shift+Tab
walks back round to Quit, and Enter presses it. The focus lines are the ones
the desktop gives for the same moves.

frames: tests/desktop/programs/window_frames.kes: a click on an empty spot of
the inner program window activates it, Enter there presses its default
button, Esc activates the window (its escape control), and Enter answers
the message box over it; the output must equal the headless run of
window_frames.script.

files: pick_file.kes: in the system's open dialog the path of an existing
file is typed and Enter pressed; the save dialog is cancelled with Esc. The
output must equal the headless run answering with the same name.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from display_test import xwd_rows  # noqa: E402
PROGRAMS = os.path.join(HERE, "..", "desktop", "programs")
PAUSE = 0.4


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def find_window(name, process, seconds=30):
    end = time.time() + seconds
    while time.time() < end and process.poll() is None:
        found = xdotool("search", "--onlyvisible", "--name", f"^{name}$").split()
        if found:
            return found[-1]
        time.sleep(0.2)
    raise RuntimeError(f"no window {name!r} appeared")


def click(window, x, y):
    xdotool("mousemove", "--window", window, str(x), str(y))
    time.sleep(PAUSE / 2)
    xdotool("click", "1")
    time.sleep(PAUSE)


def keys(window, *names):
    xdotool("windowfocus", window)
    time.sleep(PAUSE)
    xdotool("key", "--delay", "120", *names)
    time.sleep(PAUSE)


def type_text(text):
    xdotool("type", "--delay", "60", text)
    time.sleep(PAUSE)


# Centres of the controls (client pixels) as the window table places them.
PRESS, CHECK, SECOND, EDIT, QUIT = (80, 276), (60, 244), (60, 180), (256, 276), (240, 180)
LIST_SECOND_ROW, COMBO, TRACK_NEAR_END = (400, 192 + 22), (400, 148), (180, 112)


def act_controls(p, tmp):
    window = find_window("controls", p)
    time.sleep(1.0)
    for spot in (PRESS, CHECK, SECOND, CHECK, EDIT):
        click(window, *spot)
    type_text("hello")
    click(window, *LIST_SECOND_ROW)
    click(window, *COMBO)
    # Down twice in the dropped list (Wine's End there stays on the first
    # item while none is selected), each a selection change.
    xdotool("key", "--delay", "300", "Down", "Down", "Return")
    time.sleep(PAUSE)
    click(window, *TRACK_NEAR_END)
    click(window, *QUIT)
    keys(find_window("Ask", p), "Return")
    keys(find_window("Tell", p), "Escape")
    keys(find_window("Name", p), "End")
    type_text(" Lee")
    xdotool("key", "Return")


def act_window(p, tmp):
    tool = find_window("Tool", p)
    time.sleep(1.0)
    # The X window shows the client area less what Wine leaves to a window
    # manager's title bar: its bottom edge is the client's.
    height = int(xdotool("getwindowgeometry", "--shell", tool).split("HEIGHT=")[1].split()[0])
    click(tool, 184 + 40, 132 + 12 - (288 - height))  # the centre of Go (the table's client pixels)
    keys(tool, "alt+F4")


def act_rich(p, tmp):
    window = find_window("rich_edit", p)
    time.sleep(1.0)
    type_text("more ")  # at the caret, the start
    click(window, 368, 244)  # Done


def shown_controls(dump):
    """(kind, left, top, right, bottom) of every shown control of the main window."""
    found = []
    for line in open(dump).read().splitlines():
        m = re.match(r"\d+ (\S+) parent=0 at=(-?\d+),(-?\d+) size=(\d+)x(\d+) \S+ visible", line)
        if m:
            left, top, w, h = map(int, m.groups()[1:])
            found.append((m.group(1), left, top, left + w, top + h))
    return found


def drawn_box(rows, left, top, right, bottom):
    """The smallest rectangle around what is not the black scene, within the given one."""
    xs, ys = [], []
    for y in range(max(top, 0), min(bottom, len(rows))):
        row = rows[y]
        for x in range(max(left, 0), min(right, len(row) // 3)):
            if row[3 * x:3 * x + 3] != b"\0\0\0":
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def check_layout(kesto, env, tmp):
    source = os.path.join(PROGRAMS, "controls.kes")
    dump = os.path.join(tmp, "layout.controls")
    subprocess.run([kesto, "run", "--headless", f"--dump-controls=15:{dump}", "--max-ticks", "20", source],
                   capture_output=True, env=env, timeout=60)
    os.makedirs(os.path.join(tmp, "layout"), exist_ok=True)
    program = os.path.join(tmp, "layout", "controls.exe")  # the window's title is the program's name
    subprocess.run([kesto, "build", "--embed", "--target", "windows", source, "-o", program], check=True,
                   capture_output=True, env=env)
    p = subprocess.Popen(["wine", program], env=dict(env, KESTO_BACKEND="desktop", KESTO_OPTIONS="--max-ticks 100"),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window("controls", p)
        time.sleep(1.5)
        picture = subprocess.run(["xwd", "-id", window, "-silent"], capture_output=True, check=True).stdout
    except RuntimeError as e:
        return str(e)
    finally:
        try:
            p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
    _, _, rows = xwd_rows(picture)
    controls = shown_controls(dump)
    if len(controls) != 11:
        return f"the headless dump has {len(controls)} shown controls, expected 11"
    margin = 6  # room around each control; they lie further apart than that
    for kind, left, top, right, bottom in controls:
        box = drawn_box(rows, left - margin, top - margin, right + margin, bottom + margin)
        if box is None or any(abs(a - b) > 1 for a, b in zip(box, (left, top, right, bottom))):
            return f"{kind}: drawn at {box}, the window table has {(left, top, right, bottom)}"
    return None


def check_rich(out):
    lines = out.split("\n", 1)
    if lines[0] != "given [{\\rtf1 plain {\\b bold}}]":
        return f"the RTF given reads back as {lines[0]!r}"
    typed = lines[1] if len(lines) > 1 else ""
    if not re.match(r"typed \[\{\\rtf1", typed) or not re.search(r"more plain \\b bold", typed):
        return f"after typing the editor streams out {typed!r}"
    return None


def press(*names):
    xdotool("key", "--delay", "120", *names)
    time.sleep(PAUSE)


def act_editors(p, tmp):
    window = find_window("editors", p)
    time.sleep(1.5)
    keys(window, "Tab")
    press("Tab")
    type_text("one")
    press("Return")
    type_text("two")
    press("Tab")
    press("Tab")
    # Typed at once after Tab, the letter waits for the focus to move on.
    xdotool("key", "--delay", "0", "Tab", "a")
    time.sleep(PAUSE)
    press("Tab")
    type_text("b")
    for _ in range(6):
        press("shift+Tab")
    press("Return")


EDITORS_FOCUS = ["focus 3", "focus 4", "focus 5", "focus 6", "focus 7", "focus 6", "focus 5", "focus 4", "focus 3",
                 "focus 1", "focus 8"]


def check_editors(out):
    lines = out.splitlines()
    if lines[:len(EDITORS_FOCUS)] != EDITORS_FOCUS:
        return f"the program logged {lines}, expected it to begin {EDITORS_FOCUS}"
    memo = lines[len(EDITORS_FOCUS):len(EDITORS_FOCUS) + 2]
    if memo != ["memo [one", "two] 8"]:
        return f"the memo holds {memo}, expected the two typed lines"
    if lines[-1] != "plain [a\tb]":
        return f"the plain-text editor has {lines[-1]!r}, expected a Tab between a and b"
    return None


def act_frames(p, tmp):
    inner = find_window("Inner", p)
    time.sleep(1.0)
    click(inner, 20, 20)  # the client area, away from the button; under Wine the main window had the keys
    keys(inner, "Return")
    keys(inner, "Escape")
    keys(find_window("Over Inner", p), "Return")


def act_files(p, tmp):
    keys(find_window("Pick", p), "ctrl+a")
    type_text(wine_path(os.path.join(tmp, "letter.txt")))
    xdotool("key", "Return")
    time.sleep(PAUSE)
    keys(find_window("Keep", p), "Escape")


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def headless(kesto, source, script_lines, env, tmp):
    script = os.path.join(tmp, "choices.script")
    with open(script, "w") as f:
        f.write("\n".join(script_lines) + "\n")
    done = subprocess.run([kesto, "run", "--headless", "--script", script, source], capture_output=True, env=env,
                          timeout=60)
    return done.stdout.decode("latin-1")


def run_wine(kesto, source, act, env, tmp):
    program = os.path.join(tmp, os.path.basename(source).replace(".kes", ".exe"))
    subprocess.run([kesto, "build", "--embed", "--target", "windows", source, "-o", program], check=True,
                   capture_output=True, env=env)
    p = subprocess.Popen(["wine", program], env=dict(env, KESTO_BACKEND="desktop"), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    try:
        act(p, tmp)
        out, err = p.communicate(timeout=60)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        p.kill()
        out, err = p.communicate()
        return None, f"{e}; output so far {out!r}, errors {err.decode('latin-1')!r}"
    if p.returncode != 0:
        return None, f"exit code {p.returncode}: {err.decode('latin-1')}"
    return out.decode("latin-1").replace("\r\n", "\n"), None


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        print("needs WINEPREFIX and DISPLAY (scripts/windows.sh gives both)")
        return 77
    tmp = tempfile.mkdtemp(prefix="kesto-win32-controls-")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all")
    ok = True
    try:
        with open(os.path.join(tmp, "letter.txt"), "w") as f:
            f.write("a letter\n")
        with open(os.path.join(HERE, "user_input.script")) as f:
            control_choices = f.read().splitlines()
        with open(os.path.join(PROGRAMS, "window_frames.script")) as f:
            frame_choices = f.read().splitlines()
        file_choices = [f"0 answer file {quoted(wine_path(os.path.join(tmp, 'letter.txt')))}", "0 answer file cancel"]
        cases = [("controls", os.path.join(PROGRAMS, "controls.kes"), act_controls, control_choices),
                 ("window", os.path.join(PROGRAMS, "tool_window.kes"), act_window,
                  ["2 control 2 click", "4 control 1 close"]),
                 ("frames", os.path.join(PROGRAMS, "window_frames.kes"), act_frames, frame_choices),
                 ("files", os.path.join(HERE, "pick_file.kes"), act_files, file_choices)]
        error = check_layout(kesto, env, tmp)
        print(f"layout: {error}" if error else "layout: ok, 11 controls where the window table places them")
        ok = ok and not error
        got, error = run_wine(kesto, os.path.join(HERE, "rich_edit.kes"), act_rich, env, tmp)
        error = error or check_rich(got)
        print(f"rich: {error}" if error else "rich: ok, the RTF parsed and streamed out with the typed words")
        ok = ok and not error
        got, error = run_wine(kesto, os.path.join(PROGRAMS, "editors.kes"), act_editors, env, tmp)
        error = error or check_editors(got)
        print(f"editors: {error}" if error else "editors: ok, Tab, Shift+Tab and Enter move and press as on the desktop")
        ok = ok and not error
        for name, source, act, choices in cases:
            expected = headless(kesto, source, choices, env, tmp)
            got, error = run_wine(kesto, source, act, env, tmp)
            if error:
                print(f"{name}: {error}")
                ok = False
            elif got != expected:
                print(f"{name}: the program logged {got.splitlines()}, the headless run {expected.splitlines()}")
                ok = False
            else:
                print(f"{name}: ok, {len(expected.splitlines())} lines as the headless run with the same choices")
        return 0 if ok else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
