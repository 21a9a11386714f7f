#!/usr/bin/env python3
"""Draws the page's app icons: three of the squad's stick figures running through a "+" gate, on
the squad's blue. Everything stays inside the middle 80% of the square, so a launcher's round or
rounded mask ("maskable") cuts nothing off.

    python3 web/icons.py OUTDIR        # writes OUTDIR/icon-192.png and OUTDIR/icon-512.png

Plain Python (zlib, struct): the web build needs no imaging library.
"""
import math
import struct
import sys
import zlib

BLUE = (0x2F, 0x8C, 0xFF)
DEEP = (0x1B, 0x5F, 0xC8)
WHITE = (0xFF, 0xFF, 0xFF)
GATE = (0x4C, 0xD9, 0x64)  # a helping gate's green


def capsule(px, py, ax, ay, bx, by, r):
    """Distance from (px, py) to the segment a-b, less r: below 0 inside."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - r


def figure(px, py, cx, cy, s):
    """A running stick figure of height ~s whose hips are at (cx, cy)."""
    w = 0.07 * s
    d = math.hypot(px - (cx + 0.06 * s), py - (cy - 0.62 * s)) - 0.13 * s  # head
    d = min(d, capsule(px, py, cx, cy, cx + 0.05 * s, cy - 0.44 * s, w))  # body
    d = min(d, capsule(px, py, cx, cy, cx - 0.18 * s, cy + 0.38 * s, w))  # back leg
    d = min(d, capsule(px, py, cx, cy, cx + 0.20 * s, cy + 0.20 * s, w))  # front thigh
    d = min(d, capsule(px, py, cx + 0.20 * s, cy + 0.20 * s, cx + 0.16 * s, cy + 0.42 * s, w))
    d = min(d, capsule(px, py, cx + 0.04 * s, cy - 0.36 * s, cx + 0.26 * s, cy - 0.16 * s, w))  # arm
    d = min(d, capsule(px, py, cx + 0.04 * s, cy - 0.36 * s, cx - 0.20 * s, cy - 0.22 * s, w))
    return d


def pixel(x, y, n):
    """The colour at pixel centre (x, y) of an n x n icon, in 0..1 units of the side."""
    u, v = (x + 0.5) / n, (y + 0.5) / n
    px = 1.0 / n  # one pixel, for anti-aliased edges
    # A gentle top-to-bottom fade of the blue.
    col = [BLUE[i] + (DEEP[i] - BLUE[i]) * v for i in range(3)]

    def over(colour, d):
        a = max(0.0, min(1.0, 0.5 - d / px))
        for i in range(3):
            col[i] += (colour[i] - col[i]) * a

    # The gate: a frame with a "+" on its lintel.
    frame = min(capsule(u, v, 0.22, 0.82, 0.22, 0.26, 0.035),
                capsule(u, v, 0.78, 0.82, 0.78, 0.26, 0.035),
                capsule(u, v, 0.22, 0.26, 0.78, 0.26, 0.035))
    over(GATE, frame)
    plus = min(capsule(u, v, 0.42, 0.18, 0.58, 0.18, 0.03), capsule(u, v, 0.50, 0.10, 0.50, 0.26, 0.03))
    over(WHITE, plus - 0.012)
    over(GATE, plus)
    # Three runners, the middle one ahead.
    runners = min(figure(u, v, 0.34, 0.62, 0.34), figure(u, v, 0.66, 0.62, 0.34), figure(u, v, 0.50, 0.64, 0.34))
    over(WHITE, runners)
    return bytes(int(round(c)) for c in col)


def png(n):
    rows = b''.join(b'\0' + b''.join(pixel(x, y, n) for x in range(n)) for y in range(n))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: icons.py OUTDIR')
    for n in (192, 512):
        with open(f'{sys.argv[1]}/icon-{n}.png', 'wb') as f:
            f.write(png(n))
