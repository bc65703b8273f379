#!/usr/bin/env python3
"""Draws and composes the assets of the example programs.

Everything is made from code here (no files from elsewhere): 32x32 icons, a
sprite sheet of a walking figure, a title picture, a PCM and an IMA ADPCM
sound, a MIDI tune and a text map. Colours are taken from the run-time
palette so that they import exactly; the two marker colours mark transparent
and shadow pixels.

    python3 examples/tools/make_assets.py [OUTPUT_DIR]   (default examples/garden/assets)
"""
import math
import os
import struct
import sys
import zlib

# --- palette -----------------------------------------------------------------

BASES = [(255, 0, 0), (255, 72, 72), (255, 116, 116), (255, 166, 158), (255, 220, 210), (255, 114, 0),
         (255, 198, 150), (255, 182, 0), (255, 192, 96), (255, 255, 0), (255, 255, 128), (255, 255, 192),
         (178, 255, 0), (0, 255, 0), (128, 255, 128), (192, 255, 192), (0, 255, 146), (138, 255, 222),
         (0, 255, 255), (0, 186, 255), (124, 222, 255), (0, 128, 255), (0, 0, 255), (72, 80, 255),
         (128, 144, 255), (154, 192, 255), (210, 238, 255), (114, 0, 255), (174, 0, 255), (198, 162, 255),
         (255, 0, 255), (255, 128, 255), (255, 0, 138), (255, 128, 192), (255, 186, 210)]
TRANSPARENT = (149, 34, 140)
SHADOW = (97, 30, 111)


