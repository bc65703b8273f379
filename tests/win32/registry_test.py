#!/usr/bin/env python3
"""The registry value "Language" chooses the start-up language of the
Windows run-time, as a number or a text; KESTO_LANGUAGE still comes first.

Usage, with the Wine prefix in WINEPREFIX: registry_test.py KESTO RUNTIME_EXE
"""
import os
import subprocess
import sys
import tempfile

KEY = r"HKLM\Software\Corvane Software\Kesto"


def wine(args, env, **extra):
    return subprocess.run(["wine"] + args, env=dict(env, **extra), capture_output=True, timeout=60)


def main():
    kesto, runtime = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.environ.get("WINEPREFIX"):
        print("needs WINEPREFIX (scripts/windows.sh makes one)")
        return 77
    env = {k: v for k, v in os.environ.items() if k != "KESTO_LANGUAGE"}
    env.update(KESTO_WINDOWS_RUNTIME=runtime, WINEDEBUG="-all", KESTO_BACKEND="headless")
    failures = []
    with tempfile.TemporaryDirectory(prefix="kesto-win32-registry-") as tmp:
        program = os.path.join(tmp, "language.exe")
        subprocess.run([kesto, "build", "--embed", "--target", "windows",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "language.kes"), "-o", program],
                       check=True, capture_output=True, env=env)
        cases = [("REG_DWORD", "7", {}, b"7\n"), ("REG_SZ", "10", {}, b"10\n"), ("REG_DWORD", "7", {"KESTO_LANGUAGE": "12"}, b"12\n")]
        try:
            for kind, value, extra, expected in cases:
                wine(["reg", "add", KEY, "/v", "Language", "/t", kind, "/d", value, "/f"], env)
                r = wine([program], env, **extra)
                if r.stdout != expected or r.returncode != 0:
                    failures.append(f"Language {kind} {value} {extra}: exit {r.returncode}, {r.stdout!r}, expected {expected!r}")
        finally:
            wine(["reg", "delete", KEY, "/f"], env)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
