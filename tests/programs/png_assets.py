"""The PNG writer and palette colours of the program tests' asset scripts.

Colours come from the run-time palette, so they import exactly; the marker
colours give transparent and shadow pixels.
"""
import struct
import zlib

TRANSPARENT = (149, 34, 140)
SHADOW = (97, 30, 111)
# Base colours of palette groups 0 (red), 13 (green), 22 (blue), 9 (yellow).
RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
WHITE, GREY = (255, 255, 255), (162, 162, 162)


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b) with y counted from the top, as PNG rows are."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y)) + b'\xff'

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)
