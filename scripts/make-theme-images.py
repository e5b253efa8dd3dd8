#!/usr/bin/env python3
"""Draws the interface theme's images (Kestrane/Resources/Theme/*.png).

Small RGBA PNG files painted with 4x4 supersampling from simple shapes, written with nothing but the
standard library. Kestrane/Utilities/KestraneTheme.cpp names each file with its image set, index and
kind. Run it again after changing a drawing:

    python3 scripts/make-theme-images.py Kestrane/Resources/Theme
"""
import os
import struct
import sys
import zlib

SAMPLES = 4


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


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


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


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def render(width, height, shapes):
    rows = bytearray()
    step = 1.0 / SAMPLES
    for py in range(height):
        rows.append(0)
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) * step
                    y = py + (sy + 0.5) * step
                    colour = None
                    for test, c in shapes:
                        if test(x, y):
                            colour = c
                    if colour:
                        a = colour[3] / 255.0
                        for k in range(3):
                            acc[k] += colour[k] * a
                        acc[3] += a
            alpha = acc[3] / (SAMPLES * SAMPLES)
            rgb = [min(255, int(round(acc[k] / acc[3]))) for k in range(3)] if alpha > 0 else [0, 0, 0]
            rows.extend(rgb + [min(255, int(round(alpha * 255)))])
    return width, height, bytes(rows)


def png(image):
    width, height, raw = image

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


GREY = (150, 150, 156, 255)
DARK = (60, 60, 66, 255)
WHITE = (235, 235, 240, 255)
# Clip colours by colour index: none, still, video, PCM audio, MPEG audio, AC-3/DTS audio, spare.
CLIP_COLOURS = [(120, 120, 128), (214, 170, 60), (70, 120, 200), (70, 170, 90), (150, 100, 190), (200, 90, 80),
                (90, 170, 170)]


def icon(index):
    if index == 12:  # folder
        return [(polygon([(1, 4), (6, 4), (8, 6), (15, 6), (15, 14), (1, 14)]), (220, 180, 70, 255)),
                (rect(1, 7, 15, 8), (190, 150, 50, 255))]
    if index == 13:  # audio: a note
        return [(circle(5.5, 12, 3), (80, 180, 100, 255)), (rect(7.5, 2, 9, 12), (80, 180, 100, 255)),
                (polygon([(9, 2), (14, 4), (14, 6), (9, 4.5)]), (80, 180, 100, 255))]
    if index == 14:  # video: a film strip
        shapes = [(rect(1, 3, 15, 13), (70, 120, 200, 255))]
        for x in range(2, 15, 3):
            shapes += [(rect(x, 4, x + 1.5, 5.5), WHITE), (rect(x, 10.5, x + 1.5, 12), WHITE)]
        return shapes
    if index == 15:  # subtitle: lines on a card
        return [(rounded(1, 3, 15, 13, 2), WHITE), (rect(3, 8, 13, 9), DARK), (rect(4, 10.5, 12, 11.5), DARK)]
    if index == 16:  # picture: hills under a sun
        return [(rect(1, 3, 15, 13), (120, 180, 230, 255)), (circle(11, 6, 1.8), (250, 210, 80, 255)),
                (polygon([(1, 13), (6, 7), (10, 13)]), (60, 140, 70, 255)),
                (polygon([(6, 13), (10, 9), (15, 13)]), (40, 110, 60, 255))]
    return [(rounded(2, 2, 14, 14, 2), GREY), (rounded(4, 4, 12, 12, 1), DARK)]


MENU = (200, 120, 60, 255)
TRACK = (70, 120, 200, 255)
SLIDES = (214, 170, 60, 255)
SCRIPT = (150, 100, 190, 255)
LANGUAGE = (70, 160, 170, 255)
SET = (110, 150, 90, 255)
PIN = (210, 50, 50, 255)


def film(x0, y0, x1, y1, colour):
    shapes = [(rect(x0, y0, x1, y1), colour)]
    x = x0 + 1
    while x + 1.5 <= x1:
        shapes += [(rect(x, y0 + 1, x + 1.5, y0 + 2.2), WHITE), (rect(x, y1 - 2.2, x + 1.5, y1 - 1), WHITE)]
        x += 3
    return shapes


def card(colour):  # a menu: a screen with two buttons
    return [(rounded(1, 2, 15, 14, 1.5), colour), (rounded(3.5, 5, 12.5, 7, 0.8), WHITE),
            (rounded(3.5, 9, 12.5, 11, 0.8), WHITE)]


