#!/usr/bin/env python3
"""Window controls of the Windows backend under Wine: text typed into an
edit through the X server reaches the program, and the space bar on a
focused button activates it.

Usage, on the X display of the Wine prefix: controls_test.py KESTO RUNTIME_EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def window(name, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
        if r.returncode == 0 and r.stdout.split():
            return r.stdout.split()[0]
        time.sleep(0.2)
    return None


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        print("needs WINEPREFIX and DISPLAY (scripts/windows.sh gives both)")
        return 77
    tmp = tempfile.mkdtemp(prefix="kesto-win32-controls-")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all", KESTO_BACKEND="desktop")
    try:
        program = os.path.join(tmp, "controls.exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows", os.path.join(HERE, "controls.kes"), "-o",
                        program], check=True, capture_output=True, env=env)
        p = subprocess.Popen(["wine", program], cwd=tmp, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        w = window("controls")
        if w:
            time.sleep(2)  # the edit has the focus
            subprocess.run(["xdotool", "type", "--window", w, "hello"], capture_output=True)
            # Once the program has read the text it focuses the button; the
            # space bar goes on until the button has been pressed and the
            # program ends.
            for _ in range(20):
                time.sleep(1)
                if p.poll() is not None:
                    break
                subprocess.run(["xdotool", "key", "--window", w, "space"], capture_output=True)
        try:
            out, _ = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            print("the program did not end")
            return 1
        expected = b"edit: [hello]\nbutton activated\n"
        if not w or p.returncode != 0 or out != expected:
            print(f"window {'found' if w else 'not found'}, exit {p.returncode}, output {out!r}, expected {expected!r}")
            return 1
        return 0
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