def palette():
    pal = [TRANSPARENT, SHADOW]
    for base in BASES:
        pal.append(base)
        for f in (216, 176, 132, 88, 44):
            pal.append(tuple(f * c // 256 for c in base))
    pal += [((2805 - 255 * k) // 11,) * 3 for k in range(12)]
    return pal


PAL = palette()


def shade(group, level):
    """Colour of group `group`, level 0 (brightest) .. 5 (darkest)."""
    return PAL[2 + 6 * group + level]


def grey(k):
    return PAL[212 + k]


# --- PNG ---------------------------------------------------------------------

def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b) or (r, g, b, a), y from the top."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            p = pixel(x, y)
            raw += bytes(p if len(p) == 4 else p + (255,))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def noise(x, y, seed):
    """Deterministic pseudo-random 0..255 per pixel."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) & 0xFF


def grass(x, y):
    n = noise(x, y, 1)
    return shade(13, 2 if n < 40 else 3 if n < 200 else 4)


def wall(x, y):
    row = y // 8
    offset = 8 if row % 2 else 0
    if y % 8 == 7 or (x + offset) % 16 == 15:
        return grey(6)  # mortar
    return shade(3, 2 + (noise(x, y, 2) < 60))


def water(x, y):
    wave = math.sin((x + 2 * y) / 5.0) + math.sin((x - y) / 7.0)
    return shade(21, 1 if wave > 1.2 else 2 if wave > -0.5 else 3)


def flower(x, y):
    d = math.hypot(x - 15.5, y - 13.5)
    if d < 3:
        return shade(9, 0)
    if d < 8 and abs(math.atan2(y - 13.5, x - 15.5) * 5 / math.pi) % 2 < 1.4:
        return shade(0, 1)
    if 15 <= x <= 16 and y > 18:
        return shade(13, 4)
    return grass(x, y)


def hero_frame(phase, direction):
    """A round figure with a shadow; legs swing with the phase; the face
    looks along the direction (0 right, 1 up, 2 left, 3 down)."""
    dx, dy = [(1, 0), (0, -1), (-1, 0), (0, 1)][direction]
    swing = [0, 3, 0, -3][phase]

    def pixel(x, y):
        body = math.hypot(x - 15.5, y - 13)
        if body < 9:
            eye = math.hypot(x - (15.5 + 4 * dx + 2.5 * (dx == 0)), y - (11 + 4 * dy))
            eye2 = math.hypot(x - (15.5 + 4 * dx - 2.5 * (dx == 0)), y - (11 + 4 * dy))
            if eye < 1.6 or (dx == 0 and eye2 < 1.6):
                return grey(11)
            return shade(21, 0) if body < 7 else shade(21, 2)
        if 22 <= y <= 27 and (abs(x - (12 + swing)) <= 1 or abs(x - (19 - swing)) <= 1):
            return grey(10)
        if 28 <= y <= 30 and abs(x - 15.5) < 9 - 2 * abs(y - 29):
            return SHADOW
        return TRANSPARENT
    return pixel


def write_assets(out):
    os.makedirs(out, exist_ok=True)
    for name, fn in (('grass', grass), ('wall', wall), ('water', water), ('flower', flower)):
        write_png(os.path.join(out, name + '.png'), 32, 32, fn)

    phases, directions = 4, 4
    def sheet(x, y):
        return hero_frame(x // 32, y // 32)(x % 32, y % 32)
    write_png(os.path.join(out, 'hero.png'), 32 * phases, 32 * directions, sheet)

    def title(x, y):
        if y < 40:
            return shade(20 if y < 20 else 19, min(5, y // 8))
        return shade(13, 1 + (noise(x, y, 3) < 90))
    write_png(os.path.join(out, 'title.png'), 160, 64, title)

    write_wav_pcm(os.path.join(out, 'step.wav'))
    write_wav_ima(os.path.join(out, 'splash.wav'))
    write_midi(os.path.join(out, 'tune.mid'))
    with open(os.path.join(out, 'garden.map'), 'w') as f:
        f.write(GARDEN_MAP)


# --- sounds ------------------------------------------------------------------

def riff(fmt, data, extra_chunks=b''):
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + extra_chunks
    body += b'data' + struct.pack('<I', len(data)) + data + (b'\0' if len(data) % 2 else b'')
    return b'RIFF' + struct.pack('<I', len(body)) + body


def write_wav_pcm(path):
    """A short 8-bit footstep click at 11025 Hz."""
    rate, n = 11025, 1200
    samples = bytes(128 + int(90 * math.exp(-i / 150.0) * math.sin(i * 0.9) * (noise(i, 0, 4) / 255.0))
                    for i in range(n))
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate, 1, 8)
    with open(path, 'wb') as f:
        f.write(riff(fmt, samples))


IMA_STEPS = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80,
             88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
             658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327,
             3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289,
             16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767]
IMA_INDEX = [-1, -1, -1, -1, 2, 4, 6, 8]


def ima_encode_block(samples, block_align):
    """One mono IMA ADPCM block: header (first sample, step index) then
    nibbles, low nibble first."""
    predictor, index = samples[0], 0
    out = bytearray(struct.pack('<hBB', predictor, index, 0))
    nibbles = []
    for s in samples[1:]:
        step = IMA_STEPS[index]
        diff = s - predictor
        code = 8 if diff < 0 else 0
        diff = abs(diff)
        delta = step >> 3
        for bit, part in ((4, step), (2, step >> 1), (1, step >> 2)):
            if diff >= part:
                code |= bit
                diff -= part
                delta += part
        predictor = max(-32768, min(32767, predictor - delta if code & 8 else predictor + delta))
        index = max(0, min(88, index + IMA_INDEX[code & 7]))
        nibbles.append(code)
    for i in range(0, len(nibbles), 2):
        out.append(nibbles[i] | (nibbles[i + 1] << 4 if i + 1 < len(nibbles) else 0))
    return bytes(out.ljust(block_align, b'\0'))


def write_wav_ima(path):
    """A falling splash of noise and tone, IMA ADPCM (format tag 0x11)."""
    rate, block_align = 22050, 256
    per_block = (block_align - 4) * 2 + 1  # 505
    n = per_block * 12
    pcm = [int(12000 * math.exp(-i / 2500.0) * (math.sin(i * (0.25 - i / 80000.0)) * 0.6 +
                                                 (noise(i, 1, 5) / 127.5 - 1) * 0.4)) for i in range(n)]
    data = b''.join(ima_encode_block(pcm[b:b + per_block], block_align) for b in range(0, n, per_block))
    fmt = struct.pack('<HHIIHHHH', 0x11, 1, rate, rate * block_align // per_block, block_align, 4, 2, per_block)
    fact = b'fact' + struct.pack('<II', 4, n)
    with open(path, 'wb') as f:
        f.write(riff(fmt, data, fact))


# --- music -------------------------------------------------------------------

def vlq(n):
    out = [n & 0x7F]
    while n > 0x7F:
        n >>= 7
        out.insert(0, 0x80 | (n & 0x7F))
    return bytes(out)


def write_midi(path):
    """A short flute tune, format 0, 96 ticks per quarter note."""
    melody = [(67, 1), (69, 1), (71, 2), (74, 2), (72, 1), (71, 1), (69, 2), (67, 4)]
    ev = bytearray(b'\x00\xFF\x51\x03' + (500000).to_bytes(3, 'big'))
    ev += b'\x00\xC0\x49'  # flute
    for note, beats in melody:
        ev += b'\x00\x90' + bytes([note, 90])
        ev += vlq(48 * beats) + b'\x80' + bytes([note, 0])
    ev += b'\x00\xFF\x2F\x00'
    smf = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', len(ev)) + bytes(ev)
    with open(path, 'wb') as f:
        f.write(smf)


GARDEN_MAP = """legend
  // the outer wall stops the figure: cell flag 1
  #  wall    flag1
  .  grass
  *  flower  value1=1
  ~  water   flag1 flag2
grid
  ###############
  #.............#
  #..*......~~..#
  #.....*...~~..#
  #.............#
  #..~~~....*...#
  #..~~~........#
  #.*.......*...#
  #.............#
  ###############
"""

if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    write_assets(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'garden', 'assets'))
