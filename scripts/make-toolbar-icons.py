#!/usr/bin/env python3
"""Draws the project window's toolbar images (Kestrane/Resources/Toolbar/*.png).

The images are simple shapes (discs, frames, arrows) painted with 4x4 supersampling and written as
32x32 RGBA PNG files with nothing but the standard library. Run it again after changing a drawing:

    python3 scripts/make-toolbar-icons.py Kestrane/Resources/Toolbar
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
SAMPLES = 4


# ---- Shapes: each is a test of a point (in 0..32 units) and a colour ----

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in < (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


# ---- Colours ----

DISC = (0xB8, 0xC4, 0xD0, 255)
DISC_EDGE = (0x5A, 0x6B, 0x7C, 255)
DISC_SHINE = (0xE6, 0xEC, 0xF2, 255)
HOLE = (0x40, 0x4A, 0x55, 255)
GREEN = (0x2E, 0x9E, 0x4A, 255)
WHITE = (255, 255, 255, 255)
DARK = (0x6E, 0x78, 0x85, 255)  # mid grey: shows on the dark toolbar and on a light one
LIGHT_BLUE = (0x5A, 0xA0, 0xE6, 255)
BLUE = (0x2F, 0x6F, 0xB5, 255)
ORANGE = (0xF0, 0x8A, 0x24, 255)
RED = (0xD6, 0x3B, 0x2A, 255)
YELLOW = (0xF7, 0xD0, 0x46, 255)
PAPER = (0xF4, 0xF1, 0xE8, 255)


def disc(cx=16, cy=16, r=13):
    return [
        (circle(cx, cy, r), DISC_EDGE),
        (circle(cx, cy, r - 1.2), DISC),
        (ring(cx, cy, r - 3, r - 5.5), DISC_SHINE),
        (circle(cx, cy, 3.2), DISC_EDGE),
        (circle(cx, cy, 2.2), HOLE),
    ]


def plus_badge(cx=24, cy=24, r=7):
    return [
        (circle(cx, cy, r), WHITE),
        (circle(cx, cy, r - 1), GREEN),
        (rect(cx - 4, cy - 1.2, cx + 4, cy + 1.2), WHITE),
        (rect(cx - 1.2, cy - 4, cx + 1.2, cy + 4), WHITE),
    ]


def arrow_right(x0, y0, length, color):
    return [(polygon([(x0, y0 - 2.5), (x0 + length - 5, y0 - 2.5), (x0 + length - 5, y0 - 6),
                      (x0 + length, y0), (x0 + length - 5, y0 + 6), (x0 + length - 5, y0 + 2.5),
                      (x0, y0 + 2.5)]), color)]


def build():
    # A disc and the green "go" triangle of making it.
    return disc(14, 14, 12) + [
        (circle(23, 23, 8), WHITE),
        (circle(23, 23, 7), GREEN),
        (polygon([(20.5, 18.5), (28, 23), (20.5, 27.5)]), WHITE),
    ]


def format_image():
    # A page of a disc image with a disc on it.
    return [
        (polygon([(6, 2), (21, 2), (27, 8), (27, 30), (6, 30)]), DISC_EDGE),
        (polygon([(7, 3), (20.5, 3), (26, 8.5), (26, 29), (7, 29)]), PAPER),
        (polygon([(20.5, 3), (26, 8.5), (20.5, 8.5)]), DISC),
    ] + disc(16.5, 19, 8)


def burn():
    # A disc with a flame in front of it.
    flame_out = polygon([(22, 31), (15, 28), (14, 21), (18, 15), (19, 19), (22, 12), (25, 17), (27, 14),
                         (30, 21), (29, 28)])
    flame_in = polygon([(22, 30), (18, 27.5), (18, 23), (20.5, 20), (21.5, 23), (23.5, 19), (26, 23),
                        (26.5, 27.5)])
    return disc(13, 13, 12) + [(flame_out, RED), (flame_in, ORANGE),
                               (polygon([(22, 29), (20.5, 27), (22, 24), (23.5, 27)]), YELLOW)]


def add_track():
    # A strip of film and the plus of adding.
    shapes = [(rounded(2, 6, 26, 24, 2), DARK), (rect(7, 10, 21, 20), BLUE)]
    for x in (3.5, 8.5, 13.5, 18.5, 22.5):
        shapes.append((rect(x, 7.2, x + 2.4, 9), WHITE))
        shapes.append((rect(x, 21, x + 2.4, 22.8), WHITE))
    return shapes + plus_badge()


def add_menu():
    # A screen with three buttons and the plus.
    shapes = [(rounded(2, 3, 28, 24, 2), DARK), (rect(4, 5, 26, 22), BLUE)]
    for y in (7.5, 12, 16.5):
        shapes.append((rounded(7, y, 19, y + 3, 1), YELLOW))
    return shapes + plus_badge()


def add_slideshow():
    # Two pictures, one before the other, and the plus.
    back = [(rect(9, 3, 29, 18), DISC_EDGE), (rect(10, 4, 28, 17), PAPER)]
    front = [(rect(3, 8, 23, 24), DARK), (rect(4, 9, 22, 23), (0x8F, 0xC5, 0xEA, 255)),
             (polygon([(4, 23), (10, 15), (14, 19), (17, 16), (22, 23)]), GREEN),
             (circle(17.5, 12.5, 2), YELLOW)]
    return back + front + plus_badge()


def expand():
    # Four arrows pointing out of a frame.
    shapes = [(rounded(9, 9, 23, 23, 1.5), DARK), (rect(10.5, 10.5, 21.5, 21.5), BLUE)]
    tips = [((2, 2), (1, 1)), ((30, 2), (-1, 1)), ((2, 30), (1, -1)), ((30, 30), (-1, -1))]
    for (tx, ty), (dx, dy) in tips:
        head = polygon([(tx, ty), (tx + 8 * dx, ty), (tx, ty + 8 * dy)])
        shaft = polygon([(tx + 4 * dx, ty + 2 * dy), (tx + 2 * dx, ty + 4 * dy),
                         (tx + 8 * dx, ty + 10 * dy), (tx + 10 * dx, ty + 8 * dy)])
        shapes += [(head, LIGHT_BLUE), (shaft, LIGHT_BLUE)]
    return shapes


ICONS = {
    "Build": build,
    "Format": format_image,
    "Burn": burn,
    "AddTrack": add_track,
    "AddMenu": add_menu,
    "AddSlideshow": add_slideshow,
    "Expand": expand,
}


def render(shapes):
    pixels = bytearray()
    step = 1.0 / SAMPLES
    for py in range(SIZE):
        pixels.append(0)  # filter type of the row
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) * step
                    y = py + (sy + 0.5) * step
                    colour = None
                    for test, c in shapes:  # the last shape that covers the point is on top
                        if test(x, y):
                            colour = c
                    if colour:
                        a = colour[3] / 255.0
                        for k in range(3):
                            acc[k] += colour[k] * a
                        acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [min(255, int(round(acc[k] / acc[3]))) for k in range(3)]
            else:
                rgb = [0, 0, 0]
            pixels += bytes(rgb + [int(round(alpha * 255))])
    return bytes(pixels)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "Kestrane/Resources/Toolbar"
    os.makedirs(folder, exist_ok=True)
    for name, draw in ICONS.items():
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(render(draw())))


if __name__ == "__main__":
    main()
