#!/usr/bin/env python3
"""Checks that docs/guide.md shows the guide's programs as they are tested.

Each block of the guide marked <!-- tests/programs/guide/FILE --> must be
that file as it is (an output file with its CR LF line ends shown as
LF), and every program of tests/programs/guide must appear in the guide.

    check_guide.py REPOSITORY
"""
import glob
import os
import re
import sys


def main(root):
    guide_path = os.path.join(root, "docs", "guide.md")
    with open(guide_path, encoding="utf-8") as f:
        guide = f.read()
    blocks = re.findall(r"<!-- (tests/programs/guide/\S+) -->\n```\w*\n(.*?)```", guide, re.S)
    ok = bool(blocks)
    shown = set()
    for path, text in blocks:
        try:
            with open(os.path.join(root, path), "rb") as f:
                data = f.read().decode("utf-8")
        except FileNotFoundError:
            print(f"{guide_path}: {path} does not exist")
            ok = False
            continue
        if path.endswith(".out"):
            data = data.replace("\r\n", "\n")
        if not data.endswith("\n"):
            data += "\n"
        if data != text:
            print(f"{guide_path}: the block of {path} differs from the file")
            ok = False
        shown.add(path)
    for program in sorted(glob.glob(os.path.join(root, "tests/programs/guide/*.kes"))):
        path = os.path.relpath(program, root)
        if path not in shown:
            print(f"{guide_path}: {path} is not in the guide")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
