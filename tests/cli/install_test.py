#!/usr/bin/env python3
"""`cmake --install` into a temporary prefix gives a tree a user can ship
from: kesto and kesto-runtime, docs, man pages, bash completion, editor
syntax files, the desktop entry and the MIME types, and the modules the
executables load (found in ../lib/kesto). The installed kesto runs
an example, and a stand-alone executable built with it carries no debug
information and still runs after `strip`.

    install_test.py CMAKE BUILD_DIR SOURCE_DIR plain|sanitized

A sanitizer build keeps the run-time's debug information for its reports.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import check, report, without_display  # noqa: E402


def elf_section_names(path):
    """Names of the sections of a 64-bit little-endian ELF file."""
    data = open(path, "rb").read()
    if data[:4] != b"\x7fELF" or data[4] != 2:
        return None
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    def header(i):
        return struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize)
    names_off = header(shstrndx)[4]
    out = []
    for i in range(shnum):
        name = header(i)[0]
        end = data.index(b"\0", names_off + name)
        out.append(data[names_off + name:end].decode())
    return out


def run(args, **kw):
    env = without_display(KESTO_BACKEND="headless", KESTO_LANGUAGE="9")
    return subprocess.run(args, capture_output=True, env=env, timeout=120, **kw)


def main():
    cmake, build, source, kind = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as prefix:
        r = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
        if r.returncode != 0:
            print(f"FAIL cmake --install: {r.stdout}{r.stderr}")
            return 1
        for rel in ["bin/kesto", "bin/kesto-runtime", "share/man/man1/kesto.1", "share/man/man1/kesto-runtime.1",
                    "share/doc/kesto/README.md", "share/doc/kesto/LICENSE", "share/doc/kesto/language.md",
                    "share/doc/kesto/elements.md", "share/doc/kesto/examples/hello.kes",
                    "share/bash-completion/completions/kesto", "share/applications/kesto.desktop",
                    "share/mime/packages/kesto.xml", "share/kesto/editors/kesto.tmLanguage.json",
                    "share/gtksourceview-4/language-specs/kesto.lang", "lib/kesto/kesto-desktop.so",
                    "lib/kesto/kesto-fonts.so", "lib/kesto/kesto-sound.so", "lib/kesto/kesto-music.so"]:
            check(f"installed {rel}", os.path.isfile(os.path.join(prefix, rel)))
        for page in ("kesto.1", "kesto-runtime.1"):
            path = os.path.join(prefix, "share/man/man1", page)
            if os.path.isfile(path) and shutil.which("man"):
                m = subprocess.run(["man", "-l", path], capture_output=True, text=True,
                                   env=dict(os.environ, MANWIDTH="80"))
                check(f"man -l {page}", m.returncode == 0 and "EXIT STATUS" in m.stdout, m.stderr)
        desktop = open(os.path.join(prefix, "share/applications/kesto.desktop")).read()
        check("the desktop entry runs files with kesto run", "Exec=kesto run %f" in desktop)
        check("the desktop entry names both MIME types",
              "application/x-kesto-program" in desktop and "text/x-kesto-source" in desktop)
        if shutil.which("update-mime-database"):
            mime = os.path.join(prefix, "share/mime")
            u = subprocess.run(["update-mime-database", mime], capture_output=True, text=True)
            check("update-mime-database", u.returncode == 0, u.stderr)
            for t in ("application/x-kesto-program.xml", "text/x-kesto-source.xml"):
                check(f"MIME type {t}", os.path.isfile(os.path.join(mime, t)))
        if shutil.which("bash"):
            b = subprocess.run(["bash", "-c", f"source {prefix}/share/bash-completion/completions/kesto && "
                                "COMP_WORDS=(kesto bu) COMP_CWORD=1 && _kesto && echo ${COMPREPLY[@]}"],
                               capture_output=True, text=True)
            check("bash completion of 'kesto bu'", b.stdout.strip() == "build", b.stdout + b.stderr)

        kesto = os.path.join(prefix, "bin/kesto")
        hello = os.path.join(source, "examples/hello.kes")
        r = run([kesto, "run", hello])
        check("installed kesto runs hello.kes", r.returncode == 3 and b"Hello, world!" in r.stdout,
              f"exit {r.returncode} {r.stdout!r} {r.stderr!r}")
        # Graphic text loads the fonts module: the installed one, not the build's.
        text = os.path.join(source, "tests/programs/text/cases.kes")
        r = subprocess.run([kesto, "run", "--headless", "--max-ticks", "5", text], capture_output=True, timeout=120,
                           env=dict(without_display(KESTO_LANGUAGE="9"), LD_DEBUG="files"))
        loaded = [line for line in r.stderr.decode(errors="replace").splitlines()
                  if "kesto-fonts.so" in line and "dynamically loaded by" in line]
        check("installed kesto loads its fonts module from the prefix",
              r.returncode == 0 and loaded and all(os.path.join(prefix, "lib/kesto") in line for line in loaded),
              f"exit {r.returncode} {loaded}")
        exe = os.path.join(prefix, "hello")
        r = run([kesto, "build", "--embed", hello, "-o", exe])
        check("installed kesto builds a stand-alone executable", r.returncode == 0, r.stderr.decode(errors="replace"))
        names = elf_section_names(exe) or []
        check("the executable carries its program", ".kesprg" in names, str(names))
        if kind == "plain":
            check("the executable has no debug information", not [n for n in names if n.startswith(".debug")],
                  str(names))
        for strip in (["strip"], ["strip", "--strip-all"], ["objcopy", "--strip-debug"]):
            if not shutil.which(strip[0]):
                continue
            copy = exe + "-" + strip[-1].lstrip("-")
            shutil.copy(exe, copy)
            s = subprocess.run(strip + [copy] if strip[0] == "strip" else strip + [copy, copy],
                               capture_output=True, text=True)
            r = run([copy])
            check(f"the executable after {' '.join(strip)}", s.returncode == 0 and r.returncode == 3 and
                  b"Hello, world!" in r.stdout, f"exit {r.returncode} {r.stderr!r}")

    return report()


if __name__ == "__main__":
    sys.exit(main())
