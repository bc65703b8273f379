#!/usr/bin/env python3
"""Program tests of sound output through --record-audio, headless.

1. Tones played with volume, balance and speed: the recorded WAV must hold,
   sample for sample, what the mixing rules give, computed here.
2. IMA ADPCM, MS ADPCM and GSM 6.10 WAVs made with sox: played as stored
   (direct mode), the recording holds the whole sound decoded (whole
   blocks, mono made stereo) and matches sox's own decoding; sound_conv_pcm
   gives the same length.
3. No sound device: the plays back off and the program goes on.

Usage: record_audio_test.py KESTO [RUNTIME_EXE]

With RUNTIME_EXE (the Windows run-time), each program is made into a
Windows program and run under Wine (WINEPREFIX set), its options in
KESTO_OPTIONS: the same expectations hold for the audio compression
manager of Windows as for libsndfile.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

KESTO = os.path.abspath(sys.argv[1])
RUNTIME = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
FRAMES = 4096


def run(directory, source, *options):
    path = os.path.join(directory, "prog.kes")
    with open(path, "w") as f:
        f.write(source)
    if RUNTIME:
        env = dict(os.environ, KESTO_WINDOWS_RUNTIME=RUNTIME, WINEDEBUG="-all", KESTO_BACKEND="headless",
                   KESTO_OPTIONS=" ".join(("--headless",) + options))
        program = os.path.join(directory, "prog.exe")
        subprocess.run([KESTO, "build", "--embed", "--target", "windows", path, "-o", program], check=True,
                       capture_output=True, env=env)
        return subprocess.run(["wine", program], cwd=directory, capture_output=True, text=True, timeout=120, env=env)
    done = subprocess.run([KESTO, "run", path, "--headless", *options], cwd=directory,
                          capture_output=True, text=True, timeout=120)
    return done


def read_wav(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        kind, size = struct.unpack("<4sI", data[pos:pos + 8])
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif kind == b"data":
            body = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return fmt, list(struct.unpack("<%dh" % (len(body) // 2), body))


# --- the rules ---------------------------------------------------------------

def tone(frequency, seconds):
    seconds = min(max(seconds, 0), 3600)
    f = min(max(abs(frequency), 1), 11025)
    periods = max(1, round(f * seconds))
    n = round(periods / f * 22050)
    step = math.pi * f * (2 / 22050)
    return {"bits": 16, "channels": 1, "rate": 22050,
            "samples": [round(math.sin((n - j) * step) * 32767) for j in range(n)]}


def to_bits8(s):
    out = []
    for v in s["samples"]:
        out.append(255 if v >= 0x7F80 else ((v + 0x8080) & 0xFFFF) >> 8)
    return {"bits": 8, "channels": s["channels"], "rate": s["rate"], "samples": out}


def to_stereo(s):
    samples = [v for v in s["samples"] for _ in (0, 1)]
    return {"bits": s["bits"], "channels": 2, "rate": s["rate"], "samples": samples}


def channel(s, volume=1.0, balance=0.0, speed=1.0):
    size = len(s["samples"]) * s["bits"] // 8
    b = min(max(balance, -10), 10)
    left = min(max(0.8 - 0.2 * b, -1), 1)
    right = min(max(0.8 + 0.2 * b, -1), 1)
    frame = s["bits"] // 8 * s["channels"]
    step = min(max(s["rate"] * frame * speed / 22050, -size), size)
    delay = min(max((right - left) * step * 20, -size), size)
    position = -abs(delay) if step >= 0 else size - frame + abs(delay)
    return {"sound": s, "size": size, "frame": frame, "gains": (left * volume, right * volume),
            "step": step, "delay": delay, "position": position}


def sample(ch, offset_frame, side, fraction=None):
    s = ch["sound"]
    index = offset_frame * s["channels"] + (side if s["channels"] == 2 else 0)
    v = s["samples"][index]
    return (v - 128) * 256 if s["bits"] == 8 else v


def read_point(ch, point, side):
    """The sample at a read point, or None outside the sound."""
    s, F, size = ch["sound"], ch["frame"], ch["size"]
    width = s["bits"] // 8
    within = width if (s["channels"] == 2 and side == 1) else 0

    def inside(offset):
        return 0 <= offset < size - (width - 1)

    if abs(ch["step"]) == F:
        offset = round(point)
        if offset < 0:
            return None
        offset -= offset % F
        if not inside(offset + within):
            return None
        return sample(ch, offset // F, side)
    frames = point / F
    index = math.floor(frames)
    if not inside(index * F + within):
        return None
    a = sample(ch, index, side)
    if not inside((index + 1) * F + within):
        return a
    return a + (frames - index) * (sample(ch, index + 1, side) - a)


def mix(channels):
    """Buffers of 4096 frames until every channel has ended (one pass each)."""
    out = []
    live = list(channels)
    while live:
        buf = [0] * (2 * FRAMES)
        for ch in list(live):
            for j in range(FRAMES):
                lp = read_point(ch, ch["position"] - ch["delay"], 0)
                rp = read_point(ch, ch["position"] + ch["delay"], 1)
                if lp is None and rp is None:
                    live.remove(ch)
                    break
                for side, v in ((0, lp), (1, rp)):
                    if v is not None:
                        buf[2 * j + side] = min(max(buf[2 * j + side] + round(ch["gains"][side] * v), -32767), 32767)
                ch["position"] += ch["step"]
        out += buf
    return out


# --- the tests -------------------------------------------------------------------

TONES = """func main() {
    console_on
    sound_play(sound_play_sound: sound_tone(sound_tone_frequency: 440, sound_tone_duration: 0.5),
               sound_play_volume: 0.5, sound_play_balance: 1)
    sound_play(sound_play_sound: sound_tone(sound_tone_frequency: 1000, sound_tone_duration: 0.25),
               sound_play_speed: 2, sound_play_balance: -2)
    sound_play(sound_play_sound: sound_conv_8bit(sound_tone(sound_tone_frequency: 300, sound_tone_duration: 0.3)),
               sound_play_speed: 0.75, sound_play_volume: 0.8)
    sound_play(sound_play_sound: sound_tone(sound_tone_frequency: 2000, sound_tone_duration: 0.1),
               sound_play_speed: -1, sound_play_volume: 0.3)
    sound_play(sound_play_sound: sound_conv_stereo(sound_tone(sound_tone_frequency: 150, sound_tone_duration: 0.4)),
               sound_play_speed: 1.3, sound_play_balance: 0.5, sound_play_volume: 0.4)
    sound_play(sound_play_sound: sound_conv_stereo(sound_conv_8bit(sound_tone(sound_tone_frequency: 700, sound_tone_duration: 0.2))),
               sound_play_speed: -0.6, sound_play_balance: -1)
    wait(3)
    if (sound_playing) { console_out("open") } else { console_out("closed") }
}
"""


def test_tones(directory):
    done = run(directory, TONES, "--record-audio", "tones.wav")
    assert done.returncode == 0, done.stderr
    fmt, got = read_wav(os.path.join(directory, "tones.wav"))
    assert fmt == (1, 2, 22050, 88200, 4, 16), fmt
    want = mix([channel(tone(440, 0.5), volume=0.5, balance=1),
                channel(tone(1000, 0.25), speed=2, balance=-2),
                channel(to_bits8(tone(300, 0.3)), speed=0.75, volume=0.8),
                channel(tone(2000, 0.1), speed=-1, volume=0.3),
                channel(to_stereo(tone(150, 0.4)), speed=1.3, balance=0.5, volume=0.4),
                channel(to_stereo(to_bits8(tone(700, 0.2))), speed=-0.6, balance=-1)])
    assert len(got) == len(want), f"{len(got)} samples recorded, {len(want)} computed"
    bad = [i for i in range(len(want)) if got[i] != want[i]]
    assert not bad, f"{len(bad)} samples differ, first at {bad[0]}: {got[bad[0]]} != {want[bad[0]]}"
    assert done.stdout == "closed", done.stdout  # once everything had played


def sox(*args):
    subprocess.run(["sox", *args], check=True, capture_output=True)


def test_compressed(directory, encoding, channels):
    name = encoding.replace("-", "_")
    sox("-n", "-r", "22050", "-c", str(channels), "-b", "16", "-e", "signed-integer", os.path.join(directory, "src.wav"),
        "synth", "0.7", "sine", "600", "vol", "0.5")
    sox(os.path.join(directory, "src.wav"), "-e", encoding, os.path.join(directory, name + ".wav"))
    sox(os.path.join(directory, name + ".wav"), "-e", "signed-integer", "-b", "16", os.path.join(directory, "ref.wav"))
    _, reference = read_wav(os.path.join(directory, "ref.wav"))
    source = f"""var s: sound = wav("{name}.wav")
