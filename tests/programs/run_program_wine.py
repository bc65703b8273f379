#!/usr/bin/env python3
"""Runs one program test on the Windows run-time under Wine.

Usage: run_program_wine.py KESTO RUNTIME_EXE SOURCE.kes

The same files beside the source as run_program.py reads, and the same
expectations; the program is made into a stand-alone Windows executable with
`kesto build --embed --target windows` and run with `wine`, its run options in
KESTO_OPTIONS, the seed and the clock in KESTO_SEED and KESTO_CLOCK. Wine
needs WINEPREFIX (made once by scripts/windows.sh). Tests listed in
wine_skips.txt beside this script are skipped (exit 77) with the reason.
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

import run_program as rp

SKIP = 77


def skip_reason(source):
    here = os.path.dirname(os.path.abspath(__file__))
    name = os.path.relpath(source, here)[: -len(".kes")]
    for line in (rp.read(os.path.join(here, "wine_skips.txt"), "", "r") or "").splitlines():
        if line.strip() and not line.startswith("#"):
            test, _, reason = line.partition(":")
            if test.strip() == name:
                return reason.strip()
    return None


def main():
    kesto, runtime, source = (os.path.abspath(a) for a in sys.argv[1:4])
    reason = skip_reason(source) or (None if os.environ.get("WINEPREFIX") else "no WINEPREFIX (scripts/windows.sh makes one)")
    if reason:
        print(f"{source}: skipped under Wine: {reason}")
        return SKIP
    base = source[: -len(".kes")]
    expected = rp.read(base + ".out")
    if expected is None:
        print(f"{source}: missing {base}.out")
        return 1
    code = int((rp.read(base + ".exit", b"0") or b"0").strip())
    args = [a for a in (rp.read(base + ".args", "", "r") or "").splitlines() if a]
    env = dict(os.environ, KESTO_BACKEND="headless", LANG="C.UTF-8", KESTO_LANGUAGE="9", KESTO_SEED="1",
               KESTO_CLOCK="2026-01-02 03:04:05", KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all")
    for line in (rp.read(base + ".env", "", "r") or "").splitlines():
        if "=" in line:
            k, v = line.split("=", 1)
            env[k] = v
    options = ["--headless"]
    if os.path.exists(base + ".script"):
        options += ["--script", os.path.abspath(base + ".script")]
    for line in (rp.read(base + ".opts", "", "r") or "").splitlines():
        options += line.split()
    goldens = rp.golden_images(base)
    work = tempfile.mkdtemp(prefix="kesto-wine-")
    taken = []
    for i, (_, tick) in enumerate(goldens):
        shot = os.path.join(work, f"{i}.png")
        taken.append(shot)
        options += ["--screenshot-at-exit", shot] if tick is None else ["--screenshot", f"{tick}:{shot}"]
    texts = rp.text_expectations(base, work)
    for _, _, extra in texts:
        options += extra
    # Options the test itself sets in KESTO_OPTIONS come after the runner's.
    env["KESTO_OPTIONS"] = " ".join(o for o in (shlex.join(options), env.get("KESTO_OPTIONS", "")) if o)
    # Named after the test, as the player names the program after its source.
    program = os.path.join(work, os.path.basename(base) + ".exe")
    scratch = tempfile.mkdtemp(prefix="kesto-program-")
    try:
        built = subprocess.run([kesto, "build", "--embed", "--target", "windows", source, "-o", program],
                               capture_output=True, env=env)
        if built.returncode != 0:
            print(f"{source}: kesto build failed\n{built.stderr.decode('utf-8', 'replace')}")
            return 1
        try:
            result = subprocess.run(["wine", program] + args, input=rp.read(base + ".in", b""), capture_output=True,
                                    env=env, timeout=120, cwd=scratch)
        except subprocess.TimeoutExpired:
            print(f"{source}: timed out under Wine")
            return 1
        ok = rp.check_files(source, base, scratch)
        ok = rp.check_images(source, goldens, taken) and ok
        ok = rp.check_texts(source, texts) and ok
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(scratch, ignore_errors=True)
    if result.stdout != expected:
        ok = False
        print(f"{source}: output differs\n--- expected\n{expected!r}\n--- actual\n{result.stdout!r}")
    if result.returncode != code:
        ok = False
        print(f"{source}: exit code {result.returncode}, expected {code}")
    expected_err = rp.read(base + ".err")
    if expected_err is not None and result.stderr != expected_err:
        ok = False
        print(f"{source}: standard error differs\n--- expected\n{expected_err!r}\n--- actual\n{result.stderr!r}")
    elif result.stderr:
        sys.stdout.write(result.stderr.decode("utf-8", "replace"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
