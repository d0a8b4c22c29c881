#!/usr/bin/env python3
"""Draws the program icon (a map sheet under a magnifying glass) into an .ico file.

The icon is committed; run this only to change it: python3 make-icon.py OUT.ico
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)


def colour(x, y):
    """RGBA of the point (x, y) in [0, 1)^2."""
    def inside_rounded(x, y, lo, hi, r):
        cx = min(max(x, lo + r), hi - r)
        cy = min(max(y, lo + r), hi - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    # The lens and its handle lie over everything else.
    lx, ly, lr = 0.60, 0.58, 0.25
    d = math.hypot(x - lx, y - ly)
    # Handle: a thick segment from the lens rim towards the lower right corner.
    hx, hy = (x - lx) / math.sqrt(2) + (y - ly) / math.sqrt(2), (y - ly) / math.sqrt(2) - (x - lx) / math.sqrt(2)
    if lr + 0.01 < hx < lr + 0.22 and abs(hy) < 0.055:
        return (70, 45, 25, 255)
    if lr - 0.05 <= d <= lr:
        return (235, 235, 240, 255)
    in_lens = d < lr - 0.05
    if not inside_rounded(x, y, 0.04, 0.96, 0.14):
        return (0, 0, 0, 0)
    # The map: pale sheet on a blue ground, with grid lines and a route.
    if not inside_rounded(x, y, 0.12, 0.88, 0.05):
        return (31, 78, 121, 255)
    grid = min(abs((x - 0.12) % 0.19), abs((y - 0.12) % 0.19)) < 0.018
    route = abs(y - (0.75 - 0.6 * (x - 0.12))) < 0.03 and x < 0.7
    if route:
        base = (200, 40, 40)
    elif grid:
        base = (120, 150, 180)
    else:
        base = (240, 236, 214)
    if in_lens:  # magnified: a little brighter and warmer
        base = tuple(min(255, int(c * 1.08 + 8)) for c in base)
    return base + (255,)


def render(size):
    """Rows top to bottom of RGBA pixels, 4x4 supersampled."""
    rows = []
    n = 4
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = colour((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3]
            row.append((0, 0, 0, 0) if a == 0 else (acc[0] // a, acc[1] // a, acc[2] // a, a // (n * n)))
        rows.append(row)
    return rows


def bmp_entry(size, rows):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def png_entry(size, rows):
    raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main(out):
    images = [png_entry(s, render(s)) if s >= 256 else bmp_entry(s, render(s)) for s in SIZES]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        data += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, 'wb') as f:
        f.write(data + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1])
