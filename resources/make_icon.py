#!/usr/bin/env python3
"""Draws the saver's icon (a ringed planet over a night horizon) into skyvale.ico.

Standard library only. Writes 16 x 16 and 32 x 32 images, 32 bits per pixel with
an alpha channel and the 1-bit mask that older systems read.
Usage: make_icon.py [output.ico]
"""
import math
import struct
import sys


def pixel(x, y, size):
    """Colour (r, g, b, a) of the pixel centre (x, y) in an image of size x size."""
    u = (x + 0.5) / size
    v = (y + 0.5) / size
    # Rounded square backdrop: a night sky getting lighter toward the horizon.
    corner = 0.18
    dx = max(corner - u, 0.0, u - (1.0 - corner))
    dy = max(corner - v, 0.0, v - (1.0 - corner))
    if dx * dx + dy * dy > corner * corner:
        return (0, 0, 0, 0)
    r, g, b = int(10 + 40 * v), int(12 + 50 * v), int(60 + 110 * v)
    # A few stars.
    for sx, sy in ((0.18, 0.16), (0.80, 0.12), (0.62, 0.30), (0.30, 0.44), (0.88, 0.48)):
        if abs(u - sx) < 0.5 / size + 0.01 and abs(v - sy) < 0.5 / size + 0.01:
            r, g, b = 255, 255, 230
    # The planet, lit from the upper left.
    px, py, pr = 0.5, 0.46, 0.25
    du, dv = u - px, v - py
    inside = du * du + dv * dv < pr * pr
    ring = abs((du * math.cos(0.35) + dv * math.sin(0.35)) ** 2 / (0.42 ** 2)
               + (-du * math.sin(0.35) + dv * math.cos(0.35)) ** 2 / (0.09 ** 2) - 1.0) < 0.28
    behind = dv * math.cos(0.35) - du * math.sin(0.35) < 0
    if ring and not (inside and behind):
        r, g, b = 230, 190, 120
    elif inside:
        light = max(0.15, 1.0 - math.hypot(du + 0.1, dv + 0.1) / (pr * 1.4))
        r, g, b = int(240 * light), int(120 * light), int(60 * light)
    # Hills.
    hill = 0.80 + 0.06 * math.sin(u * 7.0) + 0.03 * math.sin(u * 17.0 + 1.0)
    if v > hill:
        shade = 1.0 - (v - hill) * 3.0
        r, g, b = int(30 * shade), int(110 * shade), int(50 * shade)
    return (r, g, b, 255)


def image(size):
    rows = []
    mask_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):  # bottom-up
        row = bytearray()
        mask = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            row += bytes((b, g, r, a))
            if a == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         size * size * 4 + mask_stride * size, 0, 0, 0, 0)
    return header + b"".join(rows) + b"".join(mask_rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "skyvale.ico"
    sizes = (16, 32)
    images = [image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
