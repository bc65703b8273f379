#!/usr/bin/env python3
"""A played tone under Wine: it reaches Wine's wave output, or, with no
device, the run takes the failed-open path; it ends in time either way.
And the guide's sound program (a WAV sound, a tone, a MIDI song through the
MCI sequencer) says on the Windows backend what it says headless.

Usage, on the X display of the Wine prefix: tone_test.py KESTO RUNTIME_EXE

Wine plays through ALSA; a HOME of the test's own carries the ALSA
configuration: once a file device (what is played is written to a file),
once a default device on a card that does not exist.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

FILE_DEVICE = """pcm.!default {{
    type file
    slave.pcm "null"
    file "{path}"
    format "raw"
}}
"""
MISSING_DEVICE = "pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n"


def run(program, home, env):
    run_env = dict(env, HOME=home, KESTO_BACKEND="desktop")
    try:
        r = subprocess.run(["wine", program], env=run_env, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None
    return r


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        print("needs WINEPREFIX and DISPLAY (scripts/windows.sh gives both)")
        return 77
    tmp = tempfile.mkdtemp(prefix="kesto-win32-tone-")
    env = dict(os.environ, KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all")
    ok = True
    try:
        program = os.path.join(tmp, "tone.exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows", os.path.join(HERE, "tone.kes"), "-o", program],
                       check=True, capture_output=True, env=env)
        played = os.path.join(tmp, "played.raw")
        for name, config, expected in (("file device", FILE_DEVICE.format(path=played), b"device open\ndone\n"),
                                       ("missing device", MISSING_DEVICE, b"no device\ndone\n")):
            home = os.path.join(tmp, name.replace(" ", "_"))
            os.makedirs(home)
            with open(os.path.join(home, ".asoundrc"), "w") as f:
                f.write(config)
            r = run(program, home, env)
            if r is None:
                print(f"{name}: the program did not end within 60 s")
                ok = False
            elif r.stdout != expected or r.returncode != 0:
                print(f"{name}: exit code {r.returncode}, output {r.stdout!r}, expected {expected!r}")
                ok = False
        guide = os.path.join(HERE, "..", "programs", "guide", "sound.kes")
        song = os.path.join(tmp, "sound.exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows", guide, "-o", song], check=True,
                       capture_output=True, env=env)
        expected = open(guide[:-len(".kes")] + ".out", "rb").read()
        r = run(song, os.path.join(tmp, "file_device"), env)
        if r is None or r.stdout != expected or r.returncode != 0:
            print(f"guide/sound: {'no end' if r is None else (r.returncode, r.stdout)}, expected {expected!r}")
            ok = False
        data = open(played, "rb").read() if os.path.exists(played) else b""
        if not data.strip(b"\0"):
            print("file device: nothing but silence reached the device" if data else "file device: nothing played")
            ok = False
        else:
            print(f"file device: {len(data)} bytes reached Wine's wave output")
        return 0 if ok else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
