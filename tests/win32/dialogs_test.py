#!/usr/bin/env python3
"""The standard dialogs of the Windows backend under Wine, answered from the
keyboard through the X server: the message box's default button, text typed
into the input dialog over its selected initial text, and the save dialog's
file name taken as it stands.

Usage, on the X display of the Wine prefix: dialogs_test.py KESTO RUNTIME_EXE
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
    tmp = tempfile.mkdtemp(prefix="kesto-win32-dialogs-")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all", KESTO_BACKEND="desktop")
    try:
        program = os.path.join(tmp, "dialogs.exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows", os.path.join(HERE, "dialogs.kes"), "-o", program],
                       check=True, capture_output=True, env=env)
        p = subprocess.Popen(["wine", program], cwd=tmp, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        missing = []
        for name, typed in (("Kesto question", None), ("Kesto input", "ann"), ("Kesto save", None)):
            w = window(name)
            if not w:
                missing.append(name)
                break
            time.sleep(0.5)  # the dialog has its focus
            if typed:
                subprocess.run(["xdotool", "type", "--window", w, typed], capture_output=True)
                time.sleep(0.3)
            subprocess.run(["xdotool", "key", "--window", w, "Return"], capture_output=True)
        try:
            out, _ = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            p.kill()
            print(f"the program did not end; dialogs not seen: {missing}")
            return 1
        lines = out.decode("latin-1").splitlines()
        ok = not missing and p.returncode == 0 and lines[:2] == ["7", "[ann]"] and len(lines) == 3 \
            and lines[2].startswith("[") and lines[2].lower().endswith("\\notes.txt]")
        if not ok:
            print(f"exit {p.returncode}, output {lines!r}, dialogs not seen: {missing}")
        return 0 if ok else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
