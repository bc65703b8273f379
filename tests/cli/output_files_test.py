#!/usr/bin/env python3
"""kesto never damages an output path. build, build --embed, disasm -o,
disasm to standard output, headless screenshots, audio recordings and control
dumps, aimed at a directory, a
full device, a full file system or a read-only one, fail with one line on
standard error (exit 1 for the tools), leave what was there exactly as it was
and leave no temporary file beside it.

    output_files_test.py KESTO plain    directories (no privileges needed)
    output_files_test.py KESTO mounts   devices and full or read-only file
                                        systems: small tmpfs mounts in a
                                        private mount namespace (unshare -m);
                                        exit 77 (skipped) where that cannot be
                                        set up
"""
import os
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import check, report, without_display  # noqa: E402

SKIP = 77
SOURCE = 'func main() {\n    console_on\n    console_out("kept\\r\\n")\n    wait(1)\n}\n'
RUN_OUTPUTS = ["--screenshot-at-exit", "--record-audio", "--dump-controls-at-exit"]


def run(args, stdout=subprocess.PIPE):
    env = without_display()
    return subprocess.run(args, stdout=stdout, stderr=subprocess.PIPE, env=env, timeout=60)


def snapshot(path):
    """Everything a failed write must leave alone: names, kinds, contents."""
    out = {}
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            full = os.path.join(root, name)
            st = os.lstat(full)
            content = None
            if stat.S_ISREG(st.st_mode):
                with open(full, "rb") as f:
                    content = f.read()
            out[os.path.relpath(full, path)] = (stat.S_IFMT(st.st_mode), st.st_rdev, stat.S_IMODE(st.st_mode), content)
    return out


def expect_failure(what, args, area, reason, code=1, stdout=subprocess.PIPE):
    before = snapshot(area)
    r = run(args, stdout)
    err = r.stderr.decode(errors="replace")
    check(what + ": exit code", r.returncode == code, f"{r.returncode}, stderr {err!r}")
    check(what + ": one line on standard error", err.count("\n") == 1 and err.startswith("kesto: "), repr(err))
    check(what + ": reason", reason in err, repr(err))
    check(what + ": nothing changed", snapshot(area) == before, f"{sorted(before)} -> {sorted(snapshot(area))}")


def tool_cases(kesto, work, target, reason, label):
    """The tools aimed at target (inside the area work) must fail for reason."""
    src, prog = os.path.join(work, "..", "prog.kes"), os.path.join(work, "..", "prog.kesprg")
    expect_failure(f"{label}: build -o", [kesto, "build", src, "-o", target], work, reason)
    expect_failure(f"{label}: build --embed -o", [kesto, "build", "--embed", src, "-o", target], work, reason)
    expect_failure(f"{label}: disasm -o", [kesto, "disasm", prog, "-o", target], work, reason)


def prepare(top, kesto):
    with open(os.path.join(top, "prog.kes"), "w") as f:
        f.write(SOURCE)
    r = run([kesto, "build", os.path.join(top, "prog.kes"), "-o", os.path.join(top, "prog.kesprg")])
    if r.returncode != 0:
        sys.exit(f"cannot build the test program: {r.stderr.decode(errors='replace')}")


def plain(kesto):
    with tempfile.TemporaryDirectory() as top:
        prepare(top, kesto)
        work = os.path.join(top, "work")
        os.makedirs(os.path.join(work, "empty"))
        os.makedirs(os.path.join(work, "full_dir"))
        with open(os.path.join(work, "full_dir", "inside.txt"), "w") as f:
            f.write("stays")
        for d in ("empty", "full_dir"):
            tool_cases(kesto, work, os.path.join(work, d), "Is a directory", f"-o {d}/")
        # Screenshots, recordings and control dumps: the run goes on (its exit
        # code is the program's) and says once that the file was not written.
        for option in RUN_OUTPUTS:
            expect_failure(f"{option} into a directory",
                           [kesto, "run", "--headless", os.path.join(top, "prog.kes"), option,
                            os.path.join(work, "empty")], work, "Is a directory", code=0)


def fill(directory):
    """Fills the file system of directory to the last byte."""
    with open(os.path.join(directory, "filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass
        try:
            while True:
                f.write(b"\0")
        except OSError:
            pass


def mounts_inside(kesto):
    with tempfile.TemporaryDirectory() as top:
        prepare(top, kesto)
        work = os.path.join(top, "work")
        os.makedirs(work)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", work], check=True)
        try:
            with open(os.path.join(work, "old.kesprg"), "wb") as f:
                f.write(b"old bytes that must survive")
            os.mknod(os.path.join(work, "full"), 0o666 | stat.S_IFCHR, os.makedev(1, 7))
            os.mknod(os.path.join(work, "null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            fill(work)
            for name in ("old.kesprg", "new.kesprg", "full"):
                tool_cases(kesto, work, os.path.join(work, name), "No space left on device", f"full tmpfs, -o {name}")
            with open(os.path.join(work, "redirected.kes"), "wb") as out:
                expect_failure("disasm > file on a full disk", [kesto, "disasm", os.path.join(top, "prog.kesprg")],
                               work, "standard output: cannot write: No space left on device", stdout=out)
            for option in RUN_OUTPUTS:
                expect_failure(f"{option} on a full disk",
                               [kesto, "run", "--headless", os.path.join(top, "prog.kes"), option,
                                os.path.join(work, "old.kesprg")], work, "No space left on device", code=0)
            # A device that takes the bytes is written, and stays a device.
            r = run([kesto, "build", os.path.join(top, "prog.kes"), "-o", os.path.join(work, "null")])
            check("build -o a null device", r.returncode == 0, r.stderr.decode(errors="replace"))
            st = os.lstat(os.path.join(work, "null"))
            check("the null device is still there", stat.S_ISCHR(st.st_mode) and st.st_rdev == os.makedev(1, 3))
        finally:
            subprocess.run(["umount", work], check=False)

        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", work], check=True)
        try:
            with open(os.path.join(work, "old.kesprg"), "wb") as f:
                f.write(b"old bytes that must survive")
            subprocess.run(["mount", "-o", "remount,ro", work], check=True)
            for name in ("old.kesprg", "new.kesprg"):
                tool_cases(kesto, work, os.path.join(work, name), "Read-only file system", f"read-only, -o {name}")
        finally:
            subprocess.run(["umount", work], check=False)


def mounts(kesto):
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs -o size=64k tmpfs /mnt && umount /mnt"], capture_output=True)
    if probe.returncode != 0:
        print("skipped: no private mount namespace here: " + probe.stderr.decode(errors="replace").strip())
        return SKIP
    r = subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable, os.path.abspath(__file__),
                        kesto, "mounts-inside"])
    return r.returncode


def main():
    kesto, mode = os.path.abspath(sys.argv[1]), sys.argv[2]
    if mode == "mounts":
        return mounts(kesto)
    (plain if mode == "plain" else mounts_inside)(kesto)
    return report()


if __name__ == "__main__":
    sys.exit(main())
