"""What the command-line tests share: a list of failures and the report."""
import os

failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what} {detail}".rstrip())


def report(ok_line="ok"):
    """Prints each failure (or ok_line) and gives the exit code."""
    for f in failures:
        print("FAIL " + f)
    if not failures:
        print(ok_line)
    return 1 if failures else 0


def without_display(**extra):
    """The environment with no display and no options from outside."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "KESTO_BACKEND", "KESTO_OPTIONS")}
    env.update(extra)
    return env
