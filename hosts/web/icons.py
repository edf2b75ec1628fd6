#!/usr/bin/env python3
"""Draws the app's icon, an open book on a blue disc over the page's dark background, as PNG
files of the given sizes (standard library only, so any python3 the build finds will do).

The mark stays inside the middle 80 % of the square, so the same file serves where a phone
cuts icons to a circle or a rounded square.

Usage: icons.py OUT_DIR SIZE...   (writes OUT_DIR/icon-SIZE.png)"""
import math
import os
import struct
import sys
import zlib

BACKGROUND = (0x1D, 0x24, 0x33)  # the page's background (sabora.css)
DISC = (0x3D, 0x6F, 0xD8)        # the page's buttons
PAGE = (0xF7, 0xF8, 0xFB)        # the page's text fields
SPINE = (0x1D, 0x24, 0x33)

# In units of the icon's side, (0, 0) at the top left.
DISC_RADIUS = 0.38
# The book's two pages, each a quadrilateral; the right one mirrors the left.
LEFT_PAGE = [(0.25, 0.36), (0.485, 0.41), (0.485, 0.69), (0.25, 0.64)]
RIGHT_PAGE = [(1 - x, y) for x, y in reversed(LEFT_PAGE)]
# Lines of text on each page, as thin bands.
LINES = [0.47, 0.53, 0.59]


def segment_distance(p, a, b):
    ax, ay = p[0] - a[0], p[1] - a[1]
    bx, by = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, (ax * bx + ay * by) / (bx * bx + by * by)))
    return math.hypot(ax - bx * t, ay - by * t)


def polygon_distance(p, points):
    """Signed distance to a convex polygon: negative inside."""
    inside = True
    nearest = float("inf")
    for i, a in enumerate(points):
        b = points[(i + 1) % len(points)]
        nearest = min(nearest, segment_distance(p, a, b))
        if (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) < 0:
            inside = False
    return -nearest if inside else nearest


def line_distance(p, page):
    """Distance to the nearest text line of a page (a band 1/90 of the side thick)."""
    (x0, _), (x1, _) = page[0], page[1]
    left, right = min(x0, x1) + 0.04, max(x0, x1) - 0.03
    best = float("inf")
    for y in LINES:
        # The lines follow the page's slant.
        slant = (page[1][1] - page[0][1]) / (page[1][0] - page[0][0])
        yy = y + (p[0] - page[0][0]) * slant - 0.02
        if left <= p[0] <= right:
            best = min(best, abs(p[1] - yy) - 1 / 180)
    return best


def colour_at(x, y, px):
    """The pixel's colour; px is one pixel in side units, for edges a pixel wide."""
    def cover(distance):
        return max(0.0, min(1.0, 0.5 - distance / px))

    def mix(under, over, amount):
        return tuple(u + (o - u) * amount for u, o in zip(under, over))

    colour = BACKGROUND
    disc = math.hypot(x - 0.5, y - 0.5) - DISC_RADIUS
    colour = mix(colour, DISC, cover(disc))
    if disc < px:
        for page in (LEFT_PAGE, RIGHT_PAGE):
            shape = polygon_distance((x, y), page)
            if shape < px:
                colour = mix(colour, PAGE, cover(shape))
                colour = mix(colour, DISC, cover(max(line_distance((x, y), page), shape)) * 0.55)
        spine = segment_distance((x, y), (0.5, 0.40), (0.5, 0.71)) - 0.008
        colour = mix(colour, SPINE, cover(spine) * 0.35)
    return colour


def png(size):
    rows = bytearray()
    px = 1 / size
    for j in range(size):
        rows.append(0)  # no filter
        for i in range(size):
            r, g, b = colour_at((i + 0.5) * px, (j + 0.5) * px, px)
            rows += bytes((round(r), round(g), round(b)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in map(int, sys.argv[2:]):
        path = os.path.join(out, f"icon-{size}.png")
        with open(path + ".part", "wb") as f:
            f.write(png(size))
        os.replace(path + ".part", path)


if __name__ == "__main__":
    main()
