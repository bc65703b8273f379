#!/usr/bin/env python3
"""Record on the desktop, replay anywhere, run under Xvfb.

usage: run_replay.py KESTO XSEND

A desktop run of programs/record_me.kes driven by xdotool (keys and mouse)
is recorded with its frame hashes. Its headless replay and its desktop
replay give the same hash at every presented frame and sound buffer, the
same console output and the same data file; `kesto replay-check` agrees.
The recording with one key taken out by hand replays too: the frames agree
up to that key and differ from there, the data file lacks the key, and
replay-check reports the difference. Another program's recording is refused
unless --force. A desktop run that plays sound, recorded through
KESTO_OPTIONS, replays headless with the same sound buffers at the same ticks;
one ended by --max-ticks keeps the limit in the header and replays to it.
A headless recording with window lines (resize, move, focus, minimize,
restore) replays on the desktop with the same frame hashes and window
events; the real window takes the client size and place. So do frame drags,
and maximize where both backends maximize to the same client area; the
desktop replay's own recording of a maximize replays headless again.
A desktop run of programs/record_ui.kes with controls and dialogs (a button
click, a message box answer, a check box, typing with Backspace and a caret
move into an edit, an input dialog answer) is recorded as control and answer
lines and replays headless and on the desktop to the same frames, console
and data file; without its answer line the replay stops as headless does.
What the user does with the widgets during the desktop replay changes nothing.
Joystick lines replay on the desktop as the joystick program reads them headless.
A program window's button and close box are recorded as control lines and replay.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from run_controls import WIDGETS_LOG, answer_box, click, use_widgets
from run_dialogs import FILE_ANSWERS, pick_files
from run_desktop import (PROGRAMS, close, read_png, SOUND, TICK, env, fail, find_window, finish, geometry, run_headless, same_image, start_desktop,
                         status_height, wait_for_geometry, wait_for_place, xdotool)

PROGRAM = "record_me.kes"


def work_dir(tmp, name):
    d = os.path.join(tmp, name)
    shutil.copytree(PROGRAMS, d)
    return d


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def record_on_desktop(kesto, tmp):
    d = work_dir(tmp, "desktop")
    p = start_desktop(kesto, PROGRAM, ["--record", f"{tmp}/rec.txt", "--frame-hashes", f"{tmp}/desktop.hashes"], d)
    window = find_window("record_me", p)
    wait_for_geometry(window, (480, 320))
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "--delay", "150", "a", "b", "c")
    for x, y in (("40", "300"), ("200", "100")):
        xdotool("mousemove", "--window", window, x, y)
        time.sleep(4 * TICK)
        xdotool("click", "1")
        time.sleep(4 * TICK)
    xdotool("click", "--repeat", "2", "--delay", "30", "1")  # a double click
    time.sleep(4 * TICK)
    xdotool("key", "--delay", "150", "d", "Escape")
    out, _ = finish(p, "recorded desktop run", timeout=30)
    return d, out


def replay(kesto, tmp, name, backend, recording, extra=(), program=PROGRAM):
    d = work_dir(tmp, name)
    hashes = f"{tmp}/{name}.hashes"
    args = [kesto, "run", *(["--headless"] if backend == "headless" else []), "--replay", recording,
            "--frame-hashes", hashes, *extra, program]
    r = subprocess.run(args, cwd=d, env=env(backend), capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        fail(f"{name}: exit {r.returncode}: {r.stderr}")
    if "nothing happens" in r.stderr or "not replayed" in r.stderr:
        fail(f"{name}: lines of the recording were not played: {r.stderr}")
    return d, r.stdout, read(hashes).splitlines()


def same_run(what, reference, run):
    ref_dir, ref_out, ref_hashes = reference
    d, out, hashes = run
    if hashes != ref_hashes:
        i = next((i for i, (a, b) in enumerate(zip(hashes, ref_hashes)) if a != b), min(len(hashes), len(ref_hashes)))
        fail(f"{what}: {len(hashes)} hashes, recorded {len(ref_hashes)}; first difference at {i}: "
             f"{hashes[i:i + 1]} against {ref_hashes[i:i + 1]}")
    if out != ref_out:
        fail(f"{what}: console {out!r}, recorded {ref_out!r}")
    if read(f"{d}/record.dat", "rb") != read(f"{ref_dir}/record.dat", "rb"):
        fail(f"{what}: record.dat differs")
    print(f"ok: {what}: {len(hashes)} hashes, console and record.dat the same")


def replay_check(kesto, recording, cwd):
    return subprocess.run([kesto, "replay-check", recording, PROGRAM], cwd=cwd, env=env("headless"),
                          capture_output=True, text=True, timeout=60)


def edited_recording(tmp, key, char):
    """The recording without the key's lines and the character it typed; the tick of the first."""
    lines = read(f"{tmp}/rec.txt").splitlines(keepends=True)
    removed = [l for l in lines if l.split()[1:4] in (["key", "down", key], ["key", "up", key])
               or l.split()[1:] == ["char", char]]
    if len(removed) != 3:
        fail(f"the recording has {len(removed)} lines for key {key}: {lines}")
    with open(f"{tmp}/edited.txt", "w") as f:
        f.writelines(l for l in lines if l not in removed)
    return int(removed[0].split()[0])


