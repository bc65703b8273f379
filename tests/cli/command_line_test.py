#!/usr/bin/env python3
"""The kesto command line as a user meets it: every subcommand's --help and
`kesto help CMD`, option values checked (exit 2 naming the option), one exit
code per kind of failure whatever the subcommand, the same message for a
missing input file everywhere, and a source that starts with a UTF-8
byte-order mark.

    command_line_test.py KESTO
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import failures, report, without_display  # noqa: E402

COMMANDS = ["build", "demo", "disasm", "info", "run"]


def run(kesto, args, backend="headless"):
    """No display; KESTO_BACKEND as given (None: not set)."""
    env = without_display(**({"KESTO_BACKEND": backend} if backend else {}))
    r = subprocess.run([kesto] + args, capture_output=True, env=env, timeout=60)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def expect(kesto, args, code, *, out=None, err=None, not_in_err=None, backend="headless"):
    got, stdout, stderr = run(kesto, args, backend)
    what = "kesto " + " ".join(args)
    if got != code:
        failures.append(f"{what}: exit {got}, expected {code}; stderr {stderr!r}")
    if out is not None and out not in stdout:
        failures.append(f"{what}: {out!r} not in standard output {stdout[:300]!r}")
    if out == "" and stdout:
        failures.append(f"{what}: standard output should be empty: {stdout[:300]!r}")
    if err is not None and err not in stderr:
        failures.append(f"{what}: {err!r} not in standard error {stderr!r}")
    if not_in_err is not None and not_in_err in stderr:
        failures.append(f"{what}: {not_in_err!r} in standard error {stderr!r}")
    return stdout


DIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist")

# Every option of `kesto run` and `kesto build`, with a value that works.
RUN_OPTIONS = [["--headless"], ["--backend", "headless"], ["--seed", "1"], ["--clock", "2024-01-01 10:00:00"],
               ["--drive", "C=."], ["--screenshot", "1:{d}/s.png"], ["--screenshot-at-exit", "{d}/e.png"],
               ["--max-ticks", "5"], ["--real-clock"], ["--dump-controls", "1:{d}/c.txt"],
               ["--dump-controls-at-exit", "{d}/c2.txt"], ["--dialog-log", "{d}/l.txt"], ["--display-modes", "none"],
               ["--screen", "800x600"], ["--record-audio", "{d}/a.wav"], ["--no-audio-device"],
               ["--cd-tracks", "180,60"], ["--cd", "none"], ["--record", "{d}/r.rec"],
               ["--replay", "{d}/r.rec", "--force"], ["--frame-hashes", "{d}/h.txt"],
               ["--screenshot-every", "5", "{d}"], ["--werror"]]
BUILD_OPTIONS = ["-o", "--rel", "--embed", "--werror"]


def check_options_documented(kesto, good):
    """Each option the player takes works, and its help, man page and bash
    completion all name it."""
    _, run_help, _ = run(kesto, ["help", "run"])
    _, build_help, _ = run(kesto, ["help", "build"])
    man = open(os.path.join(DIST, "man", "kesto.1")).read().replace("\\-", "-")
    completion = open(os.path.join(DIST, "bash-completion", "kesto")).read()
    _, overview, _ = run(kesto, ["--help"])
    commands = re.findall(r"^  ([a-z][a-z-]+) ", overview.split("commands:")[1].split("\n\n")[0], re.M)
    for c in commands:
        for where, text in (("kesto.1", man), ("bash completion", completion)):
            if not re.search(r"(?<![\w-])" + re.escape(c) + r"(?![\w-])", text):
                failures.append(f"command {c} is not in {where}")
    d = os.path.dirname(good)
    for option in RUN_OPTIONS:
        expect(kesto, ["run", good] + [word.format(d=d) for word in option], 0, out="hi")
    for name in [word for o in RUN_OPTIONS for word in o if word.startswith("--")] + BUILD_OPTIONS:
        for where, text in (("kesto help", run_help + build_help), ("kesto.1", man), ("bash completion", completion)):
            if not re.search(re.escape(name) + r"(?![\w-])", text):
                failures.append(f"{name} is not in {where}")


def main():
    kesto = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        def path(name, text=None, data=None):
            p = os.path.join(d, name)
            if text is not None or data is not None:
                with open(p, "wb") as f:
                    f.write(data if data is not None else text.encode())
            return p

        good = path("good.kes", 'func main() {\n    console_on\n    console_out("hi\\r\\n")\n}\n')
        bom = path("bom.kes", data=b"\xef\xbb\xbf" + open(good, "rb").read())
        bad = path("bad.kes", "func main() {\n    nonsense_element(\n}\n")
        container = path("good.kesprg")
        expect(kesto, ["build", good, "-o", container], 0)
        broken = path("broken.kesprg", data=open(container, "rb").read()[:-3])
        missing = path("missing.kes")

        # Help: every subcommand, both ways, the same text.
        for c in COMMANDS:
            text = expect(kesto, [c, "--help"], 0, out="usage: kesto " + c)
            other = expect(kesto, ["help", c], 0, out="usage: kesto " + c)
            if text != other:
                failures.append(f"kesto {c} --help and kesto help {c} differ")
            expect(kesto, [c, "-h"], 0, out="-h, --help")
        expect(kesto, ["--help"], 0, out="exit codes")
        expect(kesto, ["help"], 0, out="exit codes")
        expect(kesto, ["help", "nosuch"], 2, err="unknown command 'nosuch'")
        expect(kesto, ["help", "run", "build"], 2, err="help takes one COMMAND")
        check_options_documented(kesto, good)
        # After "--" the words are the program's own.
        expect(kesto, ["run", good, "--", "--help"], 0, out="hi")

        # Option values: exit 2 and the option named.
        for args, option in [
            (["run", good, "--seed", "abc"], "--seed"),
            (["run", good, "--seed"], "--seed"),
            (["run", good, "--clock", "garbage"], "--clock"),
            (["run", good, "--clock", "2024-02-30 10:00:00"], "--clock"),
            (["run", good, "--max-ticks", "many"], "--max-ticks"),
            (["run", good, "--screenshot", "5"], "--screenshot"),
            (["run", good, "--backend", "tv"], "--backend"),
            (["run", good, "--drive", "nonsense"], "--drive"),
            (["run", good, "--screen", "wide"], "--screen"),
            (["run", good, "--frobnicate"], "--frobnicate"),
            (["build", good, "-o"], "-o"),
            (["build", good], "-o"),
            (["build", good, "-o", container, "--fast"], "--fast"),
            (["disasm", container, "-o"], "-o"),
            (["demo", "--frames"], "--frames"),
            (["info"], "FILE"),
        ]:
            expect(kesto, args, 2, err=option)
        expect(kesto, ["run", good, "--cd", "tray"], 2, err="--cd takes only the value none")
        expect(kesto, ["run", good, "--seed", "-5", "--clock", "2024-02-29 10:00:00"], 0, out="hi")

        # A missing input file: the same message and exit code everywhere,
        # and no source position.
        message = missing + ": cannot open: No such file or directory"
        for args in (["run", missing], ["build", missing, "-o", path("x.kesprg")], ["info", missing],
                     ["disasm", missing], ["run", missing[:-4] + ".kesprg"], ["run", good, "--script", missing],
                     ["run", good, "--replay", missing]):
            expect(kesto, args, 1, err=message if args[1] == missing else ": cannot open:", not_in_err=":0:0")
        expect(kesto, ["replay-check", missing], 1, err=missing)

        # Source errors: exit 1 for build and run alike, with the position.
        expect(kesto, ["build", bad, "-o", path("bad.kesprg")], 1, err="bad.kes:3:1:")
        expect(kesto, ["run", bad], 1, err="bad.kes:3:1:")
        # A bad container: 251 for every command that reads one.
        for c in ("run", "info", "disasm"):
            expect(kesto, [c, broken], 251, err="broken.kesprg")

        # No display and nothing asked: a console program runs; a program
        # that shows its window ends at that moment with 252 and the advice.
        shows = path("shows.kes", 'func main() {\n    wait(5)\n    console_on\n    console_out("later")\n}\n')
        console = path("console.kes", 'func main() {\n    console_on\n    console_out("only text")\n    return_code(7)\n}\n')
        expect(kesto, ["run", console], 7, out="only text", backend=None)
        expect(kesto, ["run", shows], 252, out="", err="--headless", backend=None)
        for asked in (["--headless"], ["--max-ticks", "1000"], ["--screenshot-at-exit", path("shot.png")]):
            expect(kesto, ["run", shows] + asked, 0, out="later", backend=None)
        expect(kesto, ["run", shows], 0, out="later", backend="headless")
        game = path("game")
        expect(kesto, ["build", "--embed", shows, "-o", game], 0)
        for args in ([], ["--help"]):
            got, stdout, stderr = run(game, args, backend=None)
            if got != 252 or "KESTO_BACKEND=headless" not in stderr or stdout:
                failures.append(f"stand-alone {args}: exit {got}, stdout {stdout!r}, stderr {stderr!r}")
        got, stdout, _ = run(game, [], backend="headless")
        if got != 0 or stdout != "later":
            failures.append(f"stand-alone with KESTO_BACKEND=headless: exit {got}, {stdout!r}")

        # A byte-order mark before the first line.
        expect(kesto, ["build", bom, "-o", path("bom.kesprg")], 0)
        expect(kesto, ["run", bom], 0, out="hi")

    return report()


if __name__ == "__main__":
    sys.exit(main())
