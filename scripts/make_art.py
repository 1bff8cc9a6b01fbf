#!/usr/bin/env python3
"""Draws the application's bitmaps and writes them into src/res/bitmaps.cpp.

Every picture is drawn here from simple shapes and a tiny built-in pixel
font, in a small palette, and stored as an 8-bit BMP file inside the C++
table. Run it again after changing a drawing:

    python3 scripts/make_art.py                 # rewrites src/res/bitmaps.cpp
    python3 scripts/make_art.py --png-dir /tmp/art --scale 4   # previews too
    python3 scripts/make_art.py --bmp-dir /tmp/art             # the BMP files

Python 3 standard library only.
"""

import argparse
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- palette

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
INK = (48, 48, 48)
DARK_GREY = (96, 96, 96)
GREY = (160, 160, 160)
LIGHT_GREY = (208, 208, 208)
PALE_GREY = (236, 236, 236)
BLUE = (46, 123, 214)
DARK_BLUE = (27, 79, 143)
LIGHT_BLUE = (166, 202, 240)
PALE_BLUE = (214, 232, 250)
TILE_BLUE = (238, 244, 251)
GREEN = (60, 176, 67)
DARK_GREEN = (36, 120, 44)
AMBER = (242, 169, 0)
DARK_AMBER = (176, 116, 0)
RED = (217, 48, 37)
DARK_RED = (150, 28, 22)
YELLOW = (255, 214, 64)
SKY = (190, 222, 250)
HILL = (90, 170, 90)

# ------------------------------------------------------------- pixel font

