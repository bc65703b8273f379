#!/usr/bin/env python3
"""A program window's state changes under Wine reach the X window when a
window manager (openbox) runs on the display.

Usage, on an X display of its own: window_manager_test.py KESTO RUNTIME_EXE

The manager would change how the other Wine checks' windows lie, so this one
runs openbox and a Wine prefix of its own on its own display (CTest starts
it under xvfb-run). window_states.kes names each step in the program
window's title; while a step lasts, the X window must come to the state the
program asked for: maximised over the screen and restored to its first
size, minimised (not viewable) and shown again, kept on top
(_NET_WM_STATE_ABOVE), without a frame (no frame extents) and framed again
(a title bar at the top of the frame extents), at its first size throughout.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN_WIDTH = 1024  # CTest's xvfb-run screen
STEP_SECONDS = 2.5  # within the program's three seconds a step


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True).stdout


def x_state(window):
    """What the X server and the manager say of a window."""
    props = run("xprop", "-id", window, "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "WM_NAME")
    info = run("xwininfo", "-id", window)
    state = {"above": "_NET_WM_STATE_ABOVE" in props,
             "maximized": "_NET_WM_STATE_MAXIMIZED_VERT" in props and "_NET_WM_STATE_MAXIMIZED_HORZ" in props, "viewable": "IsViewable" in info, "extents": None}
    for line in props.splitlines():
        if line.startswith("_NET_FRAME_EXTENTS") and "=" in line:
            state["extents"] = tuple(int(v) for v in line.split("=", 1)[1].split(","))
        if line.startswith("WM_NAME") and "=" in line:
            state["title"] = line.split("=", 1)[1].strip().strip('"')
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Width", "Height"):
            state[key.lower()] = int(value)
    return state


def framed(s):
    return s["extents"] is not None and s["extents"][2] > 0


def frameless(s):
    return s["extents"] in (None, (0, 0, 0, 0))


# Step title, what the X window must show while it lasts.
STEPS = [
    ("wm maximized", "maximised over the screen's width",
     lambda s, first: s["viewable"] and s["maximized"] and s["width"] >= SCREEN_WIDTH - 8),
    ("wm restored", "not maximised, at its first size",
     lambda s, first: s["viewable"] and not s["maximized"] and (s["width"], s["height"]) == (first["width"], first["height"])),
    ("wm minimized", "not viewable", lambda s, first: not s["viewable"]),
    ("wm shown", "viewable at its first size",
     lambda s, first: s["viewable"] and (s["width"], s["height"]) == (first["width"], first["height"])),
    ("wm above", "viewable and kept above", lambda s, first: s["viewable"] and s["above"]),
    ("wm frameless", "viewable without frame extents", lambda s, first: s["viewable"] and frameless(s)),
    ("wm framed", "viewable with a title bar in the frame extents", lambda s, first: s["viewable"] and framed(s)),
]


def find_window(title, process, seconds):
    end = time.time() + seconds
    while time.time() < end and process.poll() is None:
        found = run("xdotool", "search", "--name", f"^{title}$").split()
        if found:
            return found[-1]
        time.sleep(0.1)
    return None


def follow(window, process):
    """Problems seen, one line each: a step whose state never came."""
    problems = []
    first = x_state(window)
    if not (first["viewable"] and framed(first)):
        problems.append(f"wm normal: not viewable and framed: {first}")
    for title, wanted, holds in STEPS:
        end = time.time() + 20
        while time.time() < end and process.poll() is None and x_state(window).get("title") != title:
            time.sleep(0.1)
        end, state = time.time() + STEP_SECONDS, x_state(window)
        while not holds(state, first) and time.time() < end:
            time.sleep(0.1)
            state = x_state(window)
        if state.get("title") != title:
            problems.append(f"{title}: the step did not come (window: {state})")
        elif not holds(state, first):
            problems.append(f"{title}: should be {wanted}, the X window is {state}")
        else:
            print(f"{title}: {wanted}")
    return problems


def start_manager(env):
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    end = time.time() + 20
    while time.time() < end and "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in run("xprop", "-root",
                                                                              "_NET_SUPPORTING_WM_CHECK"):
        time.sleep(0.1)
    return manager


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("DISPLAY"):
        print("needs an X display of its own (CTest runs it under xvfb-run)")
        return 77
    if not shutil.which("openbox"):
        print("openbox is not installed (scripts/windows.sh installs it)")
        return 1
    tmp = tempfile.mkdtemp(prefix="kesto-win32-wm-")
    prefix = os.path.join(tmp, "prefix")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all", KESTO_BACKEND="desktop",
               WINEPREFIX=prefix, WINEDLLOVERRIDES="mscoree,mshtml=")
    manager = start_manager(env)
    try:
        program = os.path.join(tmp, "window_states.exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows", os.path.join(HERE, "window_states.kes"),
                        "-o", program], check=True, capture_output=True, env=env)
        subprocess.run(["wineboot", "-i"], env=env, capture_output=True, timeout=120)
        p = subprocess.Popen(["wine", program], cwd=tmp, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        window = find_window("wm normal", p, 60)
        problems = follow(window, p) if window else ["the program window did not appear"]
        try:
            p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            problems.append("the program did not end")
        if p.returncode not in (0, None):
            problems.append(f"the program exited with {p.returncode}")
        for line in problems:
            print(line)
        return 1 if problems else 0
    finally:
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        manager.kill()
        manager.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