def check_edited(kesto, tmp, recorded):
    tick = edited_recording(tmp, "66", "98")  # the key b
    d, out, hashes = replay(kesto, tmp, "edited", "headless", f"{tmp}/edited.txt")
    frames = lambda hs: [h for h in hs if h.split()[1] == "frame"]
    before = lambda hs: [h for h in frames(hs) if int(h.split()[0]) < tick]
    if not before(hashes) or before(hashes) != before(recorded[2]):
        fail(f"edited: the frames before tick {tick} differ from the recorded ones")
    if frames(hashes) == frames(recorded[2]):
        fail("edited: without the key b the frames are all the same")
    if "key 66" in out or "key 65\nkey 67" not in out:
        fail(f"edited: console {out!r}")
    data = read(f"{d}/record.dat", "rb")
    if data != read(f"{recorded[0]}/record.dat", "rb").replace((66).to_bytes(4, "little"), b"", 1):
        fail(f"edited: record.dat {data!r} is not the recorded one without the key")
    r = replay_check(kesto, f"{tmp}/edited.txt", work_dir(tmp, "check-edited"))
    if r.returncode != 1 or "differs" not in r.stderr:
        fail(f"edited: replay-check exit {r.returncode}: {r.stderr}")
    print(f"ok: edited: the same frames before tick {tick}, others after; replay-check: {r.stderr.strip()}")


