#!/usr/bin/env python3
"""Runs one program test: NAME.kes with the player, headless.

Beside the source:
  NAME.out    expected standard output, byte for byte (required)
  NAME.exit   expected exit code (default 0)
  NAME.in     standard input (default empty)
  NAME.err    expected standard error, byte for byte (default: not compared,
              and whatever came is shown)
  NAME.args   program arguments, one per line (default none)
  NAME.env    extra environment, KEY=VALUE per line
  NAME.script event script of the headless backend (passed as --script)
  NAME.files  files the program must leave behind: PATH SIZE SHA256 per line,
              PATH relative to the program's current directory
  NAME.opts   further run options, one per line (for example --max-ticks 40)
  NAME.controls  the window table (--dump-controls) at the end of the run;
              NAME@TICK.controls the same at the end of tick TICK
  NAME.dialogs   what every dialog showed and got (--dialog-log)
  NAME.png    golden image of the main window's client area at the end of
              the run; NAME@TICK.png the same at the end of tick TICK.
              Compared pixel by pixel; KESTO_UPDATE_GOLDEN=1 writes the
              images taken instead (check them by eye before committing)

Each program runs in a fresh empty directory of its own, removed afterwards.
"""
import glob
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def read(path, default=None, mode="rb"):
    try:
        with open(path, mode) as f:
            return f.read()
    except FileNotFoundError:
        return default


def check_files(source, base, scratch):
    ok = True
    for line in (read(base + ".files", "", "r") or "").splitlines():
        if not line.strip():
            continue
        path, size, digest = line.split()
        data = read(os.path.join(scratch, path))
        if data is None:
            print(f"{source}: {path} was not left behind")
            ok = False
        elif len(data) != int(size) or hashlib.sha256(data).hexdigest() != digest:
            print(f"{source}: {path} has {len(data)} bytes, sha256 {hashlib.sha256(data).hexdigest()}; "
                  f"expected {size} bytes, sha256 {digest}")
            ok = False
    return ok


