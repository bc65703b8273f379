#!/usr/bin/env python3
"""Writes a .kes source of about SIZE bytes for the assembler's memory
benchmark: a main (the first function runs) that calls a few of the
numbered functions that follow, each with its globals and mixed statements
(assignments, conditions, loops, text building, a list). Usage:
generate_source.py SIZE OUT"""
import sys

size, out = int(sys.argv[1]), sys.argv[2]
parts = ["// Generated for the assembler's memory benchmark.\n",
         "list cells {\n    size 16\n    step 1\n    var cell: number = 0\n}\n"]
written = sum(len(p) for p in parts)
k = 0
while written < size:
    block = (
        f"var g{k}: number = {k % 97}\n"
        f"var t{k}: text = \"item {k}\"\n"
        f"func f{k}(n: number = 0, s: text = \"\") -> (r: number = 0) {{\n"
        f"    r = add(n, g{k}, {k % 13})\n"
        f"    if (less(r, {k % 50 + 10})) {{\n"
        f"        t{k} = concat(s, \"-\", number_to_text(r), \"\\n\")\n"
        f"    }} else {{\n"
        f"        r = subtract(r, multiply(2, divide(r, 3)))\n"
        f"    }}\n"
        f"    while (less(g{k}, 3)) {{\n"
        f"        g{k} = inc(g{k})\n"
        f"        cell = g{k}\n"
        f"    }}\n"
        f"}}\n"
    )
    parts.append(block)
    written += len(block)
    k += 1
calls = "".join(f"    console_out(number_to_text(f{i}(n: {i}, s: \"x\")))\n" for i in range(min(k, 20)))
parts.insert(2, "func main() {\n    console_on\n" + calls + "    console_out(\"\\n\")\n}\n")
with open(out, "w") as f:
    f.write("".join(parts))