func main() {{
    console_on
    sound_play(sound_play_sound: s)
    wait(4)
    console_out(number_to_text(sound_bits(sound_conv_pcm(s))))
    console_out("\\n")
    console_out(number_to_text(sound_rate(sound_conv_pcm(s))))
    console_out("\\n")
    console_out(number_to_text(multiply(sound_duration(sound_conv_pcm(s)), 22050, {channels})))
}}
"""
    done = run(directory, source, "--record-audio", name + "_out.wav")
    assert done.returncode == 0, done.stderr
    if RUNTIME and encoding == "gsm-full-rate" and done.stdout.split()[:1] == ["0"]:
        # Wine built without libgsm has no GSM 6.10 codec: the sound stays
        # compressed and plays nothing, as with a codec missing on Windows.
        _, got = read_wav(os.path.join(directory, name + "_out.wav"))
        assert not any(got), "a sound without a codec played"
        print("note: no GSM 6.10 codec in this Wine; checked the missing-codec path")
        return
    fmt, got = read_wav(os.path.join(directory, name + "_out.wav"))
    assert fmt[:3] == (1, 2, 22050), fmt
    lines = done.stdout.split()
    assert lines[:2] == ["16", "22050"], done.stdout
    decoded_samples = round(float(lines[2].replace(",", ".")))
    frames = decoded_samples // channels
    assert len(got) == 2 * frames, f"{len(got) // 2} frames recorded, sound_conv_pcm gives {frames}"
    assert frames >= len(reference) // channels, "shorter than sox's decoding"
    assert frames - len(reference) // channels < 2100, "more than one block of padding"
    stereo = [reference[i * channels + (c if channels == 2 else 0)] for i in range(len(reference) // channels)
              for c in (0, 1)]
    if RUNTIME and encoding == "ms-adpcm":
        # Wine's MS ADPCM codec decodes the last block of sox's file (the
        # sound's end, padded) its own way; every block before it must match.
        block = samples_per_block(os.path.join(directory, name + ".wav"))
        stereo = stereo[:2 * ((len(reference) // channels - 1) // block) * block]
    worst = max(abs(a - b) for a, b in zip(got, stereo))
    assert worst <= 1, f"differs from sox's decoding by {worst}"


def samples_per_block(path):
    """wSamplesPerBlock of an ADPCM WAV's format chunk."""
    data = open(path, "rb").read()
    at = data.index(b"fmt ") + 8
    return struct.unpack("<H", data[at + 18:at + 20])[0]


def test_no_device(directory):
    source = """func main() {
    console_on
    sound_play(sound_play_sound: sound_tone())
    if (sound_playing) { console_out("open ") } else { console_out("silent ") }
    wait(1)
    console_out("went on")
}
"""
    done = run(directory, source, "--no-audio-device", "--record-audio", "none.wav")
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["silent", "went", "on"], done.stdout
    _, got = read_wav(os.path.join(directory, "none.wav"))
    assert got == []


def main():
    tests = [("tones", test_tones, ()), ("ima-adpcm mono", test_compressed, ("ima-adpcm", 1)),
             ("ms-adpcm stereo", test_compressed, ("ms-adpcm", 2)), ("gsm 6.10 mono", test_compressed, ("gsm-full-rate", 1)), ("no device", test_no_device, ())]
    failed = 0
    for name, test, args in tests:
        directory = tempfile.mkdtemp(prefix="kesto_audio_")
        try:
            test(directory, *args)
            print(f"ok: {name}")
        except AssertionError as e:
            failed += 1
            print(f"FAILED: {name}: {e}")
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