def check_refused(kesto, tmp):
    d = work_dir(tmp, "other")
    args = [kesto, "run", "--headless", "--replay", f"{tmp}/rec.txt", "scene.kes"]
    r = subprocess.run([*args[:2], "--max-ticks", "5", *args[2:]], cwd=d, env=env("headless"), capture_output=True,
                       text=True, timeout=60)
    if r.returncode != 2 or "recording of another program" not in r.stderr:
        fail(f"another program's recording: exit {r.returncode}: {r.stderr}")
    r = subprocess.run([*args[:2], "--max-ticks", "5", "--force", *args[2:]], cwd=d, env=env("headless"),
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        fail(f"--force: exit {r.returncode}: {r.stderr}")
    print("ok: another program's recording refused, and replayed with --force")


def check_sound(kesto, tmp):
    """A desktop run that plays sound, recorded through KESTO_OPTIONS: the
    headless replay queues the same buffers at the same ticks."""
    source = os.path.join(tmp, "sound.kes")
    with open(source, "w") as f:
        f.write(SOUND)
    e = env("desktop")
    e.update(SDL_AUDIODRIVER="dummy",
             KESTO_OPTIONS=f"--record {tmp}/sound.rec --frame-hashes {tmp}/dsound.hashes --record-audio {tmp}/d.wav")
    r = subprocess.run([kesto, "run", source], cwd=tmp, env=e, capture_output=True, text=True, timeout=60)
    if r.returncode != 0 or r.stdout != "open went on":
        fail(f"recorded sound run: exit {r.returncode}, output {r.stdout!r}: {r.stderr}")
    r = subprocess.run([kesto, "run", "--headless", "--replay", f"{tmp}/sound.rec", "--frame-hashes",
                        f"{tmp}/hsound.hashes", "--record-audio", f"{tmp}/h.wav", source], cwd=tmp, env=env("headless"),
                       capture_output=True, text=True, timeout=60)
    desktop, headless = read(f"{tmp}/dsound.hashes").splitlines(), read(f"{tmp}/hsound.hashes").splitlines()
    sounds = [h for h in desktop if h.split()[1] == "sound"]
    if r.returncode != 0 or len(sounds) < 2 or headless != desktop:
        fail(f"sound replay: exit {r.returncode}; desktop {desktop}, headless {headless}: {r.stderr}")
    if read(f"{tmp}/h.wav", "rb") != read(f"{tmp}/d.wav", "rb"):
        fail("sound replay: the audio recordings differ")
    print(f"ok: sound: {len(sounds)} sound buffers at the same ticks with the same hashes, the same audio")


def check_limit(kesto, tmp):
    """A desktop run ended by --max-ticks: the limit is in the header, not a
    close line, and the headless replay ends at the same tick."""
    d = work_dir(tmp, "limit")
    p = start_desktop(kesto, "scene.kes", ["--record", f"{tmp}/limit.rec", "--frame-hashes", f"{tmp}/dlimit.hashes",
                                           "--max-ticks", "20"], d)
    finish(p, "desktop run with a limit", timeout=30)
    lines = read(f"{tmp}/limit.rec").splitlines()
    if "#@ max-ticks 20" not in lines or any(l.endswith(" close") for l in lines):
        fail(f"the run limit was recorded as {lines}")
    _, _, hashes = replay(kesto, tmp, "hlimit", "headless", f"{tmp}/limit.rec", program="scene.kes")
    if not hashes or hashes != read(f"{tmp}/dlimit.hashes").splitlines():
        fail(f"replay of a run with a limit: {hashes}")
    print(f"ok: the run limit is replayed from the header: {len(hashes)} hashes the same")


WINDOW_LINES = """3 resize 300 200
6 move 10 20
8 focus out
9 focus in
12 resize 400 260
14 minimize
16 restore
"""


def check_window_lines(kesto, tmp):
    """A headless recording with window lines, replayed on the desktop: the
    same frames, the same window events at the same ticks (the desktop
    replay's own recording has the same lines), the client area shown at
    the recorded size, and the window left where and as large as the lines say."""
    script = f"{tmp}/window.script"
    with open(script, "w") as f:
        f.write(WINDOW_LINES)
    d = work_dir(tmp, "hwindow")
    run_headless(kesto, "scene.kes", ["--script", script, "--record", f"{tmp}/window.rec", "--frame-hashes",
                                      f"{tmp}/hwindow.hashes", "--screenshot", f"10:{tmp}/hwindow10.png",
                                      "--max-ticks", "70"], d)
    headless = read(f"{tmp}/hwindow.hashes").splitlines()
    if len({h.split()[2] for h in headless}) < 3:
        fail(f"the window lines do not change the frames: {headless}")
    d = work_dir(tmp, "dwindow")
    p = start_desktop(kesto, "scene.kes", ["--replay", f"{tmp}/window.rec", "--frame-hashes", f"{tmp}/dwindow.hashes",
                                           "--record", f"{tmp}/dwindow.rec", "--screenshot",
                                           f"10:{tmp}/dwindow10.png"], d)
    window = find_window("scene", p)
    wait_for_place(window, ((400, 260 + status_height(window, (400, 260), seconds=10)), (10, 20)), "after the replayed restore")
    _, err = finish(p, "desktop replay of window lines", timeout=30)
    if "not replayed" in err:
        fail(f"desktop replay of window lines: {err}")
    desktop = read(f"{tmp}/dwindow.hashes").splitlines()
    if desktop != headless:
        fail(f"window lines: desktop hashes {desktop}, headless {headless}")
    events = lambda path: [l for l in read(path).splitlines() if not l.startswith("#")]
    if events(f"{tmp}/dwindow.rec") != events(f"{tmp}/window.rec"):
        fail(f"window lines: the desktop replay saw {events(f'{tmp}/dwindow.rec')}, "
             f"the headless run {events(f'{tmp}/window.rec')}")
    same_image(f"{tmp}/dwindow10.png", f"{tmp}/hwindow10.png", "the replayed 300 x 200 client area at tick 10")
    print(f"ok: window lines: {len(desktop)} hashes and the window events the same as headless")


UI = "record_ui.kes"
ASK, CHECK, EDIT = (80, 116), (60, 84), (256, 116)


def record_ui(kesto, tmp):
    """A desktop run of record_ui.kes, recorded: the Ask button and its
    message box, the check box, typing into the edit with a Backspace, a
    caret move and over a selection, Q; then keys, a click and Escape; the input dialog last."""
    d = work_dir(tmp, "ui-desktop")
    p = start_desktop(kesto, UI, ["--record", f"{tmp}/ui.rec", "--frame-hashes", f"{tmp}/ui.hashes"], d)
    window = find_window("record_ui", p)
    wait_for_geometry(window, (480, 320))
    xdotool("windowfocus", "--sync", window)
    time.sleep(4 * TICK)
    click(window, *ASK)
    answer_box("Ask", "Return", p)  # Yes, the default
    time.sleep(6 * TICK)
    click(window, *CHECK)
    click(window, *EDIT)
    xdotool("type", "--delay", "80", "hix")
    xdotool("key", "--delay", "120", "BackSpace", "Left")
    xdotool("type", "--delay", "80", "e")
    xdotool("key", "--delay", "120", "shift+Home")  # "he" selected
    xdotool("type", "--delay", "80", "y")
    time.sleep(4 * TICK)
    xdotool("key", "q")  # typed into the edit too
    time.sleep(6 * TICK)
    xdotool("key", "--delay", "150", "a", "b")
    click(window, 40, 300)
    xdotool("key", "Escape")
    answer_box("Name", "End", p)
    xdotool("type", "--delay", "60", " Lee")
    xdotool("key", "Return")
    out, err = finish(p, "recorded desktop run with controls", timeout=30)
    expected = ["asked: 6", "check on", "key 72", "key 73", "key 88", "key 8", "key 37", "key 69", "key 16", "key 36",
                "key 89", "key 81", "edit [yqi]", "key 65", "key 66", "click at 1.25, 0.59375", "key 27", "input [Ann Lee]"]
    if out.splitlines() != expected:
        fail(f"the recorded run with controls logged {out.splitlines()}, expected {expected}")
    lines = [l.split(" ", 1)[1].split("  #")[0] for l in read(f"{tmp}/ui.rec").splitlines() if not l.startswith("#")]
    for want in ("control 1 click", "answer message 6", "control 2 click", "control 3 focus", 'control 3 type ""',
                 'answer input "Ann Lee"'):
        if want not in lines:
            fail(f"the recording has no line {want}: {read(f'{tmp}/ui.rec')}")
    if not any(l.startswith("control 3 caret") for l in lines):
        fail(f"the recording has no caret line: {read(f'{tmp}/ui.rec')}")
    return d, out, read(f"{tmp}/ui.hashes").splitlines()


def check_ui(kesto, tmp):
    recorded = record_ui(kesto, tmp)
    if len({h.split()[2] for h in recorded[2]}) < 3:
        fail(f"the run with controls shows too few different frames: {recorded[2]}")
    same_run("headless replay with controls and dialogs", recorded,
             replay(kesto, tmp, "ui-headless", "headless", f"{tmp}/ui.rec", program=UI))
    # The user's own clicks and typing on the widgets during the desktop
    # replay change nothing.
    d = work_dir(tmp, "ui-replayed")
    p = start_desktop(kesto, UI, ["--replay", f"{tmp}/ui.rec", "--frame-hashes", f"{tmp}/ui-replayed.hashes"], d)
    window = find_window("record_ui", p)
    wait_for_geometry(window, (480, 320))
    xdotool("windowfocus", "--sync", window)
    click(window, *CHECK)
    click(window, *EDIT)
    xdotool("type", "--delay", "60", "zz")
    out, err = finish(p, "desktop replay with controls and dialogs", timeout=30)
    if "nothing happens" in err:
        fail(f"desktop replay with controls and dialogs: {err}")
    same_run("desktop replay with controls and dialogs, the user clicking and typing", recorded,
             (d, out, read(f"{tmp}/ui-replayed.hashes").splitlines()))
    # Without the check box's click the replay goes another way from there:
    # no check in the log or the file, and other frames once the controls
    # are gone and the scene shows the check state.
    lines = read(f"{tmp}/ui.rec").splitlines(keepends=True)
    removed = next(l for l in lines if l.split()[1:] == ["control", "2", "click"])
    with open(f"{tmp}/ui-unchecked.rec", "w") as f:
        f.writelines(l for l in lines if l != removed)
    d, out, hashes = replay(kesto, tmp, "ui-unchecked", "headless", f"{tmp}/ui-unchecked.rec", program=UI)
    if out != recorded[1].replace("check on\n", "", 1):
        fail(f"without the check box's click: console {out!r}")
    if read(f"{d}/record.dat", "rb") != read(f"{recorded[0]}/record.dat", "rb").replace((2001).to_bytes(4, "little"), b"", 1):
        fail("without the check box's click: record.dat is not the recorded one without the click")
    tick = int(removed.split()[0])
    if [h for h in hashes if int(h.split()[0]) < tick] != [h for h in recorded[2] if int(h.split()[0]) < tick] or \
            hashes == recorded[2]:
        fail(f"without the check box's click: frames {hashes}, recorded {recorded[2]}")
    print(f"ok: without the check box's click at tick {tick} the replay logs and writes no check and shows other frames")
    # Without the message box's answer the headless replay waits for it to
    # the end of the recording, and says so.
    lines = read(f"{tmp}/ui.rec").splitlines(keepends=True)
    with open(f"{tmp}/ui-unanswered.rec", "w") as f:
        f.writelines(l for l in lines if " answer message " not in l)
    r = subprocess.run([kesto, "run", "--headless", "--replay", f"{tmp}/ui-unanswered.rec", UI],
                       cwd=work_dir(tmp, "ui-unanswered"), env=env("headless"), capture_output=True, text=True,
                       timeout=60)
    if r.returncode != 250 or "got no answer" not in r.stderr:
        fail(f"a recording without the answer: exit {r.returncode}: {r.stderr}")
    print("ok: without its answer line the message box waits to the end of the recording and the run stops")


def replay_window_script(kesto, tmp, name, lines, source="scene.kes", ticks=40):
    """A headless recording of window lines, replayed on the desktop: the
    same frame hashes and the same window events (the desktop replay's own
    recording has the same lines). The headless recording's lines."""
    with open(f"{tmp}/{name}.script", "w") as f:
        f.write(lines)
    run_headless(kesto, source, ["--script", f"{tmp}/{name}.script", "--record", f"{tmp}/{name}.rec", "--frame-hashes",
                                 f"{tmp}/h{name}.hashes", "--max-ticks", str(ticks)], work_dir(tmp, f"h{name}"))
    p = start_desktop(kesto, source, ["--replay", f"{tmp}/{name}.rec", "--frame-hashes", f"{tmp}/d{name}.hashes",
                                      "--record", f"{tmp}/d{name}.rec"], work_dir(tmp, f"d{name}"))
    window = find_window(os.path.splitext(source)[0], p)
    _, err = finish(p, f"desktop replay of {name}", timeout=30)
    if "not replayed" in err:
        fail(f"desktop replay of {name}: {err}")
    headless, desktop = read(f"{tmp}/h{name}.hashes").splitlines(), read(f"{tmp}/d{name}.hashes").splitlines()
    if desktop != headless:
        fail(f"{name}: desktop hashes {desktop}, headless {headless}")
    events = lambda path: [l for l in read(path).splitlines() if not l.startswith("#")]
    if events(f"{tmp}/d{name}.rec") != events(f"{tmp}/{name}.rec"):
        fail(f"{name}: the desktop replay saw {events(f'{tmp}/d{name}.rec')}, the headless run {events(f'{tmp}/{name}.rec')}")
    return events(f"{tmp}/{name}.rec"), headless, window


def check_drag(kesto, tmp):
    """Drags of the frame's right and bottom edges, corrected to a whole zoom,
    give the same sizes and frames on the desktop as headless."""
    lines, hashes, _ = replay_window_script(kesto, tmp, "drag", "3 drag bottomright 100 50\n9 drag right -37 0\n")
    sizes = [l.split()[2:] for l in lines if l.split()[1] == "resize"]
    if len(sizes) != 2 or len({h.split()[2] for h in hashes}) < 3:
        fail(f"the drags did not size the window twice or change the frames: {lines}, {hashes}")
    print(f"ok: drags: client sizes {sizes} and {len(hashes)} frame hashes the same on the desktop")


def check_maximize(kesto, tmp):
    """A recording with maximize and restore, made headless on a screen larger
    than the desktop's by the headless frame (4 pixels each side and a 22-pixel
    title bar) and status bar, so that both maximize to the same client area: replayed on the
    desktop it gives the same frames and window events, the window covers the
    screen while maximized, and the desktop replay's own recording replays
    headless to the same frames again."""
    p = start_desktop(kesto, "scene.kes", ["--max-ticks", "30"], work_dir(tmp, "status"))
    status = status_height(find_window("scene", p))
    finish(p, "desktop run measuring the status bar", timeout=30)
    script = "5 maximize\n15 restore\n"
    # Headless the status bar is 20 pixels high.
    screen = ["--screen", f"1288x{1024 + 30 + 20 - status}"]
    with open(f"{tmp}/maximize.script", "w") as f:
        f.write(script)
    run_headless(kesto, "scene.kes", ["--script", f"{tmp}/maximize.script", *screen, "--record", f"{tmp}/maximize.rec",
                                      "--frame-hashes", f"{tmp}/hmaximize.hashes", "--max-ticks", "25"],
                 work_dir(tmp, "hmaximize"))
    headless = read(f"{tmp}/hmaximize.hashes").splitlines()
    p = start_desktop(kesto, "scene.kes", ["--replay", f"{tmp}/maximize.rec", "--frame-hashes",
                                           f"{tmp}/dmaximize.hashes", "--record", f"{tmp}/dmaximize.rec",
                                           "--screenshot", f"10:{tmp}/dmaximize10.png"], work_dir(tmp, "dmaximize"))
    finish(p, "desktop replay of maximize", timeout=30)
    desktop = read(f"{tmp}/dmaximize.hashes").splitlines()
    if desktop != headless or len({h.split()[2] for h in headless}) < 2:
        fail(f"maximize: desktop hashes {desktop}, headless {headless}")
    events = lambda path: [l for l in read(path).splitlines() if not l.startswith("#")]
    if events(f"{tmp}/dmaximize.rec") != events(f"{tmp}/maximize.rec") or "5 maximize" not in events(f"{tmp}/dmaximize.rec"):
        fail(f"maximize: the desktop replay recorded {events(f'{tmp}/dmaximize.rec')}, "
             f"headless {events(f'{tmp}/maximize.rec')}")
    width, height, _ = read_png(f"{tmp}/dmaximize10.png")
    if (width, height) != (1280, 1024 - status):
        fail(f"maximize: the maximized client area on the desktop is {width} x {height}")
    _, _, again = replay(kesto, tmp, "maximize-again", "headless", f"{tmp}/dmaximize.rec", extra=screen,
                         program="scene.kes")
    if again != desktop:
        fail(f"maximize: the desktop recording replays headless to {again}, recorded {desktop}")
    print(f"ok: maximize: {len(desktop)} hashes the same, the desktop maximized to the screen; its recording replays")


def check_file_answers(kesto, tmp):
    """The file dialogs answered on the desktop are recorded as answer file
    lines: the headless and the desktop replay give the program the same names."""
    drive = f"{tmp}/c"
    os.makedirs(f"{drive}/DOC")
    with open(f"{drive}/DOC/Letter.txt", "w") as f:
        f.write("x")
    drives = ["--drive", f"C={drive}", "--drive", "Z="]
    p = start_desktop(kesto, "file_dialogs.kes", [*drives, "--record", f"{tmp}/files.rec"], PROGRAMS)
    pick_files(p, drive)
    out, _ = finish(p, "recorded file dialogs")
    if out.splitlines() != FILE_ANSWERS:
        fail(f"recorded file dialogs: the program printed {out.splitlines()}, expected {FILE_ANSWERS}")
    answers = [l.split(" ", 1)[1] for l in read(f"{tmp}/files.rec").splitlines() if " answer file " in l]
    if answers != [r'answer file "C:\\DOC\\Letter.txt"', r'answer file "C:\\DOC\\report.txt"',
                   r'answer file "C:\\DOC\\Letter.txt"', "answer file cancel"]:
        fail(f"recorded file dialogs: the answers recorded are {answers}")
    for backend in ("headless", "desktop"):
        r = subprocess.run([kesto, "run", *(["--headless"] if backend == "headless" else []), "--replay",
                            f"{tmp}/files.rec", *drives, "file_dialogs.kes"], cwd=PROGRAMS, env=env(backend),
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or r.stdout != out:
            fail(f"{backend} replay of the file dialogs: exit {r.returncode}, output {r.stdout!r}: {r.stderr}")
    print("ok: file dialog answers recorded on the desktop replay headless and on the desktop")


def check_cells(kesto, tmp):
    """A hand-written script with cell positions replays on the desktop as
    headless: the click lands on the same pixel of the display."""
    with open(f"{tmp}/cells.script", "w") as f:
        f.write("3 click left cell 1.2 0.6\n4 click left cell 7.5 4.25\n6 key press escape\n")
    runs = [replay(kesto, tmp, f"cells-{b}", b, f"{tmp}/cells.script", extra=["--force"]) for b in ("headless", "desktop")]
    if runs[0][1] != runs[1][1] or runs[0][1].count("click at") != 2:
        fail(f"cell positions: headless {runs[0][1]!r}, desktop {runs[1][1]!r}")
    print(f"ok: cell positions replayed on the desktop as headless: {runs[1][1].splitlines()}")


def check_widgets(kesto, tmp):
    """Every kind of widget used on the desktop, recorded (buttons, radio
    buttons, a list row, a drop-down list's item picked by keys, a trackbar's
    channel, typing, three dialogs), replays headless and on the desktop to
    the same log."""
    p = start_desktop(kesto, "controls.kes", ["--record", f"{tmp}/widgets.rec"], PROGRAMS)
    use_widgets(p)
    out, _ = finish(p, "recorded controls")
    if out.splitlines() != WIDGETS_LOG:
        fail(f"recorded controls: the program logged {out.splitlines()}, expected {WIDGETS_LOG}")
    lines = [l.split(" ", 1)[1] for l in read(f"{tmp}/widgets.rec").splitlines() if not l.startswith("#")]
    for action in ("select", "track", "click", "focus"):
        if not any(l.startswith("control ") and l.split()[2] == action for l in lines):
            fail(f"recorded controls: no control {action} line in {lines}")
    for backend in ("headless", "desktop"):
        r = subprocess.run([kesto, "run", *(["--headless"] if backend == "headless" else []), "--replay",
                            f"{tmp}/widgets.rec", "controls.kes"], cwd=PROGRAMS, env=env(backend),
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or r.stdout != out or "nothing happens" in r.stderr:
            fail(f"{backend} replay of the controls: exit {r.returncode}, output {r.stdout!r}: {r.stderr}")
    print(f"ok: {len(WIDGETS_LOG)} lines of the controls' log recorded and replayed on both backends")


def check_program_window(kesto, xsend, tmp):
    """A program window's button and close box, recorded on the desktop as
    control lines (the close box is the window's, not the main window's
    close), replay headless and on the desktop to the same log."""
    p = start_desktop(kesto, "tool_window.kes", ["--record", f"{tmp}/tool.rec"], PROGRAMS)
    window = find_window("Tool", p)
    wait_for_geometry(window, (440, 258))
    time.sleep(4 * TICK)
    click(window, 220, 129)  # the centred button
    close(xsend, window)
    out, _ = finish(p, "recorded program window")
    lines = [l.split(" ", 1)[1] for l in read(f"{tmp}/tool.rec").splitlines() if not l.startswith("#")]
    if "control 2 click" not in lines or "control 1 close" not in lines or "close" in lines:
        fail(f"the program window's actions were recorded as {lines}")
    for backend in ("headless", "desktop"):
        r = subprocess.run([kesto, "run", *(["--headless"] if backend == "headless" else []), "--replay",
                            f"{tmp}/tool.rec", "tool_window.kes"], cwd=PROGRAMS, env=env(backend),
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or r.stdout != out or "nothing happens" in r.stderr:
            fail(f"{backend} replay of the program window: exit {r.returncode}, output {r.stdout!r}: {r.stderr}")
    print(f"ok: a program window's click and close recorded as control lines, replayed: {out.splitlines()}")


def check_joysticks(kesto, tmp):
    """A headless recording of the joystick program's script replays on the
    desktop: the program reads the same positions and buttons at the same ticks."""
    programs = os.path.join(os.path.dirname(PROGRAMS), "..", "programs", "input")
    source = os.path.join(programs, "joysticks.kes")
    expected = read(os.path.join(programs, "joysticks.out"))
    run_headless(kesto, source, ["--script", os.path.join(programs, "joysticks.script"), "--record",
                                 f"{tmp}/joysticks.rec"], tmp)
    r = subprocess.run([kesto, "run", "--replay", f"{tmp}/joysticks.rec", source], cwd=tmp, env=env("desktop"),
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0 or r.stdout != expected or "not replayed" in r.stderr:
        fail(f"desktop replay of joystick lines: exit {r.returncode}, output {r.stdout!r}, expected {expected!r}: {r.stderr}")
    print("ok: joystick lines replayed on the desktop: the program read what it reads headless")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    kesto = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        tmp = os.environ.get("KEEP_TMP", tmp)
        d, out = record_on_desktop(kesto, tmp)
        recorded = (d, out, read(f"{tmp}/desktop.hashes").splitlines())
        lines = read(f"{tmp}/rec.txt").splitlines()
        if not any(" button double left " in l for l in lines):
            fail(f"the recording has no double click: {lines}")
        if "key 66" not in out or "click at" not in out:
            fail(f"the recorded run did not see the input: {out!r}")
        same_run("headless replay", recorded, replay(kesto, tmp, "headless", "headless", f"{tmp}/rec.txt"))
        same_run("desktop replay", recorded, replay(kesto, tmp, "replayed", "desktop", f"{tmp}/rec.txt"))
        r = replay_check(kesto, f"{tmp}/rec.txt", work_dir(tmp, "check"))
        if r.returncode != 0:
            fail(f"replay-check: exit {r.returncode}: {r.stderr}")
        print("ok: replay-check passes")
        check_edited(kesto, tmp, recorded)
        check_refused(kesto, tmp)
        check_sound(kesto, tmp)
        check_limit(kesto, tmp)
        check_window_lines(kesto, tmp)
        check_ui(kesto, tmp)
        check_joysticks(kesto, tmp)
        check_drag(kesto, tmp)
        check_maximize(kesto, tmp)
        check_file_answers(kesto, tmp)
        check_cells(kesto, tmp)
        check_program_window(kesto, os.path.abspath(sys.argv[2]), tmp)
        check_widgets(kesto, tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
