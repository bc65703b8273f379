#!/usr/bin/env python3
"""Runs one program test: NAME.kes with the player, headless.

Beside the source:
  NAME.out    expected standard output, byte for byte (required)
  NAME.exit   expected exit code (default 0)
  NAME.in     standard input (default empty)
  NAME.args   program arguments, one per line (default none)
  NAME.env    extra environment, KEY=VALUE per line
  NAME.script event script of the headless backend (passed as --script)
  NAME.files  files the program must leave behind: PATH SIZE SHA256 per line,
              PATH relative to the program's current directory

Each program runs in a fresh empty directory of its own, removed afterwards.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile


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
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if result.stdout != expected:
        ok = False
        print(f"{source}: output differs\n--- expected\n{expected!r}\n--- actual\n{result.stdout!r}")
    if result.returncode != code:
        ok = False
        print(f"{source}: exit code {result.returncode}, expected {code}")
    if result.stderr:
        sys.stdout.write(result.stderr.decode("utf-8", "replace"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
