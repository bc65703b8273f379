#!/usr/bin/env python3
"""Desktop checks, run under Xvfb: programs in a real window, driven by real
X events (xdotool), compared with what the headless backend computes.

usage: run_desktop.py CHECK KESTO XSEND
  frames  the garden example: the window's client area equals the headless
          frame at the same ticks, while the figure walks (zoom 1)
  zoom    a still scene at zoom 1 and, after the window is sized to twice
          the display, at zoom 2: window and headless frames are equal
  input   key presses, typed characters and mouse clicks sent with xdotool
          reach the program, which echoes them
  close   closing the window ends the program within a tick
  snap    sizing the window snaps the client area to a 1/32 zoom, as the
          headless drag of the same edge does
  text    the graphic text programs: the window shows their golden images,
          the same pixels as headless
  cursor  a region cursor made from an icon, as the X server shows it
          (XFixes): its hot spot at the icon's yellow pixel, black, white
          and transparent where the icon has them, and the inverting pixel
          as the checkerboard that stands in for inversion; the window's
          icon is the run-time's own (src/host/resource_images.cpp); in full
          screen, where no region has a cursor, the run-time's own arrow
  fullscreen  Alt+Enter three times into full screen and back: the window
          covers the screen, and comes back with exactly its size and place
  sound   SDL audio (dummy and disk drivers) plays what the headless device
          records; a driver that cannot open leaves the program silent
  music   a MIDI file played to its end: the synthesizer renders into SDL
          exactly what it renders headless, and the disk driver plays it
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PROGRAMS = os.path.join(HERE, "programs")
TICK = 0.060


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path}: not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                fail(f"{path}: not 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def same_image(desktop, headless, what):
    dw, dh, drows = read_png(desktop)
    hw, hh, hrows = read_png(headless)
    if (dw, dh) != (hw, hh):
        fail(f"{what}: window {dw}x{dh}, headless {hw}x{hh}")
    for y in range(dh):
        if drows[y] != hrows[y]:
            x = next(i for i in range(0, dw * 3, 3) if drows[y][i:i + 3] != hrows[y][i:i + 3])
            fail(f"{what}: pixel ({x // 3}, {y}) is {tuple(drows[y][x:x + 3])} in the window, "
                 f"{tuple(hrows[y][x:x + 3])} headless")
    colours = {drows[y][x:x + 3] for y in range(0, dh, 7) for x in range(0, dw * 3, 21)}
    if len(colours) < 3:
        fail(f"{what}: the frame shows only {len(colours)} colours; nothing was drawn")
    print(f"ok: {what}: {dw}x{dh} equal")
    return dw, dh


def env(backend):
    e = dict(os.environ, KESTO_BACKEND=backend, LANG="C.UTF-8", KESTO_LANGUAGE="9")
    e.pop("KESTO_OPTIONS", None)
    return e


def run_headless(kesto, source, options, cwd):
    r = subprocess.run([kesto, "run", "--headless", *options, source], cwd=cwd, env=env("headless"),
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        fail(f"headless run of {source} exited {r.returncode}: {r.stderr}")


def start_desktop(kesto, source, options, cwd):
    return subprocess.Popen([kesto, "run", *options, source], cwd=cwd, env=env("desktop"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def xdotool(*args):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        fail(f"xdotool {' '.join(args)}: {r.stderr.strip()}")
    return r.stdout.strip()


def find_window(name, process):
    deadline = time.time() + 20
    while time.time() < deadline:
        if process.poll() is not None:
            fail(f"the program ended before its window showed (exit {process.returncode}): {process.stderr.read()}")
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                           capture_output=True, text=True)
        if r.returncode == 0 and r.stdout.strip():
            return r.stdout.split()[0]
        time.sleep(0.05)
    fail(f"no window named {name}")


def geometry(window):
    out = xdotool("getwindowgeometry", window)
    line = next(l for l in out.splitlines() if "Geometry:" in l)
    w, h = line.split()[-1].split("x")
    return int(w), int(h)


def wait_for_geometry(window, size):
    deadline = time.time() + 5
    while time.time() < deadline:
        if geometry(window) == size:
            return
        time.sleep(0.05)
    fail(f"window is {geometry(window)}, expected {size}")


def finish(process, what, timeout=10):
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        fail(f"{what}: the program did not end")
    if process.returncode != 0:
        fail(f"{what}: exit {process.returncode}: {err}")
    return out, err


def close(xsend, window):
    r = subprocess.run([xsend, "close", window], capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"xsend close: {r.stderr}")


def check_frames(kesto, xsend, tmp):
    garden = os.path.join(ROOT, "examples", "garden")
    ticks = [12, 40, 75]
    shots = lambda kind: [f"--screenshot={t}:{tmp}/{kind}{t}.png" for t in ticks]
    run_headless(kesto, "garden.kes", [*shots("h"), "--max-ticks", "80"], garden)
    p = start_desktop(kesto, "garden.kes", [*shots("d"), "--max-ticks", "80"], garden)
    finish(p, "garden", timeout=60)
    for t in ticks:
        same_image(f"{tmp}/d{t}.png", f"{tmp}/h{t}.png", f"garden at tick {t}")


def status_height(window, client=(480, 320), seconds=5):
    """The status bar's height: what the window has beyond the rows of a CLIENT area of that width."""
    width, rows = client
    deadline = time.time() + seconds
    while time.time() < deadline:
        w, h = geometry(window)
        if w == width and h > rows:
            return h - rows
        time.sleep(0.05)
    fail(f"the window is {geometry(window)}: no status bar below a {width} x {rows} client area")