# 5 x 7 glyphs, '#' set. Lower case for the logo, capitals for the gateway
# badges.
FONT = {
    "z": [".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
}
GLYPH_W, GLYPH_H = 5, 7


class Canvas:
    def __init__(self, width, height, background=WHITE):
        self.width = width
        self.height = height
        self.px = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = colour

    def get(self, x, y):
        return self.px[y][x]

    def fill_rect(self, left, top, right, bottom, colour):
        """Half-open rectangle: right and bottom are excluded."""
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, colour)

    def frame_rect(self, left, top, right, bottom, colour):
        for x in range(left, right):
            self.put(x, top, colour)
            self.put(x, bottom - 1, colour)
        for y in range(top, bottom):
            self.put(left, y, colour)
            self.put(right - 1, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            for oy in range(width):
                for ox in range(width):
                    self.put(x0 + ox, y0 + oy, colour)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def fill_mask(self, inside, colour, border=None, border_width=1):
        """Fills the pixels where inside(x, y) holds; with a border colour the
        pixels within border_width of the outside get it instead."""
        for y in range(self.height):
            for x in range(self.width):
                if not inside(x, y):
                    continue
                edge = False
                if border is not None:
                    for oy in range(-border_width, border_width + 1):
                        for ox in range(-border_width, border_width + 1):
                            if not inside(x + ox, y + oy):
                                edge = True
                self.put(x, y, border if edge else colour)

    def text(self, x, y, word, colour, scale=1, advance=GLYPH_W + 1):
        for i, ch in enumerate(word):
            rows = FONT[ch]
            for gy, row in enumerate(rows):
                for gx, cell in enumerate(row):
                    if cell == "#":
                        self.fill_rect(x + (i * advance + gx) * scale, y + gy * scale,
                                       x + (i * advance + gx + 1) * scale, y + (gy + 1) * scale,
                                       colour)

    def blit(self, other, x, y):
        for oy in range(other.height):
            for ox in range(other.width):
                self.put(x + ox, y + oy, other.px[oy][ox])

    def colours(self):
        seen = []
        for row in self.px:
            for c in row:
                if c not in seen:
                    seen.append(c)
        return seen


# ------------------------------------------------------------- shapes


def rounded_rect(left, top, right, bottom, radius):
    """inside(x, y) for a rounded rectangle, right and bottom excluded."""

    def inside(x, y):
        if not (left <= x < right and top <= y < bottom):
            return False
        cx = min(max(x, left + radius), right - 1 - radius)
        cy = min(max(y, top + radius), bottom - 1 - radius)
        dx, dy = x - cx, y - cy
        return dx * dx + dy * dy <= radius * radius + radius

    return inside


def circle(cx, cy, r):
    def inside(x, y):
        dx, dy = x - cx, y - cy
        return dx * dx + dy * dy <= r * r + r

    return inside


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        d1, d2, d3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        neg = d1 < 0 or d2 < 0 or d3 < 0
        pos = d1 > 0 or d2 > 0 or d3 > 0
        return not (neg and pos)

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# ------------------------------------------------------------- pictures


def speech_bubble(canvas, left, top, right, bottom, radius, tail, border_width):
    """A blue speech bubble; tail is the triangle's three points."""
    shape = union(rounded_rect(left, top, right, bottom, radius), triangle(*tail))
    canvas.fill_mask(shape, BLUE, DARK_BLUE, border_width)


def draw_splash():
    """118 x 140: the logo, a speech bubble saying "zintu", over a clear band.

    The splash draws its status text ("Loading...") across the middle of this
    bitmap, so the bubble takes the top rows and the rest stays white.
    """
    c = Canvas(118, 140)
    speech_bubble(c, 1, 1, 117, 49, 14, ((18, 44), (40, 44), (12, 61)), 1)
    scale = 3
    word = "zintu"
    width = (len(word) * (GLYPH_W + 1) - 1) * scale
    x = (118 - width) // 2
    y = 1 + (48 - GLYPH_H * scale) // 2 - 1
    c.text(x + 1, y + 1, word, DARK_BLUE, scale)
    c.text(x, y, word, WHITE, scale)
    return c


def draw_app_icon():
    """32 x 32: the bubble with a "z"."""
    c = Canvas(32, 32)
    speech_bubble(c, 1, 1, 31, 25, 7, ((6, 21), (15, 21), (4, 31)), 1)
    c.text(11 + 1, 13 - 6 + 1, "z", DARK_BLUE, 2)
    c.text(11, 13 - 6, "z", WHITE, 2)
    return c


def cell_chat_rooms():
    c = Canvas(12, 12)
    c.fill_mask(union(rounded_rect(0, 0, 8, 6, 2), triangle((1, 5), (3, 5), (1, 7))),
                LIGHT_BLUE, DARK_BLUE)
    c.fill_mask(union(rounded_rect(3, 4, 12, 10, 2), triangle((8, 9), (10, 9), (10, 11))),
                BLUE, DARK_BLUE)
    return c


def cell_mail(unread):
    c = Canvas(12, 12)
    fill = YELLOW if unread else PALE_GREY
    edge = DARK_AMBER if unread else DARK_GREY
    c.fill_rect(0, 2, 12, 11, fill)
    c.frame_rect(0, 2, 12, 11, edge)
    c.line(1, 3, 5, 7, edge)
    c.line(10, 3, 6, 7, edge)
    if unread:
        c.fill_mask(circle(9, 2, 2), RED)
    return c


def cell_group(expanded):
    c = Canvas(12, 12)
    c.fill_rect(1, 1, 11, 11, PALE_BLUE)
    c.frame_rect(1, 1, 11, 11, DARK_BLUE)
    c.fill_rect(3, 5, 9, 7, DARK_BLUE)
    if not expanded:
        c.fill_rect(5, 3, 7, 9, DARK_BLUE)
    return c


STATUS = [  # online or roaming, away, busy, offline
    (GREEN, DARK_GREEN),
    (AMBER, DARK_AMBER),
    (RED, DARK_RED),
    (GREY, DARK_GREY),
]


def cell_own_contact(status):
    fill, edge = STATUS[status]
    c = Canvas(12, 12)
    c.fill_mask(circle(5, 5, 5), fill, edge)
    if status == 1:  # away: a clock's two hands
        c.fill_rect(5, 2, 6, 6, WHITE)
        c.fill_rect(5, 5, 8, 6, WHITE)
    elif status == 2:  # busy: a bar
        c.fill_rect(2, 5, 9, 7, WHITE)
    elif status == 0:  # online: a highlight
        c.fill_rect(3, 3, 5, 5, WHITE)
    return c


def cell_gateway_contact(letter, status):
    fill, edge = STATUS[status]
    c = Canvas(12, 12)
    c.fill_mask(rounded_rect(0, 0, 12, 12, 2), fill, edge)
    c.text(3, 2, letter, WHITE)
    return c


def draw_icon_strip():
    """300 x 12: the tree's and the list menus' 25 icons."""
    cells = [cell_chat_rooms(), cell_mail(False), cell_mail(True), cell_group(True),
             cell_group(False)]
    cells += [cell_own_contact(s) for s in range(4)]
    for letter in "MGYA":  # MSN, Google Talk, Yahoo!, AIM: the tree's order
        cells += [cell_gateway_contact(letter, s) for s in range(4)]
    assert len(cells) == 25
    c = Canvas(12 * len(cells), 12)
    for i, cell in enumerate(cells):
        c.blit(cell, 12 * i, 0)
    return c


def draw_check(checked, highlighted):
    c = Canvas(12, 12)
    c.fill_rect(0, 0, 12, 12, PALE_BLUE if highlighted else WHITE)
    c.frame_rect(0, 0, 12, 12, DARK_AMBER if highlighted else DARK_GREY)
    if highlighted:
        # The focus look is a two-pixel amber frame, as the fields and
        # buttons have: the tick covers the box's inside, never its frame.
        c.frame_rect(1, 1, 11, 11, AMBER)
    if checked:
        c.line(2, 5, 4, 8, DARK_BLUE, 2)
        c.line(5, 8, 9, 2, DARK_BLUE, 2)
    return c


def draw_tree_tile():
    """120 x 120: a quiet background of small pale bubbles."""
    c = Canvas(120, 120)
    for row in range(4):
        for col in range(4):
            x = col * 30 + (15 if row % 2 else 0)
            y = row * 30 + 8
            c.fill_mask(union(rounded_rect(x + 4, y, x + 14, y + 7, 3),
                              triangle((x + 6, y + 6), (x + 9, y + 6), (x + 5, y + 9))),
                        TILE_BLUE)
    return c


def draw_arrow(up):
    """8 x 4."""
    c = Canvas(8, 4)
    for row in range(4):
        y = 3 - row if up else row
        c.fill_rect(row, y, 8 - row, y + 1, DARK_GREY)
    return c


def draw_progress_block(active):
    c = Canvas(12, 12)
    if active:
        c.fill_mask(rounded_rect(0, 0, 12, 12, 2), BLUE, DARK_BLUE)
        c.fill_rect(2, 2, 5, 4, LIGHT_BLUE)
    else:
        c.fill_mask(rounded_rect(0, 0, 12, 12, 2), PALE_GREY, LIGHT_GREY)
    return c


def draw_loading_strip():
    """48 x 12: four frames of a dot going round."""
    spots = [(5, 1), (9, 5), (5, 9), (1, 5)]  # top-left of 2 x 2 dots
    c = Canvas(48, 12)
    for frame in range(4):
        for i, (x, y) in enumerate(spots):
            colour = BLUE if i == frame else LIGHT_GREY
            c.fill_mask(circle(12 * frame + x + 1, y + 1, 1), colour)
    return c


def draw_picture(failed):
    """24 x 24: a framed landscape; crossed out when the picture failed."""
    c = Canvas(24, 24)
    c.fill_rect(1, 3, 23, 21, PALE_GREY if failed else SKY)
    c.fill_mask(circle(17, 8, 2), GREY if failed else YELLOW)
    hill = union(triangle((2, 20), (9, 10), (16, 20)), triangle((10, 20), (16, 13), (22, 20)))
    c.fill_mask(hill, GREY if failed else HILL)
    c.frame_rect(0, 2, 24, 22, DARK_GREY)
    if failed:
        c.line(3, 4, 19, 19, RED, 2)
        c.line(19, 4, 3, 19, RED, 2)
    return c


# id, name, drawing; ids as in src/res/resource_ids.h.
# Each picture under its id's name in src/res/resource_ids.h, where the
# numbers are written (once).
BITMAPS = [
    ("IDB_SPLASH", "Splash", draw_splash),
    ("IDB_ICON_STRIP", "IconStrip", draw_icon_strip),
    ("IDB_CHECK_CHECKED", "CheckChecked", lambda: draw_check(True, False)),
    ("IDB_TREE_TILE", "TreeTile", draw_tree_tile),
    ("IDB_ARROW_UP", "ArrowUp", lambda: draw_arrow(True)),
    ("IDB_ARROW_DOWN", "ArrowDown", lambda: draw_arrow(False)),
    ("IDB_PROGRESS_BLOCK_B", "ProgressBlockB", lambda: draw_progress_block(False)),
    ("IDB_PROGRESS_BLOCK_A", "ProgressBlockA", lambda: draw_progress_block(True)),
    ("IDB_LOADING_STRIP", "LoadingStrip", draw_loading_strip),
    ("IDB_CHECK_HIGHLIGHTED", "CheckHighlighted", lambda: draw_check(False, True)),
    ("IDB_CHECK_HIGHLIGHTED_CHECKED", "CheckHighlightedChecked", lambda: draw_check(True, True)),
    ("IDB_CHECK_UNCHECKED", "CheckUnchecked", lambda: draw_check(False, False)),
    ("IDB_PICTURE", "Picture", lambda: draw_picture(False)),
    ("IDB_PICTURE_FAILED", "PictureFailed", lambda: draw_picture(True)),
]

ICONS = [
    ("IDI_MAINFRAME", "MainIcon", draw_app_icon),
]

# ------------------------------------------------------------- file formats


def bmp_bytes(canvas):
    """An uncompressed 8-bit bottom-up BMP with only the colours used."""
    palette = canvas.colours()
    assert len(palette) <= 256, "too many colours"
    index = {colour: i for i, colour in enumerate(palette)}
    stride = (canvas.width + 3) & ~3
    pixels = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        row = bytes(index[c] for c in canvas.px[y])
        pixels += row + bytes(stride - canvas.width)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(table)
    size = offset + len(pixels)
    header = struct.pack("<2sIHHI", b"BM", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 8, 0, len(pixels),
                       2835, 2835, len(palette), len(palette))
    return header + info + table + bytes(pixels)


def png_bytes(canvas, scale):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    w, h = canvas.width * scale, canvas.height * scale
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw += bytes(canvas.px[y // scale][x // scale])
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def cpp_array(name, data):
    lines = [f"alignas(4) constexpr std::uint8_t k{name}[] = {{"]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",")
    lines.append("};")
    return "\n".join(lines)


def write_cpp(path, bitmaps, icons):
    out = [
        "// Generated by scripts/make_art.py: do not edit; change the drawings there",
        "// and run it again. Our own artwork, stored as 8-bit BMP files.",
        "",
        "#include <cstdint>",
        "",
        '#include "res/resource_ids.h"',
        '#include "res/resources.h"',
        "",
        "namespace res {",
        "namespace {",
        "",
    ]
    for _, name, canvas, data in bitmaps + icons:
        out.append(f"// {canvas.width} x {canvas.height}")
        out.append(cpp_array(name, data))
        out.append("")
    out.append("constexpr BitmapResource kBitmaps[] = {")
    for bid, name, canvas, _ in bitmaps:
        out.append(f"    {{{bid}, {canvas.width}, {canvas.height}, k{name}}},")
    out.append("};")
    out.append("")
    out.append("constexpr core::IconResource kIcons[] = {")
    for iid, name, _, _ in icons:
        out.append(f"    {{{iid}, k{name}}},")
    out.append("};")
    out += [
        "",
        "}  // namespace",
        "",
        "std::span<const BitmapResource> AppBitmaps() { return kBitmaps; }",
        "",
        "std::span<const core::IconResource> AppIcons() { return kIcons; }",
        "",
        "}  // namespace res",
        "",
    ]
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(out))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "src", "res", "bitmaps.cpp"))
    parser.add_argument("--bmp-dir", help="also write each picture as a .bmp file here")
    parser.add_argument("--png-dir", help="also write enlarged .png previews here")
    parser.add_argument("--scale", type=int, default=4, help="enlargement of the previews")
    args = parser.parse_args()

    def render(table):
        result = []
        for rid, name, draw in table:
            canvas = draw()
            result.append((rid, name, canvas, bmp_bytes(canvas)))
        return result

    bitmaps, icons = render(BITMAPS), render(ICONS)
    write_cpp(args.out, bitmaps, icons)
    for rid, name, canvas, data in bitmaps + icons:
        if args.bmp_dir:
            os.makedirs(args.bmp_dir, exist_ok=True)
            with open(os.path.join(args.bmp_dir, f"{name}.bmp"), "wb") as f:
                f.write(data)
        if args.png_dir:
            os.makedirs(args.png_dir, exist_ok=True)
            with open(os.path.join(args.png_dir, f"{name}.png"), "wb") as f:
                f.write(png_bytes(canvas, args.scale))
    total = sum(len(d) for _, _, _, d in bitmaps + icons)
    print(f"{len(bitmaps)} bitmaps, {len(icons)} icon, {total} bytes -> {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