def pictures(colour):  # a slideshow: two pictures, one on the other
    return [(rect(4, 1.5, 15, 10), (colour[0] // 2, colour[1] // 2, colour[2] // 2, 255)),
            (rect(1, 5, 12, 14.5), colour), (polygon([(1, 14.5), (5, 9), (9, 14.5)]), (60, 140, 70, 255)),
            (circle(9, 8, 1.3), WHITE)]


def lines(colour):  # a script: a page of lines
    return [(rounded(3, 1, 13, 15, 1.5), colour), (rect(5, 4, 11, 5), WHITE), (rect(5, 7, 11, 8), WHITE),
            (rect(5, 10, 9, 11), WHITE)]


def globe(colour):  # a language
    return [(circle(8, 8, 6.5), colour), (minus(circle(8, 8, 5.5), circle(8, 8, 4.5)), WHITE),
            (rect(1.5, 7.5, 14.5, 8.5), WHITE), (rect(7.5, 1.5, 8.5, 14.5), WHITE)]


def folder_with(mark):  # a folder with a small sign of its contents
    return [(polygon([(1, 4), (6, 4), (8, 6), (15, 6), (15, 14), (1, 14)]), (220, 180, 70, 255)),
            (rect(1, 7, 15, 8), (190, 150, 50, 255)), (rounded(6, 9, 12, 13, 1), mark)]


def pinned(shapes):  # the item's icon with a pin head in its upper right corner
    return shapes + [(circle(12.5, 3.5, 3.2), WHITE), (circle(12.5, 3.5, 2.3), PIN)]


def outline_icon(index):
    """The outline's row icons by index (the bin's are icon())."""
    if index == 1:
        return folder_with(MENU)
    if index == 2:
        return card(MENU)
    if index == 3:
        return folder_with(TRACK)
    if index == 4:
        return film(1, 3, 15, 13, TRACK)
    if index == 5:  # a story: a short strip with a bookmark
        return film(1, 5, 15, 13, (90, 140, 210, 255)) + [(polygon([(10, 1), (13, 1), (13, 7), (11.5, 5.5), (10, 7)]), PIN)]
    if index == 6:
        return folder_with(SLIDES)
    if index == 8:
        return folder_with(SCRIPT)
    if index == 9:
        return lines(SCRIPT)
    if index == 10:
        return folder_with(LANGUAGE)
    if index == 11:
        return globe(LANGUAGE)
    if index == 17:  # a layered menu: cards stacked
        return [(rounded(4, 1, 15, 10, 1.5), (140, 80, 40, 255)), (rounded(1, 5, 12, 15, 1.5), MENU),
                (rounded(3, 8, 10, 10, 0.8), WHITE), (rounded(3, 11.5, 10, 13.5, 0.8), WHITE)]
    if index == 22:  # a title set that cannot take the dragged items
        return [(circle(8, 8, 7), PIN), (minus(circle(8, 8, 5.3), rect(0, 0, 0, 0)), WHITE),
                (polygon([(3.5, 4.7), (4.7, 3.5), (12.5, 11.3), (11.3, 12.5)]), PIN)]
    if index == 24:
        return pictures(SLIDES)
    if index == 26:  # a title set: a box
        return [(polygon([(1, 5), (8, 2), (15, 5), (15, 13), (8, 15), (1, 13)]), SET),
                (polygon([(1, 5), (8, 8), (15, 5), (8, 2)]), (150, 190, 120, 255)), (rect(7.5, 8, 8.5, 15), DARK)]
    if index == 27:
        return pinned(card(MENU))
    if index == 28:
        return pinned(film(1, 3, 15, 13, TRACK))
    if index == 29:
        return pinned(pictures(SLIDES))
    if index == 31:
        return pinned(lines(SCRIPT))
    if index == 33:
        return pinned(outline_icon(17))
    return None


OUTLINE_ICONS = (1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 17, 22, 24, 26, 27, 28, 29, 31, 33)


def connection_icon(index):
    """The Connections tab's icons of targets and link owners by image index."""
    disc = [(circle(8, 8, 7), (200, 200, 210, 255)), (circle(8, 8, 2.2), DARK)]
    story = outline_icon(5)
    shapes = {
        1: disc,
        2: folder_with(MENU),
        3: card(MENU),
        4: folder_with((90, 140, 210, 255)),
        5: film(1, 3, 15, 13, TRACK),
        6: story,
        7: folder_with(TRACK),
        8: [(rounded(2, 3, 14, 13, 1.5), SLIDES), (rect(4, 5, 12, 11), WHITE)],
        9: folder_with(SCRIPT),
        10: lines(SCRIPT),
        13: [(rect(2, 3, 14, 5), DARK), (rect(2, 7, 14, 9), DARK), (rect(2, 11, 14, 13), DARK)],
        18: outline_icon(17),
        19: [(rounded(1, 4, 15, 12, 3.5), (70, 150, 90, 255)), (rounded(3, 6, 13, 10, 2), WHITE)],
        21: [(polygon([(4, 1), (12, 1), (12, 15), (8, 11), (4, 15)]), PIN)],
        25: pictures(SLIDES),
        26: [(rounded(1, 5, 15, 11, 1.5), (90, 140, 210, 255)), (polygon([(6, 6), (11, 8), (6, 10)]), WHITE)],
    }
    return shapes[index]


CONNECTION_ICONS = (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 18, 19, 21, 25, 26)


# The graph view's tiles by tile type: menu, layered menu, slideshow, track, story, script.
TILE_COLOURS = [MENU, (140, 80, 40, 255), SLIDES, TRACK, (90, 140, 210, 255), SCRIPT]


def tile_body(width, height, radius, colour):
    """A tile's body: a frame in the tile type's colour around a dark well for the thumbnail."""
    r, g, b, _ = colour
    light = (min(255, r + 50), min(255, g + 50), min(255, b + 50), 255)
    inset = 2 if width > 60 else 1
    return render(width, height, [(rounded(0, 0, width, height, radius), (r // 2, g // 2, b // 2, 255)),
                                  (rounded(inset - 1, inset - 1, width - inset + 1, height - inset + 1, radius), colour),
                                  (minus(rounded(inset, inset, width - inset, height - inset, radius - 1),
                                         rounded(inset + 1, inset + 1, width - inset - 1, height - inset - 1, radius - 1)), light),
                                  (rect(width * 0.2, height * 0.15, width * 0.8, height * 0.85), (30, 30, 34, 255))])


def graph_images():
    out = {}
    for index, colour in enumerate(TILE_COLOURS):
        out["tile-body-%d" % index] = tile_body(123, 73, 8, colour)
        out["tile-body-small-%d" % index] = tile_body(49, 33, 4, colour)
    # The attention flag on its pole.
    out["tile-flag"] = render(32, 20, [(rect(2, 1, 4, 20), DARK), (polygon([(4, 1), (30, 4), (22, 8), (30, 12), (4, 12)]), PIN)])
    out["tile-flag-small"] = render(13, 10, [(rect(1, 0.5, 2, 10), DARK), (polygon([(2, 0.5), (12.5, 2), (9, 4), (12.5, 6), (2, 6)]), PIN)])
    # The label plate: a capsule whose ends stay and whose middle stretches; blue when selected.
    # The capsule covers the plate's hit area: rows 2 to 18 of its 25.
    out["tile-plate"] = render(40, 25, [(rounded(1, 2, 39, 18, 8), (120, 120, 128, 255)),
                                        (rounded(2, 3, 38, 17, 7), (226, 226, 232, 255))])
    out["tile-plate-selected"] = render(40, 25, [(rounded(1, 2, 39, 18, 8), (30, 60, 140, 255)),
                                                 (rounded(2, 3, 38, 17, 7), (60, 110, 210, 255))])
    # Badges: the first-play item (a play sign) and a transition (two frames), regular and small.
    for width, height, suffix in ((18, 18, ""), (10, 11, "-small")):
        w, h = float(width), float(height)
        out["tile-badge-start%s" % suffix] = render(width, height, [
            (circle(w / 2, h / 2, min(w, h) / 2 - 0.3), (60, 160, 80, 255)),
            (polygon([(w * 0.36, h * 0.25), (w * 0.78, h * 0.5), (w * 0.36, h * 0.75)]), WHITE)])
        out["tile-badge-transition%s" % suffix] = render(width, height, [
            (circle(w / 2, h / 2, min(w, h) / 2 - 0.3), (70, 120, 200, 255)),
            (minus(rect(w * 0.2, h * 0.22, w * 0.6, h * 0.6), rect(w * 0.28, h * 0.3, w * 0.52, h * 0.52)), WHITE),
            (minus(rect(w * 0.4, h * 0.4, w * 0.8, h * 0.78), rect(w * 0.48, h * 0.48, w * 0.72, h * 0.7)), WHITE)])
    return out


def images():
    out = {}
    for index in (0, 12, 13, 14, 15, 16):
        out["outline-%d" % index] = render(16, 16, icon(index))
    for index in OUTLINE_ICONS:
        out["outline-%d" % index] = render(16, 16, outline_icon(index))
    for index in CONNECTION_ICONS:
        out["connection-%d" % index] = render(16, 16, connection_icon(index))
    # The Connections tab's split orientation: two panes side by side, two panes stacked.
    out["splitbutton-9"] = render(16, 16, [(minus(rect(1, 2, 15, 14), rect(2, 3, 14, 13)), WHITE), (rect(7.5, 2, 8.5, 14), WHITE)])
    out["splitbutton-10"] = render(16, 16, [(minus(rect(1, 2, 15, 14), rect(2, 3, 14, 13)), WHITE), (rect(1, 7.5, 15, 8.5), WHITE)])
    # The outline tab's buttons: add a title set (a plus), swap the outlines (arrows both ways).
    out["tabbutton-0"] = render(16, 16, [(rect(7, 2, 9, 14), WHITE), (rect(2, 7, 14, 9), WHITE)])
    out["tabbutton-1"] = render(16, 16, [(polygon([(1, 5), (5, 1.5), (5, 4), (12, 4), (12, 6), (5, 6), (5, 8.5)]), WHITE),
                                         (polygon([(15, 11), (11, 7.5), (11, 10), (4, 10), (4, 12), (11, 12), (11, 14.5)]), WHITE)])
    out["row-background"] = render(12, 12, [(rect(0, 0, 12, 12), (48, 48, 54, 255)), (rect(0, 11, 12, 12), (30, 30, 34, 255))])
    for i, (r, g, b) in enumerate(CLIP_COLOURS):
        out["clip-%d" % i] = render(12, 12, [(rounded(0, 0, 12, 12, 3), (r, g, b, 255)),
                                             (minus(rounded(0, 0, 12, 12, 3), rounded(1, 1, 11, 11, 2)), (r // 2, g // 2, b // 2, 255))])
        out["clip-selected-%d" % i] = render(12, 12, [(rounded(0, 0, 12, 12, 3), (min(255, r + 40), min(255, g + 40), min(255, b + 40), 255)),
                                                      (minus(rounded(0, 0, 12, 12, 3), rounded(1.5, 1.5, 10.5, 10.5, 2)), WHITE)])
    out["pattern"] = render(8, 8, [(lambda x, y: (int(x) + int(y)) % 4 == 0, (255, 255, 255, 60))])
    out["tabrod"] = render(12, 22, [(rect(0, 0, 12, 22), (72, 72, 80, 255)), (rect(0, 0, 12, 1), (110, 110, 118, 255)),
                                    (rect(0, 21, 12, 22), (36, 36, 40, 255))])
    # The slide thumbnails' transition badge: a disc with two overlapping frames, small and large, and
    # lighter when its slide is selected. Only its opaque pixels take clicks: the corners stay clear.
    for size, suffix in ((14, "small"), (22, "large")):
        for selected in (False, True):
            disc = (70, 120, 200, 255) if not selected else (235, 235, 240, 255)
            mark = WHITE if not selected else (70, 120, 200, 255)
            s = float(size)
            out["badge-%s%s" % (suffix, "-selected" if selected else "")] = render(size, size, [
                (circle(s / 2, s / 2, s / 2 - 0.5), disc),
                (minus(rect(s * 0.22, s * 0.25, s * 0.62, s * 0.62), rect(s * 0.30, s * 0.33, s * 0.54, s * 0.54)), mark),
                (minus(rect(s * 0.40, s * 0.40, s * 0.80, s * 0.77), rect(s * 0.48, s * 0.48, s * 0.72, s * 0.69)), mark)])
    # The slideshow audio well's glyphs: a note, hollow when the well is empty (index 0) and solid when
    # it holds audio (index 1), dark when enabled and grey when disabled.
    for enabled in (True, False):
        ink = DARK if enabled else GREY
        for index in (0, 1):
            head = circle(9, 24, 4.5)
            stem = rect(12, 6, 14, 24)
            flag = polygon([(13, 6), (21, 10), (21, 13), (13, 9.5)])
            note = [(head, ink), (stem, ink), (flag, ink)]
            if index == 0:
                note = [(minus(head, circle(9, 24, 3)), ink), (stem, ink), (flag, ink)]
            out["well-%s%d" % ("" if enabled else "disabled-", index)] = render(28, 30, note)
    out.update(graph_images())
    arrow_left = polygon([(1, 8), (6, 3), (6, 6), (8, 6), (8, 10), (6, 10), (6, 13)])
    arrow_right = polygon([(15, 8), (10, 3), (10, 6), (8, 6), (8, 10), (10, 10), (10, 13)])
    out["cursor-16"] = render(16, 16, [(arrow_left, DARK), (rect(7.5, 2, 8.5, 14), DARK)])
    out["cursor-17"] = render(16, 16, [(arrow_right, DARK), (rect(7.5, 2, 8.5, 14), DARK)])
    out.update(overview_images())
    return out


def both(shape, other):
    return lambda x, y: shape(x, y) and other(x, y)


def line(x0, y0, x1, y1, width):
    """A thick segment from (x0, y0) to (x1, y1)."""
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / float(dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2.0) ** 2
    return inside


def overview_images():
    """The graph overview: title-bar sheet, grip sheet, close button, backdrop pattern and cursors."""
    out = {}
    bar = (181, 187, 200, 230)
    edge = (120, 126, 140, 255)
    # Title bar: 3 columns (left end, middle, right end) of 7 x 16; row 0 for a bar above the content
    # (rounded upper corners), row 1 for a bar below it (rounded lower corners).
    shapes = []
    for row in (0, 1):
        top = row * 16
        # A capsule twice the bar's height, cut to the bar: only its upper (row 0) or lower (row 1)
        # corners are rounded.
        capsule = rounded(0, top, 21, top + 32, 5) if row == 0 else rounded(0, top - 16, 21, top + 16, 5)
        shapes.append((both(capsule, rect(0, top, 21, top + 16)), bar))
        line_y = top + 15 if row == 0 else top
        shapes.append((rect(0, line_y, 21, line_y + 1), edge))
    out["overview-titlebar"] = render(21, 32, shapes)
    # Grip: four 9 x 9 slices, three ridges towards the corner that the grip resizes: 0 upper right,
    # 1 lower right, 2 lower left, 3 upper left.
    grip = []
    corners = ((9, 0), (9, 9), (0, 9), (0, 0))
    for index, (cx, cy) in enumerate(corners):
        oy = index * 9
        for d in (3, 6, 9):
            ax, ay = (cx - d if cx else cx + d), oy + cy
            bx, by = cx, oy + (cy - d if cy else cy + d)
            grip.append((both(line(ax, ay, bx, by, 1.2), rect(0, oy, 9, oy + 9)), DARK))
    out["overview-grip"] = render(9, 36, grip)
    out["overview-close"] = render(13, 13, [(circle(6.5, 6.5, 6.2), (90, 96, 110, 255)), (line(4, 4, 9, 9, 1.6), WHITE),
                                            (line(9, 4, 4, 9, 1.6), WHITE)])
    out["overview-backdrop"] = render(8, 8, [(rect(0, 0, 8, 8), (70, 72, 80, 255)),
                                             (lambda x, y: (int(x) + int(y)) % 8 == 0, (96, 98, 108, 255))])
    # Cursors: 0 an arrow, 10 an open hand (a square frame with grip dots), 11
    # a closed hand, 18-21 two-headed arrows: vertical, horizontal, rising, falling.
    arrow = polygon([(1, 1), (1, 13), (4.5, 10), (7, 15), (9, 14), (6.5, 9), (11, 9)])
    out["cursor-0"] = render(16, 16, [(arrow, WHITE), (minus(arrow, polygon([(2, 3), (2, 11), (4.8, 8.6), (7.4, 13.6), (7.8, 13.4), (5.3, 8.2), (9, 8.2)])), DARK)])
    out["cursor-10"] = render(16, 16, [(minus(rect(2, 2, 14, 14), rect(4, 4, 12, 12)), DARK), (circle(8, 8, 1.5), DARK)])
    out["cursor-11"] = render(16, 16, [(minus(rect(2, 2, 14, 14), rect(4, 4, 12, 12)), DARK), (rect(6, 6, 10, 10), DARK)])
    def two_headed(x0, y0, x1, y1):
        import math
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy)
        ux, uy = dx / n, dy / n
        px, py = -uy, ux
        head = lambda tx, ty, sx, sy: polygon([(tx, ty), (tx - 4 * sx + 3 * px, ty - 4 * sy + 3 * py), (tx - 4 * sx - 3 * px, ty - 4 * sy - 3 * py)])
        return [(line(x0 + 3 * ux, y0 + 3 * uy, x1 - 3 * ux, y1 - 3 * uy, 1.5), DARK), (head(x1, y1, ux, uy), DARK), (head(x0, y0, -ux, -uy), DARK)]
    out["cursor-18"] = render(16, 16, two_headed(8, 1, 8, 15))
    out["cursor-19"] = render(16, 16, two_headed(1, 8, 15, 8))
    out["cursor-20"] = render(16, 16, two_headed(2, 14, 14, 2))
    out["cursor-21"] = render(16, 16, two_headed(2, 2, 14, 14))
    return out


def magnifier(sign):
    """A magnifying glass with a plus (zoom in), a minus (zoom out) or nothing (no further zoom)."""
    shapes = [(circle(6.5, 6.5, 5.5), WHITE), (minus(circle(6.5, 6.5, 5.5), circle(6.5, 6.5, 4.2)), DARK),
              (line(10.5, 10.5, 15, 15, 2.2), DARK)]
    if sign in ("+", "-"):
        shapes.append((rect(4, 6, 9, 7), DARK))
    if sign == "+":
        shapes.append((rect(6, 4, 7, 9), DARK))
    return shapes


def graph_canvas_images():
    """The graph canvas's zoom cursors (6 zoom in, 7 zoom out, 8 no further zoom; 6 is also the
    overview's cursor for drawing a new frame) and the count badges of a drag of tiles, one width
    for up to two, three, four and five digits."""
    out = {}
    out["cursor-6"] = render(16, 16, magnifier("+"))
    out["cursor-7"] = render(16, 16, magnifier("-"))
    out["cursor-8"] = render(16, 16, magnifier(""))
    red = (214, 48, 40, 255)
    for name, width in (("badge1&2", 22), ("badge3", 28), ("badge4", 34), ("badge5", 40)):
        out[name] = render(width, 20, [(rounded(0, 0, width, 20, 10), WHITE), (rounded(1.5, 1.5, width - 1.5, 18.5, 8.5), red)])
    return out


def simulator_images():
    out = {}
    # The simulator's video bevel: a sunken frame, two pixels of edge darker above and left, lighter
    # below and right, around a black middle (a nine-part element with 4-pixel corners).
    out["simulator-bevel"] = render(12, 12, [(rect(0, 0, 12, 12), (150, 150, 158, 255)),
                                             (polygon([(0, 0), (12, 0), (10, 2), (2, 2), (2, 10), (0, 12)]), (40, 40, 44, 255)),
                                             (rect(2, 2, 10, 10), (0, 0, 0, 255))])
    # Cursor 12: a pointing hand, its finger's tip the hot spot.
    out["cursor-12"] = render(16, 16, [(rounded(5, 0.5, 8, 9, 1.5), WHITE), (rounded(3, 6, 13, 15.5, 2.5), WHITE),
                                       (minus(rounded(5, 0.5, 8, 9, 1.5), rounded(6, 1.5, 7, 9, 0.5)), DARK),
                                       (minus(rounded(3, 6, 13, 15.5, 2.5), rounded(4, 7, 12, 14.5, 1.5)), DARK),
                                       (rounded(6, 1.5, 7, 9, 0.5), WHITE)])
    # The remote control: its body (the panel's background), the nine keys, the wheel in its
    # states and the stream labels.
    out["remote-background"] = render(180, 484, [(rounded(2, 0, 178, 484, 16), (52, 54, 62, 255)),
                                                 (rounded(4, 2, 176, 482, 14), (70, 73, 84, 255))])
    for index in range(1, 10):
        out["remote-key-%d" % index] = render(36, 24, [(rounded(0.5, 0.5, 35.5, 23.5, 6), (36, 38, 44, 255)),
                                                       (rounded(1.5, 1.5, 34.5, 22.5, 5), (96, 100, 114, 255))] + key_glyph(index))
    out["remote-wheel"] = wheel(0, 0)
    out["remote-wheel-disabled"] = wheel(4, 0)
    for k in range(1, 6):
        out["remote-wheel-pressed-%d" % k] = wheel(2, k)
    for tag in (1, 2, 3):
        out["remote-label-%d" % tag] = render(20, 18, label_glyph(tag))
    return out


def knob_images():
    out = {}
    # The menu editor's selection knobs: 7 x 7, a face inside a 1-pixel rim in the object outline's
    # dark grey; white for buttons, pale blue for text objects, pale yellow for drop zones.
    rim = (51, 56, 67, 255)
    for index, face in enumerate(((255, 255, 255, 255), (200, 222, 255, 255), (255, 236, 150, 255))):
        out["knob-%d" % index] = render(7, 7, [(rect(0, 0, 7, 7), rim), (rect(1, 1, 6, 6), face)])
    return out


def layer_state_images():
    out = {}
    # The button layers table's state column headers, 12 x 12: a button face in its state's colour
    # inside a dark rim; normal light grey, selected blue, activated orange.
    rim = (51, 56, 67, 255)
    for index, face in enumerate(((225, 228, 232, 255), (70, 130, 230, 255), (240, 150, 40, 255))):
        out["layer-state-%d" % index] = render(12, 12, [(minus(rounded(1, 2, 11, 10, 2), rounded(2.2, 3.2, 9.8, 8.8, 1.2)), rim),
                                                          (rounded(2.2, 3.2, 9.8, 8.8, 1.2), face)])
    return out


def ruler_images():
    """The menu canvas's rulers: tab-stop and indent markers (each also selected, darker), the layered-menu
    badge of the horizontal ruler's corner, and the navigation cursors 26-29 (left, right, up, down)."""
    out = {}
    ink, pressed = (40, 40, 44, 255), (20, 70, 200, 255)
    # Tab stops, 11 x 16: the mark sits in the bottom rows, its stem on the location (the image origin
    # is at x 0 for a left tab, x 5 for the others, row 15).
    tabs = {
        "RulerTabLeft": lambda c: [(rect(0, 8, 2, 16), c), (rect(0, 14, 7, 16), c)],
        "RulerTabCenter": lambda c: [(rect(4.5, 8, 6.5, 16), c), (rect(1, 14, 10, 16), c)],
        "RulerTabRight": lambda c: [(rect(4, 8, 6, 16), c), (rect(0, 14, 6, 16), c)],
        "RulerTabDecimal": lambda c: [(rect(4.5, 8, 6.5, 16), c), (rect(1, 14, 10, 16), c), (circle(8.5, 10, 1.3), c)],
    }
    # Indents, 9 x 16: the paragraph's margins a triangle pointing up from the baseline, the first
    # line's indent one pointing down above it (origin row 14).
    indents = {
        "RulerParaMargin": lambda c: [(polygon([(0, 16), (9, 16), (4.5, 10.5)]), c)],
        "RulerParaRightMargin": lambda c: [(polygon([(0, 16), (9, 16), (4.5, 10.5)]), c), (rect(4, 11, 5, 16), (255, 255, 255, 200))],
        "RulerFirstParaLine": lambda c: [(polygon([(0, 4), (9, 4), (4.5, 9.5)]), c)],
    }
    for name, shapes in tabs.items():
        out[name] = render(11, 16, shapes(ink))
        out[name + "Selected"] = render(11, 16, shapes(pressed))
    for name, shapes in indents.items():
        out[name] = render(9, 16, shapes(ink))
        out[name + "Selected"] = render(9, 16, shapes(pressed))
    # The layered-menu badge: two stacked sheets, 16 x 16.
    out["RulerLayeredMenuBadge"] = render(16, 16, [(rect(5, 2, 15, 10), (90, 120, 200, 255)), (rect(6, 3, 14, 9), (200, 215, 250, 255)),
                                                   (rect(1, 6, 11, 14), (60, 90, 170, 255)), (rect(2, 7, 10, 13), (230, 236, 252, 255))])
    # Navigation arrows: a filled arrow with a light rim, hot spot in the middle.
    def arrow(points):
        return [(polygon(points), WHITE), (polygon([(8 + (x - 8) * 0.72, 8 + (y - 8) * 0.72) for x, y in points]), DARK)]
    left = [(1, 8), (8, 1), (8, 5), (15, 5), (15, 11), (8, 11), (8, 15)]
    out["cursor-26"] = render(16, 16, arrow(left))
    out["cursor-27"] = render(16, 16, arrow([(16 - x, y) for x, y in left]))
    out["cursor-28"] = render(16, 16, arrow([(y, x) for x, y in left]))
    out["cursor-29"] = render(16, 16, arrow([(y, 16 - x) for x, y in left]))
    return out


def wedge(cx, cy, r, start, end):
    """The part of the disc of radius r around (cx, cy) between two angles in degrees, counted
    counter-clockwise from the positive x axis as seen on screen (y grows downwards)."""
    import math

    def inside(x, y):
        dx, dy = x - cx, cy - y
        if dx * dx + dy * dy > r * r:
            return False
        a = math.degrees(math.atan2(dy, dx)) % 360
        return (start <= a < end) if start < end else (a >= start or a < end)
    return inside


WHEEL_SIZE = 120
# The wheel's regions by slice: 1 left, 2 up, 3 right, 4 down, 5 centre.
WHEEL_WEDGES = {1: (135, 225), 2: (45, 135), 3: (315, 45), 4: (225, 315)}


def wheel(state, pressed):
    """The navigation wheel: four wedges with an arrow each around a round Enter key; state 0
    enabled, 2 with the slice `pressed` lit, 4 disabled (greyed)."""
    c = WHEEL_SIZE / 2.0
    body = (92, 96, 108, 255) if state != 4 else (120, 122, 128, 255)
    lit = (150, 170, 210, 255)
    groove = (40, 42, 48, 255)
    mark = WHITE if state != 4 else (170, 170, 176, 255)
    shapes = [(circle(c, c, c - 0.5), groove), (circle(c, c, c - 2), body)]
    for k, (a0, a1) in WHEEL_WEDGES.items():
        if state == 2 and pressed == k:
            shapes.append((both(wedge(c, c, c - 2, a0, a1), circle(c, c, c - 2)), lit))
    # The grooves between the wedges.
    shapes.append((line(c - 41, c - 41, c + 41, c + 41, 2), groove))
    shapes.append((line(c - 41, c + 41, c + 41, c - 41, 2), groove))
    shapes.append((circle(c, c, 19), groove))
    shapes.append((circle(c, c, 16), lit if state == 2 and pressed == 5 else body))
    # Arrows.
    d, h, w = 44, 7, 8
    shapes.append((polygon([(c - d - h, c), (c - d + h, c - w), (c - d + h, c + w)]), mark))
    shapes.append((polygon([(c + d + h, c), (c + d - h, c - w), (c + d - h, c + w)]), mark))
    shapes.append((polygon([(c, c - d - h), (c - w, c - d + h), (c + w, c - d + h)]), mark))
    shapes.append((polygon([(c, c + d + h), (c - w, c + d - h), (c + w, c + d - h)]), mark))
    shapes.append((minus(circle(c, c, 7), circle(c, c, 5)), mark))
    return render(WHEEL_SIZE, WHEEL_SIZE, shapes)


def key_glyph(index):
    """The glyph of remote key `index` (1 menu, 2 title, 3 angle, 4 audio, 5 subtitle, 6 first
    play, 7 chapter, 8 return, 9 info) on a 36 x 24 key."""
    g = WHITE
    if index == 1:  # a screen with a list
        return [(minus(rect(10, 5, 26, 19), rect(11.5, 6.5, 24.5, 17.5)), g), (rect(13, 9, 23, 10.5), g),
                (rect(13, 12, 23, 13.5), g), (rect(13, 15, 20, 16.5), g)]
    if index == 2:  # a strip of film
        return [(minus(rect(10, 6, 26, 18), rect(11.5, 9, 24.5, 15)), g)]
    if index == 3:  # a camera seen from the side
        return [(rect(9, 8, 21, 17), g), (polygon([(21, 12.5), (27, 8), (27, 17)]), g)]
    if index == 4:  # a loudspeaker with a wave
        return [(polygon([(10, 10), (14, 10), (19, 6), (19, 18), (14, 14), (10, 14)]), g),
                (minus(circle(20, 12, 6), circle(20, 12, 4.6)), g)]
    if index == 5:  # text lines under a picture
        return [(rect(9, 13, 27, 14.5), g), (rect(11, 16.5, 25, 18), g), (minus(rect(9, 5, 27, 11), rect(10.5, 6.5, 25.5, 9.5)), g)]
    if index == 6:  # a play triangle at a bar: play from the beginning
        return [(rect(11, 6, 13, 18), g), (polygon([(15, 6), (25, 12), (15, 18)]), g)]
    if index == 7:  # two chapter marks on a line
        return [(rect(8, 15, 28, 16.5), g), (polygon([(12, 6), (16, 6), (14, 13)]), g), (polygon([(20, 6), (24, 6), (22, 13)]), g)]
    if index == 8:  # a turning-back arrow
        return [(minus(rounded(13, 6, 27, 18, 6), rounded(14.5, 7.5, 25.5, 16.5, 4.5)), g), (rect(12, 6, 18, 18), (0, 0, 0, 0)),
                (rect(13, 16.5, 20, 18), g), (polygon([(8, 7), (14, 3), (14, 11)]), g), (rect(13, 6, 18, 7.5), g)]
    if index == 9:  # "i" in a circle
        return [(minus(circle(18, 12, 8), circle(18, 12, 6.5)), g), (circle(18, 8.5, 1.2), g), (rect(17.2, 10.5, 18.8, 16.5), g)]
    return []


def label_glyph(tag):
    """Labels of the stream pop-ups by the labelled control's tag: 1 angle, 2 audio, 3 subtitle."""
    g = (40, 42, 48, 255)
    if tag == 1:
        return [(rect(2, 5, 12, 13), g), (polygon([(12, 9), (18, 5), (18, 13)]), g)]
    if tag == 2:
        return [(polygon([(3, 7), (6, 7), (10, 4), (10, 14), (6, 11), (3, 11)]), g), (minus(circle(11, 9, 5), circle(11, 9, 3.8)), g)]
    if tag == 3:
        return [(minus(rounded(2, 3, 18, 13, 3), rounded(3.3, 4.3, 16.7, 11.7, 2)), g), (polygon([(6, 12.5), (10, 12.5), (5, 16)]), g),
                (rect(5, 6.5, 15, 7.5), g), (rect(5, 9, 12, 10), g)]
    return []


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1].startswith("-")):
        sys.exit("usage: make-theme-images.py [output folder]  (default Kestrane/Resources/Theme)")
    folder = sys.argv[1] if len(sys.argv) > 1 else "Kestrane/Resources/Theme"
    os.makedirs(folder, exist_ok=True)
    for name, image in list(images().items()) + list(simulator_images().items()) + list(graph_canvas_images().items()) + list(knob_images().items()) + list(ruler_images().items()) + list(layer_state_images().items()):
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(image))


if __name__ == "__main__":
    main()
