#!/usr/bin/env python3
"""Containers that an authoring tool may write differently run the same.

usage: container_variants.py KESTO

Builds reads_its_sections.kes, then changes the container where the run-time
does not look (the descriptor count, with a 17th descriptor before the
data; the section names; bytes a section leaves unused; a size past the
end of the data after the last items; IMPORT and PALETTE contents) and runs
every variant: each prints the same and returns the same code as the
container as built, and so does the program `kesto disasm` gives back for
it, built again.
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER, DESCRIPTOR, SECTIONS, DATA = 16, 32, 16, 528
IMPORT, REAL, BOOL, PALETTE = 0, 6, 8, 15


def word(data, at):
    return struct.unpack_from("<I", data, at)[0]


def set_word(data, at, value):
    struct.pack_into("<I", data, at, value)


def descriptor(s, w):
    return HEADER + s * DESCRIPTOR + 4 * w


def section_end(data, s):
    return DATA + sum(word(data, descriptor(k, 0)) for k in range(s + 1))


def seventeen_descriptors(data):
    data[DATA:DATA] = bytes(DESCRIPTOR)
    set_word(data, 12, 17)
    set_word(data, 8, DATA + DESCRIPTOR)


def fifteen_descriptors(data):
    set_word(data, 12, 15)


def other_names(data):
    for s in range(SECTIONS):
        at = descriptor(s, 2)
        data[at:at + 8] = b"sect%-4d" % s


def unused_bytes_after_real(data):
    end = section_end(data, REAL)
    data[end:end] = b"\xee" * 8
    set_word(data, descriptor(REAL, 0), word(data, descriptor(REAL, 0)) + 8)


def import_that_is_no_list(data):
    data[DATA:DATA] = b"\x05ab"  # one identifier of 5 characters in 3 bytes
    set_word(data, descriptor(IMPORT, 0), 3)
    set_word(data, descriptor(IMPORT, 1), 7)


def palette_of_another_size(data):
    data += b"\x01\x02\x03\x04\x05\x06\x07"
    set_word(data, descriptor(PALETTE, 0), 7)
    set_word(data, descriptor(PALETTE, 1), 100)


def last_size_beyond_the_data(data):
    set_word(data, descriptor(BOOL, 0), 0x7FFFFFF0)  # BOOL holds the last items read


VARIANTS = [last_size_beyond_the_data, seventeen_descriptors, fifteen_descriptors, other_names, unused_bytes_after_real,
            import_that_is_no_list, palette_of_another_size]


def run(kesto, path):
    env = dict(os.environ, LANG="C.UTF-8", KESTO_LANGUAGE="9")
    r = subprocess.run([kesto, "run", "--headless", path], capture_output=True, env=env, timeout=60)
    return r.returncode, r.stdout, r.stderr


def main():
    kesto = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory(prefix="kesto-variants-") as scratch:
        built = os.path.join(scratch, "built.kesprg")
        subprocess.run([kesto, "build", os.path.join(HERE, "reads_its_sections.kes"), "-o", built], check=True)
        original = open(built, "rb").read()
        expected = run(kesto, built)
        if expected[:2] != (4, b"Hello 2.5 15\r\nflag\r\n".replace(b"\r", b"")):
            print(f"FAIL: the container as built runs as {expected}")
            return 1
        for variant in VARIANTS:
            data = bytearray(original)
            variant(data)
            path = os.path.join(scratch, variant.__name__ + ".kesprg")
            open(path, "wb").write(data)
            got = run(kesto, path)
            source = os.path.join(scratch, variant.__name__ + ".kes")
            rebuilt = path + ".again"
            steps = [[kesto, "disasm", path, "-o", source], [kesto, "build", source, "-o", rebuilt]]
            if any(subprocess.run(step, capture_output=True).returncode != 0 for step in steps):
                print(f"FAIL: {variant.__name__}: disasm and build again failed")
                failures += 1
            elif run(kesto, rebuilt) != expected:
                print(f"FAIL: {variant.__name__}: built again from disasm it runs as {run(kesto, rebuilt)}")
                failures += 1
            if got != expected:
                print(f"FAIL: {variant.__name__}: exit {got[0]}, output {got[1]!r}, errors {got[2]!r}")
                failures += 1
            else:
                print(f"ok: {variant.__name__}")
        info = subprocess.run([kesto, "info", os.path.join(scratch, "seventeen_descriptors.kesprg")],
                              capture_output=True, text=True).stdout
        if "descriptor count: 17" not in info:
            print(f"FAIL: info does not tell the descriptor count:\n{info}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
