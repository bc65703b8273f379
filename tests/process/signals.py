#!/usr/bin/env python3
"""Signals and pipes against a running player: nothing the program wrote is lost.

usage: signals.py BACKEND KESTO      (BACKEND headless or desktop; desktop under Xvfb)

  writing   SIGTERM, SIGINT, SIGHUP and SIGQUIT while the program writes a data
            file word by word, reporting each word on the console: the file
            holds exactly the words reported, and the process ends by the
            signal (no core)
  pending   the same signals once 60136 bytes wait in the write buffer and the
            program waits with its window shown: all 60136 bytes are on disk
  reading   a signal while the program is blocked reading an empty console:
            it ends, and what it wrote before is on disk
  twice     two signals at once: the second ends the run at once, and still
            every word reported is on disk
  music     one signal, and two at once, while music plays from its
            temporary file: the file is gone after the end
  pipe      the reader of the console output goes away early (`| head -1`):
            the program runs to its end and returns its own code, files whole
"""
import os
import resource
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT]
PENDING_BYTES = 60136
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL:", message)


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Run:
    """The player on one program in a scratch directory; stdout read by a thread."""

    def __init__(self, kesto, backend, program, stdin=subprocess.DEVNULL, read_output=True):
        self.dir = tempfile.mkdtemp(prefix="kesto-signals-")
        self.temp = os.path.join(self.dir, "tmp")  # the run's TMPDIR
        os.mkdir(self.temp)
        env = dict(os.environ, KESTO_BACKEND=backend, LANG="C.UTF-8", KESTO_LANGUAGE="9", TMPDIR=self.temp)
        env.pop("KESTO_OPTIONS", None)
        cmd = [kesto, "run", os.path.join(HERE, program)]
        if backend == "headless":
            cmd[2:2] = ["--headless"]
        self.process = subprocess.Popen(cmd, cwd=self.dir, env=env, stdin=stdin, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, preexec_fn=no_core)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        if read_output:
            self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.strip())

    def wait_for(self, predicate, what, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline and self.process.poll() is None:
            if predicate(self.lines):
                return True
            time.sleep(0.01)
        check(False, f"{what}: never came (exit {self.process.poll()}, stderr {self.stderr()!r})")
        self.process.kill()
        return False

    def finish(self, seconds=20):
        try:
            code = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
            check(False, "the player did not end after the signal")
        if self.reader.is_alive():
            self.reader.join(5)
        return code

    def stderr(self):
        return self.process.stderr.read().decode(errors="replace") if self.process.poll() is not None else ""

    def file(self, name):
        path = os.path.join(self.dir, name)
        return open(path, "rb").read() if os.path.exists(path) else None

    def temporary_files(self):
        return os.listdir(self.temp)

    def clean(self):
        for name in self.temporary_files():
            os.remove(os.path.join(self.temp, name))
        os.rmdir(self.temp)
        for name in os.listdir(self.dir):
            os.remove(os.path.join(self.dir, name))
        os.rmdir(self.dir)


def reported_words(run):
    """The numbers the program reported: 0, 1, ... in order, each written before."""
    numbers = [int(x) for x in run.lines if x.isdigit()]
    check(numbers == list(range(len(numbers))), "the reported numbers are not 0, 1, 2, ...")
    return len(numbers)


def words_on_disk(run, what, expected, unreported=0):
    """The data file holds the words 0 .. expected - 1, and at most
    `unreported` more that were written but not yet reported."""
    data = run.file("written.dat")
    if data is None:
        check(False, f"{what}: no data file")
        return
    n = len(data) // 4
    words = struct.unpack(f"<{n}i", data[: 4 * n])
    check(4 * expected <= len(data) <= 4 * (expected + unreported),
          f"{what}: {len(data)} bytes on disk, {4 * expected} written")
    check(list(words) == list(range(n)), f"{what}: the words on disk are not 0, 1, 2, ...")


def ended_by(code, sig, what):
    check(code == -sig, f"{what}: exit {code}, expected the end by signal {sig.name}")


def writing(kesto, backend):
    for sig in SIGNALS:
        what = f"writing, {sig.name}"
        run = Run(kesto, backend, "writes_until_ended.kes")
        # Past the first flush of the 61440-byte buffer, so pending bytes remain.
        if run.wait_for(lambda lines: len(lines) > 20000, what):
            run.process.send_signal(sig)
        code = run.finish()
        ended_by(code, sig, what)
        words_on_disk(run, what, reported_words(run))
        run.clean()


def pending(kesto, backend):
    for sig in SIGNALS:
        what = f"pending, {sig.name}"
        run = Run(kesto, backend, "writes_then_waits.kes")
        if run.wait_for(lambda lines: b"ready" in lines, what):
            time.sleep(0.3)  # the window is shown and the program waits
            run.process.send_signal(sig)
        ended_by(run.finish(), sig, what)
        data = run.file("written.dat") or b""
        check(data == struct.pack("<i", 1234567890) * (PENDING_BYTES // 4),
              f"{what}: {len(data)} bytes on disk, {PENDING_BYTES} written")
        run.clean()


def reading(kesto, backend):
    read_end, write_end = os.pipe()  # kept open and empty: the read blocks
    run = Run(kesto, backend, "writes_then_reads.kes", stdin=read_end)
    os.close(read_end)
    if run.wait_for(lambda lines: b"ready" in lines, "reading"):
        time.sleep(0.3)
        run.process.send_signal(signal.SIGTERM)
    ended_by(run.finish(), signal.SIGTERM, "reading")
    os.close(write_end)
    check(len(run.file("written.dat") or b"") == PENDING_BYTES, "reading: the data file is not whole")
    run.clean()


def twice(kesto, backend):
    run = Run(kesto, backend, "writes_until_ended.kes")
    if run.wait_for(lambda lines: len(lines) > 20000, "twice"):
        run.process.send_signal(signal.SIGTERM)
        run.process.send_signal(signal.SIGINT)
    # Both may be pending when the process next runs: the lower number comes first.
    code = run.finish()
    check(code in (-signal.SIGTERM, -signal.SIGINT), f"twice: exit {code}, expected the end by SIGTERM or SIGINT")
    # The second signal may end the run between a word and its report.
    words_on_disk(run, "twice", reported_words(run), unreported=1)
    run.clean()


def music(kesto, backend):
    for signals in ([signal.SIGTERM], [signal.SIGTERM, signal.SIGINT]):
        what = "music, " + " and ".join(sig.name for sig in signals)
        run = Run(kesto, backend, "plays_music_until_ended.kes")
        if run.wait_for(lambda lines: b"ready" in lines, what):
            time.sleep(0.2)
            if not run.temporary_files():
                # A sequencer that cannot open (no sound device) keeps no file.
                check(backend != "headless", f"{what}: no temporary file while the music plays")
                print(f"{what}: no sequencer here, nothing to check")
            for sig in signals:
                run.process.send_signal(sig)
        code = run.finish()
        check(code in [-sig for sig in signals], f"{what}: exit {code}")
        check(run.temporary_files() == [], f"{what}: left behind {run.temporary_files()}")
        run.clean()


def pipe(kesto, backend):
    run = Run(kesto, backend, "writes_then_prints.kes", read_output=False)
    run.process.stdout.readline()
    run.process.stdout.close()  # as `head -1` does after its line
    code = run.process.wait(60)
    check(code == 3, f"pipe: exit {code}, expected the program's return code 3")
    check(len(run.file("written.dat") or b"") == PENDING_BYTES, "pipe: the data file is not whole")
    check(run.file("after.dat") == b"\x07", "pipe: the program did not run to its end")
    run.clean()


def main():
    backend, kesto = sys.argv[1], os.path.abspath(sys.argv[2])
    for case in (writing, pending, reading, twice, music, pipe):
        case(kesto, backend)
        print(f"{case.__name__}: {'ok' if not failures else 'failed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
