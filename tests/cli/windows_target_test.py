#!/usr/bin/env python3
"""`kesto build --embed --target windows`: a clear error without the Windows
run-time; with it (RUNTIME_EXE given), a PE32 program whose `.kesprg`
section holds the container, which the Linux player runs as it runs the
source.

    windows_target_test.py KESTO [RUNTIME_EXE]
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import check, failures, report, without_display  # noqa: E402

SOURCE = 'func main() {\n    console_on\n    console_out("made for Windows\\n")\n}\n'


def run(args, **env):
    r = subprocess.run(args, capture_output=True, env=without_display(**env), timeout=60)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def pe_sections(data):
    """{name: (virtual size, virtual address, raw size, raw offset)} of a PE32 file."""
    pe = struct.unpack("<I", data[0x3C:0x40])[0]
    if data[pe:pe + 4] != b"PE\0\0" or struct.unpack("<H", data[pe + 24:pe + 26])[0] != 0x10B:
        return None
    count, optional = struct.unpack("<H", data[pe + 6:pe + 8])[0], struct.unpack("<H", data[pe + 20:pe + 22])[0]
    table, out = pe + 24 + optional, {}
    for i in range(count):
        s = data[table + 40 * i:table + 40 * i + 40]
        out[s[:8].rstrip(b"\0").decode("latin-1")] = struct.unpack("<4I", s[8:24])
    return out


def main():
    kesto = os.path.abspath(sys.argv[1])
    runtime = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    with tempfile.TemporaryDirectory(prefix="kesto-windows-target-") as tmp:
        source = os.path.join(tmp, "game.kes")
        with open(source, "w") as f:
            f.write(SOURCE)
        game = os.path.join(tmp, "GAME.EXE")
        for args, code, message in (
                (["--embed", "--target", "mac", source, "-o", game], 2, "unknown target 'mac'"),
                (["--target", "windows", source, "-o", game], 2, "--target goes with --embed"),
                (["--embed", source, "-o", game, "--target"], 2, "--target needs")):
            got, _, err = run([kesto, "build"] + args)
            check(f"build {' '.join(args)}", got == code and message in err, f"exit {got}, stderr {err!r}")
        # Nothing beside this build's kesto, and the variable names a missing file.
        if not os.path.exists(os.path.join(os.path.dirname(kesto), "kesto-runtime.exe")):
            got, _, err = run([kesto, "build", "--embed", "--target", "windows", source, "-o", game])
            check("no Windows run-time", got == 1 and "KESTO_WINDOWS_RUNTIME" in err, f"exit {got}, stderr {err!r}")
        got, _, err = run([kesto, "build", "--embed", "--target", "windows", source, "-o", game],
                          KESTO_WINDOWS_RUNTIME=os.path.join(tmp, "missing.exe"))
        check("KESTO_WINDOWS_RUNTIME names a missing file", got == 1 and "missing.exe" in err, f"exit {got}, stderr {err!r}")
        check("a failed build writes nothing", not os.path.exists(game))
        if runtime:
            got, _, err = run([kesto, "build", "--embed", "--target", "windows", source, "-o", game],
                              KESTO_WINDOWS_RUNTIME=runtime)
            check("build --target windows", got == 0, f"exit {got}, stderr {err!r}")
            data = open(game, "rb").read() if os.path.exists(game) else b""
            sections = pe_sections(data) if data[:2] == b"MZ" else None
            check("GAME.EXE is a PE32 image with .kesprg", bool(sections) and ".kesprg" in sections, repr(sections))
            if sections and ".kesprg" in sections:
                size, _, raw_size, offset = sections[".kesprg"]
                check("the section holds a container", data[offset:offset + 4] == b"KES\x01" and raw_size >= size,
                      repr(data[offset:offset + 4]))
            got, out, err = run([kesto, "run", "--headless", game])
            check("kesto run GAME.EXE on Linux", got == 0 and out == "made for Windows\n", f"exit {got}, {out!r} {err!r}")
    return report("kesto build --target windows: ok")


if __name__ == "__main__":
    sys.exit(main())