def png_pixels(data):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG, or None."""
    if not data or data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    if not header or header[2] != 8 or header[3] not in (2, 6) or header[6] != 0:
        return None
    width, height, channels = header[0], header[1], 3 if header[3] == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        rows.append(bytes(line[j] for j in range(stride) if channels == 3 or j % 4 != 3))
    return width, height, rows


def golden_images(base):
    """(golden path, tick or None) for every golden image of the test."""
    found = []
    if os.path.exists(base + ".png"):
        found.append((base + ".png", None))
    for path in sorted(glob.glob(glob.escape(base) + "@*.png")):
        m = re.fullmatch(re.escape(base) + r"@(\d+)\.png", path)
        if m:
            found.append((path, int(m.group(1))))
    return found


def text_expectations(base, folder):
    """(expected path, produced path, run options) for the dumps and logs."""
    found = []
    if os.path.exists(base + ".controls"):
        found.append((base + ".controls", "--dump-controls-at-exit", None))
    for path in sorted(glob.glob(glob.escape(base) + "@*.controls")):
        m = re.fullmatch(re.escape(base) + r"@(\d+)\.controls", path)
        if m:
            found.append((path, "--dump-controls", int(m.group(1))))
    if os.path.exists(base + ".dialogs"):
        found.append((base + ".dialogs", "--dialog-log", None))
    out = []
    for i, (path, option, tick) in enumerate(found):
        produced = os.path.join(folder, f"{i}.txt")
        out.append((path, produced, [option, produced if tick is None else f"{tick}:{produced}"]))
    return out


def check_texts(source, texts):
    ok = True
    for expected, produced, _ in texts:
        got = read(produced)
        if os.environ.get("KESTO_UPDATE_GOLDEN") == "1" and got is not None:
            with open(expected, "wb") as f:
                f.write(got)
            continue
        if got != read(expected):
            ok = False
            print(f"{source}: {os.path.basename(expected)} differs\n--- expected\n"
                  f"{(read(expected) or b'').decode('latin-1')}--- actual\n{(got or b'(not written)').decode('latin-1')}")
    return ok


def check_images(source, goldens, taken):
    ok = True
    for (golden, _), shot in zip(goldens, taken):
        actual = read(shot)
        if os.environ.get("KESTO_UPDATE_GOLDEN") == "1" and actual is not None:
            with open(golden, "wb") as f:
                f.write(actual)
            continue
        want, got = png_pixels(read(golden)), png_pixels(actual)
        if got is None:
            print(f"{source}: no image taken for {os.path.basename(golden)}")
            ok = False
        elif want != got:
            size = f"{got[0]} x {got[1]}"
            diff = "" if want is None or want[:2] != got[:2] else \
                f", first difference in row {next(y for y in range(got[1]) if want[2][y] != got[2][y])}"
            print(f"{source}: image differs from {os.path.basename(golden)} ({size}{diff})")
            ok = False
    return ok


def main():
    kesto, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])  # the program runs elsewhere
    base = source[: -len(".kes")]
    expected = read(base + ".out")
    if expected is None:
        print(f"{source}: missing {base}.out")
        return 1
    code = int((read(base + ".exit", b"0") or b"0").strip())
    args = [a for a in (read(base + ".args", "", "r") or "").splitlines() if a]
    env = dict(os.environ, KESTO_BACKEND="headless", LANG="C.UTF-8", KESTO_LANGUAGE="9")
    for line in (read(base + ".env", "", "r") or "").splitlines():
        if "=" in line:
            k, v = line.split("=", 1)
            env[k] = v
    cmd = [kesto, "run", "--headless", "--seed", "1", "--clock", "2026-01-02 03:04:05", source]
    if os.path.exists(base + ".script"):
        cmd[-1:-1] = ["--script", os.path.abspath(base + ".script")]
    for line in (read(base + ".opts", "", "r") or "").splitlines():
        cmd[-1:-1] = line.split()
    goldens = golden_images(base)
    shots_dir = tempfile.mkdtemp(prefix="kesto-shots-") if goldens else None
    taken = []
    for i, (_, tick) in enumerate(goldens):
        shot = os.path.join(shots_dir, f"{i}.png")
        taken.append(shot)
        cmd[-1:-1] = ["--screenshot-at-exit", shot] if tick is None else ["--screenshot", f"{tick}:{shot}"]
    texts_dir = tempfile.mkdtemp(prefix="kesto-texts-")
    texts = text_expectations(base, texts_dir)
    for _, _, options in texts:
        cmd[-1:-1] = options
    if args:
        cmd += ["--"] + args
    scratch = tempfile.mkdtemp(prefix="kesto-program-")
    try:
        try:
            result = subprocess.run(cmd, input=read(base + ".in", b""), capture_output=True, env=env, timeout=120,
                                    cwd=scratch)
        except subprocess.TimeoutExpired:
            print(f"{source}: timed out")
            return 1
        ok = check_files(source, base, scratch)
        ok = check_images(source, goldens, taken) and ok
        ok = check_texts(source, texts) and ok
    finally:
        shutil.rmtree(texts_dir, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)
        if shots_dir:
            shutil.rmtree(shots_dir, ignore_errors=True)
    if result.stdout != expected:
        ok = False
        print(f"{source}: output differs\n--- expected\n{expected!r}\n--- actual\n{result.stdout!r}")
    if result.returncode != code:
        ok = False
        print(f"{source}: exit code {result.returncode}, expected {code}")
    expected_err = read(base + ".err")
    if expected_err is not None and result.stderr != expected_err:
        ok = False
        print(f"{source}: standard error differs\n--- expected\n{expected_err!r}\n--- actual\n{result.stderr!r}")
    elif result.stderr:
        sys.stdout.write(result.stderr.decode("utf-8", "replace"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