def still_scene(kesto, xsend, tmp, name, client):
    """The scene in a window of the given client size, against headless."""
    script = f"{tmp}/{name}.script"
    with open(script, "w") as f:
        f.write(f"1 resize {client[0]} {client[1]}\n" if client != (480, 320) else "")
    run_headless(kesto, "scene.kes", ["--script", script, "--max-ticks", "8",
                                      f"--screenshot-at-exit={tmp}/h{name}.png"], PROGRAMS)
    p = start_desktop(kesto, "scene.kes", [f"--screenshot-at-exit={tmp}/d{name}.png"], PROGRAMS)
    window = find_window("scene", p)
    status = status_height(window)
    if client != (480, 320):
        xdotool("windowsize", window, str(client[0]), str(client[1] + status))
    wait_for_geometry(window, (client[0], client[1] + status))
    time.sleep(8 * TICK)  # a few redraws at the new size
    close(xsend, window)
    finish(p, name)
    return same_image(f"{tmp}/d{name}.png", f"{tmp}/h{name}.png", f"scene {name}")


def check_zoom(kesto, xsend, tmp):
    still_scene(kesto, xsend, tmp, "zoom1", (480, 320))
    still_scene(kesto, xsend, tmp, "zoom2", (960, 640))


def check_snap(kesto, xsend, tmp):
    # 700 x 450 asks for a zoom of about 1.432: it snaps to 46/32, 690 x 460.
    script = f"{tmp}/snap.script"
    with open(script, "w") as f:
        f.write("1 drag bottomright 220 130\n")
    run_headless(kesto, "scene.kes", ["--script", script, "--max-ticks", "8",
                                      f"--screenshot-at-exit={tmp}/hsnap.png"], PROGRAMS)
    p = start_desktop(kesto, "scene.kes", [f"--screenshot-at-exit={tmp}/dsnap.png"], PROGRAMS)
    window = find_window("scene", p)
    status = status_height(window)  # counted as frame by the correction
    xdotool("windowsize", window, "700", str(450 + status))
    wait_for_geometry(window, (690, 460 + status))
    time.sleep(8 * TICK)
    close(xsend, window)
    finish(p, "snap")
    if same_image(f"{tmp}/dsnap.png", f"{tmp}/hsnap.png", "scene after sizing") != (690, 460):
        fail("the client area did not snap to 690 x 460")


def position(window):
    out = xdotool("getwindowgeometry", window)
    line = next(l for l in out.splitlines() if "Position:" in l)
    x, y = line.split()[1].split(",")
    return int(x), int(y)


def wait_for_place(window, place, what):
    deadline = time.time() + 5
    while time.time() < deadline:
        if (geometry(window), position(window)) == place:
            time.sleep(10 * TICK)  # and it stays there
            if (geometry(window), position(window)) == place:
                return
        time.sleep(0.05)
    fail(f"{what}: the window is {geometry(window)} at {position(window)}, expected {place[0]} at {place[1]}")


def check_fullscreen(kesto, xsend, tmp):
    p = start_desktop(kesto, "scene.kes", [], PROGRAMS)
    window = find_window("scene", p)
    status_height(window)
    time.sleep(5 * TICK)
    before = (geometry(window), position(window))
    screen = tuple(int(v) for v in xdotool("getdisplaygeometry").split())
    for round in range(3):
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "alt+Return")
        wait_for_place(window, (screen, (0, 0)), f"full screen {round + 1}")
        xdotool("key", "alt+Return")
        wait_for_place(window, before, f"back from full screen {round + 1}")
    close(xsend, window)
    finish(p, "fullscreen")
    print(f"ok: three times full screen {screen} and back to {before[0]} at {before[1]}")


