#!/usr/bin/env python3
"""The editor syntax files of .kes sources against the lexer: the TextMate
grammar (dist/editors/kesto.tmLanguage.json) and the GtkSourceView language
(dist/editors/kesto.lang) list exactly the source format's reserved words and
type keywords (src/asm/element_names.cpp, src/asm/parser.h), their patterns
compile, and the grammar classifies a sample line as the lexer reads it.

    editor_syntax_test.py SOURCE_DIR
"""
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import failures, report  # noqa: E402


def lexer_words(root):
    names = open(os.path.join(root, "src/asm/element_names.cpp")).read()
    block = re.search(r"bool isReservedWord\(.*?kWords\[\] = \{(.*?)\};", names, re.S).group(1)
    reserved = set(re.findall(r'"([a-z_]+)"', block))
    parser = open(os.path.join(root, "src/asm/parser.h")).read()
    types = set(re.findall(r'\{"([a-z]+)", \d+, k[A-Z][a-z]+\}', re.search(r"kVarTypes\[9\] = \{(.*?)\};", parser, re.S).group(1)))
    if len(reserved) < 20 or len(types) != 9:
        sys.exit(f"cannot read the lexer's words: {sorted(reserved)} {sorted(types)}")
    return reserved | types


def grammar_words(grammar):
    words = set()
    for p in grammar["repository"]["keyword"]["patterns"]:
        m = re.fullmatch(r"\\b\(\?:([a-z_|]+)\)\\b", p["match"])
        if not m:
            failures.append(f"TextMate keyword pattern not a plain word list: {p['match']}")
            continue
        words |= set(m.group(1).split("|"))
    return words


def all_regexes(node):
    if isinstance(node, dict):
        for k, v in node.items():
            if k in ("match", "begin", "end") and isinstance(v, str):
                yield v
            else:
                yield from all_regexes(v)
    elif isinstance(node, list):
        for v in node:
            yield from all_regexes(v)


def scopes(grammar, line):
    """(text, scope) pairs: at each place the first top-level pattern that matches."""
    repo = grammar["repository"]
    rules = []
    for inc in grammar["patterns"]:
        rule = repo[inc["include"][1:]]
        rules += [rule] if ("match" in rule or "begin" in rule) else rule["patterns"]
    out, i = [], 0
    while i < len(line):
        if line[i] == " ":
            i += 1
            continue
        for r in rules:
            m = re.compile(r.get("match") or r["begin"]).match(line, i)
            if m and m.end() > i:
                if "begin" in r:  # a string: its inner patterns (escapes) first, then its end
                    j, inner = m.end(), [re.compile(p["match"]) for p in r.get("patterns", [])]
                    while j < len(line):
                        step = next((x.match(line, j) for x in inner if x.match(line, j)), None)
                        if step:
                            j = step.end()
                            continue
                        e = re.compile(r["end"]).match(line, j)
                        if e:
                            j = e.end()
                            break
                        j += 1
                    out.append((line[i:j], r["name"]))
                    i = j
                else:
                    name = r.get("name") or r["captures"]["1"]["name"]
                    text = m.group(1) if "captures" in r else m.group(0)
                    out.append((text, name))
                    i = m.end() if "captures" not in r else m.end(1)
                break
        else:
            i += 1
    return out


def main():
    root = sys.argv[1]
    words = lexer_words(root)
    grammar = json.load(open(os.path.join(root, "dist/editors/kesto.tmLanguage.json")))
    tm = grammar_words(grammar)
    if tm != words:
        failures.append(f"TextMate grammar: missing {sorted(words - tm)}, not lexer words {sorted(tm - words)}")
    for rx in all_regexes(grammar):
        try:
            re.compile(rx)
        except re.error as e:
            failures.append(f"TextMate pattern {rx!r}: {e}")

    lang = ET.parse(os.path.join(root, "dist/editors/kesto.lang")).getroot()
    gsv = {k.text for k in lang.iter("keyword")}
    if gsv != words:
        failures.append(f"GtkSourceView language: missing {sorted(words - gsv)}, not lexer words {sorted(gsv - words)}")
    for m in lang.iter("match"):
        try:
            re.compile(m.text)
        except re.error as e:
            failures.append(f"GtkSourceView pattern {m.text!r}: {e}")
    globs = [p.text for p in lang.iter("property") if p.get("name") == "globs"]
    if globs != ["*.kes"]:
        failures.append(f"GtkSourceView globs {globs}")

    line = 'var count: number = -1.5E3 // three\n'
    want = [("var", "keyword.declaration.kes"), ("count", None), (":", "keyword.operator.kes"),
            ("number", "storage.type.kes"), ("=", "keyword.operator.kes"), ("-1.5E3", "constant.numeric.kes"),
            ("// three", "comment.line.double-slash.kes")]
    got = [(t, s) for t, s in scopes(grammar, line.rstrip("\n"))]
    expected = [(t, s) for t, s in want if s]
    if got != expected:
        failures.append(f"{line.strip()!r}: {got}")
    line = 'if (text_index_of(t, "a\\"b\\x41")) { @122 item_of(#3) }'
    got = scopes(grammar, line)
    expected = [("if", "keyword.control.kes"), ("text_index_of", "entity.name.function.kes"),
                ('"a\\"b\\x41"', "string.quoted.double.kes"), ("@122", "constant.numeric.type-id.kes"),
                ("item_of", "entity.name.function.kes"), ("#3", "constant.numeric.item.kes")]
    if got != expected:
        failures.append(f"{line!r}: {got}")

    return report(f"ok: {len(words)} words in both syntax files")


if __name__ == "__main__":
    sys.exit(main())
