#!/usr/bin/env python3
"""Every program test that has an event script, run headless with --record,
replays from its recording with the same console output, exit code, frame
and sound hashes, and replay-check agrees; a recording of a scripted run
needs no script. Also: --screenshot-every writes every Nth frame.

usage: replay_test.py KESTO PROGRAMS_DIR GARDEN_DIR
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile


def options(base):
    try:
        with open(base + ".opts") as f:
            return [w for line in f for w in line.split()]
    except FileNotFoundError:
        return []


def run(kesto, args, cwd, stdin=b""):
    env = dict(os.environ, KESTO_BACKEND="headless", LANG="C.UTF-8", KESTO_LANGUAGE="9")
    env.pop("KESTO_OPTIONS", None)
    return subprocess.run([kesto, *args], cwd=cwd, env=env, input=stdin, capture_output=True, timeout=120)


def check_program(kesto, source, tmp):
    base = source[:-len(".kes")]
    if os.path.exists(base + ".args") or os.path.exists(base + ".env"):
        return None  # program arguments and environment are not part of a recording
    stdin = open(base + ".in", "rb").read() if os.path.exists(base + ".in") else b""
    name = os.path.relpath(base, os.path.dirname(os.path.dirname(base))).replace("/", "_")
    rec, first, second = (os.path.join(tmp, f"{name}.{k}") for k in ("rec", "h1", "h2"))
    dirs = [os.path.join(tmp, f"{name}.{k}") for k in ("a", "b", "c")]
    for d in dirs:
        os.makedirs(d)
    opts = options(base)
    a = run(kesto, ["run", "--headless", "--script", base + ".script", "--record", rec, "--frame-hashes", first,
                    *opts, source], dirs[0], stdin)
    b = run(kesto, ["run", "--headless", "--replay", rec, "--frame-hashes", second, source], dirs[1], stdin)
    problems = []
    if (a.returncode, a.stdout) != (b.returncode, b.stdout):
        problems.append(f"exit {a.returncode} / {b.returncode}, output {a.stdout[:200]!r} / {b.stdout[:200]!r}")
    if not os.path.exists(first) or open(first).read() != open(second).read():
        problems.append("frame and sound hashes differ")
    c = run(kesto, ["replay-check", rec, source], dirs[2], stdin)
    if b"agrees" not in c.stderr or c.returncode != a.returncode:
        problems.append(f"replay-check exit {c.returncode}: {c.stderr[-300:]!r}")
    return problems


def check_screenshot_every(kesto, garden, tmp):
    shots = os.path.join(tmp, "shots")
    os.makedirs(shots)
    hashes = os.path.join(tmp, "every.hashes")
    r = run(kesto, ["run", "--headless", "--max-ticks", "30", "--frame-hashes", hashes,
                    "--screenshot-every", "3", shots, "garden.kes"], garden)
    frame_ticks = sorted({int(l.split()[0]) for l in open(hashes) if l.split()[1] == "frame"})
    want = [f"frame-{t:06d}.png" for t in frame_ticks[2::3]]
    got = sorted(os.listdir(shots))
    if r.returncode != 0 or not want or got != want:
        return [f"--screenshot-every 3: exit {r.returncode}, wrote {got}, expected {want}: {r.stderr[-300:]!r}"]
    for f in got:
        if open(os.path.join(shots, f), "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            return [f"--screenshot-every: {f} is not a PNG"]
    print(f"ok: --screenshot-every 3 wrote {len(got)} of {len(frame_ticks)} frames")
    return []


def main():
    kesto, programs, garden = (os.path.abspath(a) for a in sys.argv[1:4])
    failed, checked = [], 0
    with tempfile.TemporaryDirectory() as tmp:
        for script in sorted(glob.glob(os.path.join(programs, "**", "*.script"), recursive=True)):
            source = script[:-len(".script")] + ".kes"
            if not os.path.exists(source):
                continue
            problems = check_program(kesto, source, tmp)
            if problems is None:
                continue
            checked += 1
            if problems:
                failed.append(f"{os.path.relpath(source, programs)}: {'; '.join(problems)}")
        failed += check_screenshot_every(kesto, garden, tmp)
    for f in failed:
        print("FAIL:", f)
    print(f"{checked} scripted programs recorded and replayed, {len(failed)} failures")
    return 1 if failed or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