def check_close(kesto, xsend, tmp):
    p = start_desktop(kesto, "scene.kes", [], PROGRAMS)
    window = find_window("scene", p)
    time.sleep(5 * TICK)
    closed = time.time()
    close(xsend, window)
    finish(p, "close")
    took = time.time() - closed
    # A tick and the tear-down (slow in a sanitizer build on a busy machine);
    # a close that is lost never ends the program at all.
    if took > TICK + 1.5:
        fail(f"the program ended {took:.3f} s after the close")
    print(f"ok: the program ended {took * 1000:.0f} ms after the window was closed")


# What xdotool types, and what the program must see. Keypad 7 reports 103
# with Num Lock off (the symbol is KP_Home) and on (KP_7); Pause is not
# recorded and neither is the key that ends the pause, though it types.
KEYS = ["a", "shift+b", "1", "Home", "KP_Home", "Num_Lock", "KP_Home", "Num_Lock", "KP_Enter", "Return"]
SOLO_KEYS = ["Shift_R", "Control_R", "Alt_R", "F10", "F1", "Pause", "a"]
EXPECTED_KEYS = [65, 16, 66, 49, 36, 103, 144, 103, 144, 173, 13, 161, 163, 165, 121, 112, 27]
EXPECTED_CHARS = [97, 66, 49, 55, 13, 13, 97, 27]


def check_input(kesto, xsend, tmp):
    p = start_desktop(kesto, "echo_input.kes", [], PROGRAMS)
    window = find_window("echo_input", p)
    wait_for_geometry(window, (480, 320))
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "--delay", "120", *KEYS)
    # xdotool presses the left modifier with a right one; these go alone.
    r = subprocess.run([xsend, "keys", "120", *SOLO_KEYS], capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"xsend keys: {r.stderr}")
    # 15 x 10 cells of 32 pixels at zoom 1: client (40, 300) is cell
    # (1.25, (320 - 300 - 1) / 32).
    xdotool("mousemove", "--window", window, "40", "300")
    time.sleep(8 * TICK)
    xdotool("click", "1")
    time.sleep(8 * TICK)
    xdotool("mousemove", "--window", window, "100", "50")
    time.sleep(8 * TICK)
    xdotool("click", "3")
    time.sleep(8 * TICK)
    xdotool("click", "--repeat", "2", "--delay", "30", "1")
    time.sleep(8 * TICK)
    xdotool("key", "Escape")
    out, _ = finish(p, "echo")
    lines = out.splitlines()
    keys = [int(l.split()[1]) for l in lines if l.startswith("key ")]
    chars = [int(l.split()[1]) for l in lines if l.startswith("char ")]
    mouse = [l for l in lines if not l.startswith(("key ", "char "))]
    if keys != EXPECTED_KEYS:
        fail(f"keys {keys}, expected {EXPECTED_KEYS}")
    if chars != EXPECTED_CHARS:
        fail(f"characters {chars}, expected {EXPECTED_CHARS}")
    first = ["left click at 1.25, 0.59375", "right click at 3.125, 8.40625"]
    # The double click is also a press: its click may be read in the same
    # round as the double click, or the first click a round earlier.
    last = [["left double-click", "left click at 3.125, 8.40625"],
            ["left click at 3.125, 8.40625", "left double-click", "left click at 3.125, 8.40625"]]
    if mouse[:2] != first or mouse[2:] not in last:
        fail(f"mouse lines {mouse}")
    print(f"ok: {len(keys)} keys, {len(chars)} characters and {len(mouse)} mouse lines as sent")


TEXT_PROGRAMS = os.path.join(ROOT, "tests", "programs", "text")


def check_text(kesto, xsend, tmp):
    for name in ("cases", "default_sizes"):
        source = os.path.join(TEXT_PROGRAMS, name + ".kes")
        run_headless(kesto, source, [f"--screenshot-at-exit={tmp}/h{name}.png"], tmp)
        p = start_desktop(kesto, source, [f"--screenshot-at-exit={tmp}/d{name}.png"], tmp)
        finish(p, name, timeout=60)
        same_image(f"{tmp}/d{name}.png", f"{tmp}/h{name}.png", f"text {name}")
        same_image(f"{tmp}/d{name}.png", os.path.join(TEXT_PROGRAMS, name + ".png"), f"text {name} golden")


def pointer_cursor():
    """What the cursor of programs/assets/pointer.png must look like."""
    rows = []
    for y in range(32):
        row = ""
        for x in range(32):
            if (x, y) == (5, 7):
                row += "w" if (x + y) % 2 == 0 else "k"  # inverting: the checkerboard
            elif x >= 16 and y < 10:
                row += "."
            else:
                row += "k" if x < 16 else "w"
        rows.append(row)
    return rows


