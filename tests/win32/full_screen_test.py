#!/usr/bin/env python3
"""Full screen through DirectDraw under Wine: on a true-colour X screen the
driver offers no 8-bit mode and full screen stays off; on an 8-bit X screen
(an Xvfb of its own, with a copy of the Wine prefix so that Wine's desktop
lives there) the run-time takes the screen in an 8-bit mode and gives it
back. Either way the program goes on and ends.

Usage, on the X display of the Wine prefix: full_screen_test.py KESTO RUNTIME_EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(command, env):
    try:
        return subprocess.run(command, env=env, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.environ.get("DISPLAY"):
        print("needs WINEPREFIX and DISPLAY (scripts/windows.sh gives both)")
        return 77
    tmp = tempfile.mkdtemp(prefix="kesto-win32-full-screen-")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all", KESTO_BACKEND="desktop")
    failures = []
    try:
        program = os.path.join(tmp, "full_screen.exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows", os.path.join(HERE, "full_screen.kes"), "-o",
                        program], check=True, capture_output=True, env=env)
        r = run(["wine", program], env)
        if r is None or r.returncode != 0 or r.stdout != b"window\nwindow\n":
            failures.append(f"true-colour screen: {'no end' if r is None else (r.returncode, r.stdout)}")
        own = os.path.join(tmp, "prefix")
        shutil.copytree(prefix, own, symlinks=True)
        own_env = dict(env, WINEPREFIX=own)
        r = run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x8", "wine", program], own_env)
        subprocess.run(["wineserver", "-k"], env=own_env, capture_output=True)
        if r is None or r.returncode != 0 or r.stdout != b"full screen\nwindow\n":
            failures.append(f"8-bit screen: {'no end' if r is None else (r.returncode, r.stdout)}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
