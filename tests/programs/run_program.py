#!/usr/bin/env python3
"""Runs one program test: NAME.kes with the player, headless.

Beside the source:
  NAME.out    expected standard output, byte for byte (required)
  NAME.exit   expected exit code (default 0)
  NAME.in     standard input (default empty)
  NAME.args   program arguments, one per line (default none)
  NAME.env    extra environment, KEY=VALUE per line
"""
import os
import subprocess
import sys


def read(path, default=None, mode="rb"):
    try:
        with open(path, mode) as f:
            return f.read()
    except FileNotFoundError:
        return default


def main():
    kesto, source = sys.argv[1], sys.argv[2]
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
    if args:
        cmd += ["--"] + args
    try:
        result = subprocess.run(cmd, input=read(base + ".in", b""), capture_output=True, env=env, timeout=120)
    except subprocess.TimeoutExpired:
        print(f"{source}: timed out")
        return 1
    ok = True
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