def shown_cursor(xsend):
    r = subprocess.run([xsend, "cursor"], capture_output=True, text=True, timeout=10)
    if r.returncode != 0:
        fail(f"xsend cursor: {r.stderr}")
    lines = r.stdout.splitlines()
    words = lines[0].split()
    return (int(words[1]), int(words[2])), (int(words[4]), int(words[5])), lines[1:]


def own_icon_art():
    """The window icon's rows as drawn in the run-time's source, colours as 'c'."""
    source = open(os.path.join(ROOT, "src", "host", "resource_images.cpp")).read()
    art = source[source.index("kIconArt[32] = {"):]
    rows = [line.strip().strip('",') for line in art.splitlines()[1:33]]
    return ["".join(c if c in ".kw" else "c" for c in row) for row in rows]


def check_window_icon(result):
    if result.returncode != 0:
        fail(f"xsend icon: {result.stderr}")
    lines = result.stdout.splitlines()
    if lines[0] != "size 32 32":
        fail(f"the window's icon is {lines[0]}, not 32 x 32")
    want = own_icon_art()
    for y in range(32):
        if lines[1 + y] != want[y]:
            fail(f"window icon row {y} is {lines[1 + y]}, expected {want[y]}")
    print("ok: the window shows the run-time's own icon")


def own_arrow_art():
    """The run-time's own arrow as drawn in its source, on 32 x 32."""
    source = open(os.path.join(ROOT, "src", "host", "resource_images.cpp")).read()
    art = source[source.index("kCursorArt[20] = {"):source.index("};", source.index("kCursorArt[20] = {"))]
    rows = [r.ljust(32, ".") for r in re.findall(r'"([.kw]+)"', art)]
    return rows + ["." * 32] * (32 - len(rows))


def cursor_at(xsend, move, want_size=(32, 32)):
    """The cursor the server shows after the pointer moved there (retried
    while the window has not yet answered with a new cursor)."""
    deadline = time.time() + 5
    nudge = 0
    while True:
        xdotool("mousemove", *move(nudge))
        time.sleep(4 * TICK)
        hot, size, rows = shown_cursor(xsend)
        if size == want_size or time.time() > deadline:
            return hot, size, rows
        nudge = 1 - nudge


def same_cursor(what, hot, size, rows, want_hot, want_rows):
    if size != (32, 32):
        fail(f"{what}: the cursor is {size[0]} x {size[1]}, not 32 x 32")
    if hot != want_hot:
        fail(f"{what}: the cursor's hot spot is {hot}, expected {want_hot}")
    for y in range(32):
        if rows[y] != want_rows[y]:
            fail(f"{what}: cursor row {y} is {rows[y]}, expected {want_rows[y]}")


def check_cursor(kesto, xsend, tmp):
    p = start_desktop(kesto, "cursor.kes", [], PROGRAMS)
    window = find_window("cursor", p)
    hot, size, rows = cursor_at(xsend, lambda n: ("--window", window, str(100 + n), "100"))
    icon = subprocess.run([xsend, "icon", window], capture_output=True, text=True, timeout=10)
    same_cursor("region cursor", hot, size, rows, (5, 7), pointer_cursor())
    print("ok: the region cursor shows the icon's planes with its hot spot at (5, 7)")
    check_window_icon(icon)
    # Full screen: the 480 x 320 display at a whole scale (2 on 1280 x 1024),
    # centred on the screen; the right half of the display has no region
    # cursor.
    screen = tuple(int(v) for v in xdotool("getdisplaygeometry").split())
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "f")
    wait_for_place(window, (screen, (0, 0)), "full screen")
    hot, size, rows = cursor_at(xsend, lambda n: (str(screen[0] // 2 + 300 + n), str(screen[1] // 2)))
    close(xsend, window)
    finish(p, "cursor")
    same_cursor("full screen", hot, size, rows, (0, 0), own_arrow_art())
    print("ok: full screen shows the run-time's own arrow, hot spot (0, 0)")


SOUND = """func main() {
    console_on
    sound_play(sound_play_sound: sound_tone(sound_tone_frequency: 440, sound_tone_duration: 0.4),
               sound_play_volume: 0.5, sound_play_balance: 1)
    sound_play(sound_play_sound: sound_conv_8bit(sound_tone(sound_tone_frequency: 300, sound_tone_duration: 0.3)),
               sound_play_speed: 0.75, sound_play_balance: -3)
    if (sound_playing) { console_out("open ") } else { console_out("silent ") }
    wait(2)
    console_out("went on")
}
"""


def same_on_sdl_drivers(kesto, source, tmp, what, expected_stdout):
    """Runs SOURCE on the desktop with SDL's dummy and disk drivers; each run
    must print EXPECTED_STDOUT and record exactly what the headless run
    records. Returns the headless recording."""
    run_headless(kesto, source, [f"--record-audio={tmp}/h.wav"], tmp)
    headless = open(f"{tmp}/h.wav", "rb").read()
    for driver in ("dummy", "disk"):
        e = env("desktop")
        e.update(SDL_AUDIODRIVER=driver, SDL_DISKAUDIOFILE=f"{tmp}/disk.raw")
        r = subprocess.run([kesto, "run", f"--record-audio={tmp}/{driver}.wav", source], cwd=tmp, env=e,
                           capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or r.stdout != expected_stdout:
            fail(f"{what} with SDL driver {driver}: exit {r.returncode}, output {r.stdout!r}: {r.stderr}")
        if open(f"{tmp}/{driver}.wav", "rb").read() != headless:
            fail(f"{what} with SDL driver {driver}: the recording differs from the headless one")
    return headless


def check_sound(kesto, xsend, tmp):
    """SDL audio (dummy and disk drivers) plays what the headless device
    records; a driver that cannot open leaves the program silent."""
    source = os.path.join(tmp, "sound.kes")
    with open(source, "w") as f:
        f.write(SOUND)
    headless = same_on_sdl_drivers(kesto, source, tmp, "sound", "open went on")
    played = open(f"{tmp}/disk.raw", "rb").read()
    data = headless[46:]
    if len(data) < 8192 or data[:8192] not in played:
        fail("SDL's disk driver did not play the mixed sound")
    print(f"ok: sound: {len(data)} bytes queued, equal to headless; the disk driver played them")
    e = env("desktop")
    e["SDL_AUDIODRIVER"] = "no-such-driver"
    r = subprocess.run([kesto, "run", source], cwd=tmp, env=e, capture_output=True, text=True, timeout=60)
    if r.returncode != 0 or r.stdout != "silent went on":
        fail(f"sound without a device: exit {r.returncode}, output {r.stdout!r}: {r.stderr}")
    print("ok: sound: without a device the program goes on silently")


# Three quarter notes at 120 bpm and a chord: 2 s.
MUSIC = """var tune: music = midi("tune.mid")

func main() {
    console_on
    music_play(tune)
    while (music_playing) { wait }
    console_out(concat("ended at ", number_to_text(music_position), " of ", number_to_text(music_length)))
}
"""


def midi_tune():
    events = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20\x00\xc0\x00")
    for key in (60, 64, 67):
        events += bytes([0, 0x90, key, 100, 0x60, 0x80, key, 0])
    events += bytes([0, 0x90, 60, 90, 0, 64, 90, 0, 67, 90, 0x60, 0x80, 60, 0, 0, 64, 0, 0, 67, 0])
    events += b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events


def check_music(kesto, xsend, tmp):
    """A MIDI file played to its end: the synthesizer renders into SDL
    exactly what it renders headless, and the disk driver plays it. (SDL's
    dummy and disk drivers open one device each, so the program plays music
    only.)"""
    source = os.path.join(tmp, "music.kes")
    with open(source, "w") as f:
        f.write(MUSIC)
    with open(os.path.join(tmp, "tune.mid"), "wb") as f:
        f.write(midi_tune())
    headless = same_on_sdl_drivers(kesto, source, tmp, "music", "ended at 0 of 86400")
    if len(headless) < 44 + 2 * 22050 * 4 or os.path.getsize(f"{tmp}/disk.raw") < 44100 * 4 * 2:
        fail("music: less than the 2 s of the tune was rendered or played")
    print(f"ok: music: {len(headless) - 44} bytes recorded, equal to headless; the disk driver played 2 s or more")


CHECKS = {"cursor": check_cursor, "text": check_text, "frames": check_frames, "zoom": check_zoom, "input": check_input,
          "close": check_close, "snap": check_snap, "fullscreen": check_fullscreen, "sound": check_sound,
          "music": check_music}


def run_checks(checks, usage):
    """Runs the check named on the command line (CHECK KESTO XSEND) in a temporary directory."""
    if len(sys.argv) != 4 or sys.argv[1] not in checks:
        print(usage)
        return 2
    with tempfile.TemporaryDirectory() as tmp:
        checks[sys.argv[1]](os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), tmp)
    return 0


def main():
    return run_checks(CHECKS, __doc__)


if __name__ == "__main__":
    sys.exit(main())
