# Taviro setup icons: draws setup.ico, shortcut.ico and folder.ico pixel by pixel
# and writes them as .ico files into resources/icons (stdlib only): classic DIB
# images for the small sizes, PNG-compressed ones for the large.

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.normpath(os.path.join(HERE, '..', 'resources', 'icons'))

# Sub-samples per pixel side: enough for smooth 32 bpp edges, cheap enough for 96 px.
SS = 4

# ---------------------------------------------------------------- palettes

# The standard 16-colour VGA palette, so 4 bpp images look right on any display.
VGA16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def _palette256():
    # 6x6x6 cube for colour, then 40 extra greys: neutral shades need finer steps.
    pal = [(r * 51, g * 51, b * 51)
           for r in range(6) for g in range(6) for b in range(6)]
    pal += [(v, v, v) for v in (round(i * 255 / 41) for i in range(1, 41))]
    return pal


CUBE256 = _palette256()


def nearest(pal, rgb, _cache={}):
    key = (id(pal), rgb)
    hit = _cache.get(key)
    if hit is None:
        r, g, b = rgb
        # First minimum wins, which keeps the mapping deterministic.
        hit = min(range(len(pal)), key=lambda i: (pal[i][0] - r) ** 2 +
                  (pal[i][1] - g) ** 2 + (pal[i][2] - b) ** 2)
        _cache[key] = hit
    return hit


# ---------------------------------------------------------------- shapes
# A shape is (bbox, inside(x, y)); the box lets the renderer skip most tests.

def rrect(x0, y0, x1, y1, r=0.0):
    r = max(0.0, min(r, (x1 - x0) / 2, (y1 - y0) / 2))

    def inside(x, y):
        dx = max(x0 + r - x, x - (x1 - r), 0.0)
        dy = max(y0 + r - y, y - (y1 - r), 0.0)
        return dx * dx + dy * dy <= r * r
    return (x0, y0, x1, y1), inside


def disc(cx, cy, r):
    def inside(x, y):
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return (cx - r, cy - r, cx + r, cy + r), inside


def poly(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def inside(x, y):
        # Even-odd ray casting; enough for the convex arrow heads used here.
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return (min(xs), min(ys), max(xs), max(ys)), inside


def ring(cx, cy, r0, r1, a0, a1):
    # Angles in degrees, counter-clockwise with y pointing up, as on paper.
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if d < r0 * r0 or d > r1 * r1:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360.0
        return a0 <= a <= a1
    return (cx - r1, cy - r1, cx + r1, cy + r1), inside


def union(*shapes):
    box = (min(s[0][0] for s in shapes), min(s[0][1] for s in shapes),
           max(s[0][2] for s in shapes), max(s[0][3] for s in shapes))

    def inside(x, y):
        return any(b[0] <= x <= b[2] and b[1] <= y <= b[3] and f(x, y)
                   for b, f in shapes)
    return box, inside


def vgrad(top, bottom, y0, y1):
    # Vertical shading, only used by the 32 bpp images.
    def shade(x, y):
        t = min(1.0, max(0.0, (y - y0) / max(1e-9, y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))
    return shade


class Scene:
    """Opaque layers painted in order; the last one covering a point wins."""

    def __init__(self):
        self.layers = []

    def add(self, shape, rgb, shade=None):
        # rgb is the flat colour used for the palette images; shade, if given,
        # refines it for 32 bpp only, so palette mapping never bands.
        self.layers.append((shape[0], shape[1], rgb, shade))


# ---------------------------------------------------------------- rendering

def render(scene, size):
    """Returns three size*size pixel lists (top row first):
    4 bpp indices, 8 bpp indices (None = transparent) and 32 bpp RGBA."""
    layers = scene.layers[::-1]
    n = SS * SS
    p4, p8, p32 = [], [], []
    offs = [(k + 0.5) / SS for k in range(SS)]
    for j in range(size):
        for i in range(size):
            votes = {}
            votes8 = {}
            fine = [0.0, 0.0, 0.0]
            covered = 0
            for oy in offs:
                y = j + oy
                for ox in offs:
                    x = i + ox
                    top = None
                    for box, inside, rgb, shade in layers:
                        if box[0] <= x <= box[2] and box[1] <= y <= box[3] \
                                and inside(x, y):
                            top = (rgb, shade)
                            break
                    if top is None:
                        votes[-1] = votes.get(-1, 0) + 1
                        votes8[-1] = votes8.get(-1, 0) + 1
                        continue
                    rgb, shade = top
                    covered += 1
                    idx = nearest(VGA16, rgb)
                    votes[idx] = votes.get(idx, 0) + 1
                    idx = nearest(CUBE256, rgb)
                    votes8[idx] = votes8.get(idx, 0) + 1
                    c = shade(x, y) if shade else rgb
                    for k in range(3):
                        fine[k] += c[k]
            # Palette images: the colour most sub-samples agree on keeps edges
            # crisp; blended edge colours would land on odd palette entries.
            p4.append(max(sorted(votes.items()), key=lambda kv: kv[1])[0])
            p8.append(max(sorted(votes8.items()), key=lambda kv: kv[1])[0])
            # 32 bpp: straight (not premultiplied) colour plus coverage alpha.
            if covered:
                c = tuple(min(255, max(0, int(round(v / covered)))) for v in fine)
                p32.append(c + (int(round(255 * covered / n)),))
            else:
                p32.append((0, 0, 0, 0))
    p4 = [None if v == -1 else v for v in p4]
    p8 = [None if v == -1 else v for v in p8]
    return p4, p8, p32


# ---------------------------------------------------------------- ICO writing

def _and_mask(size, transparent):
    # 1 bit per pixel, MSB first, rows padded to 4 bytes, bottom row first.
    stride = (size + 31) // 32 * 4
    out = bytearray()
    for j in range(size - 1, -1, -1):
        row = bytearray(stride)
        for i in range(size):
            if transparent[j * size + i]:
                row[i >> 3] |= 0x80 >> (i & 7)
        out += row
    return bytes(out)


def dib(size, bpp, pixels):
    """One classic icon image: BITMAPINFOHEADER, palette, XOR rows, AND mask."""
    stride = (size * bpp + 31) // 32 * 4
    xor = bytearray()
    if bpp == 32:
        transparent = [p[3] == 0 for p in pixels]
        for j in range(size - 1, -1, -1):
            row = bytearray()
            for i in range(size):
                r, g, b, a = pixels[j * size + i]
                row += bytes((b, g, r, a))
            xor += row + bytes(stride - len(row))
        palette = b''
    else:
        transparent = [p is None for p in pixels]
        pal = VGA16 if bpp == 4 else CUBE256
        palette = b''.join(bytes((b, g, r, 0)) for r, g, b in pal)
        for j in range(size - 1, -1, -1):
            # Transparent pixels use index 0, which is black in both palettes.
            idx = [pixels[j * size + i] or 0 for i in range(size)]
            if bpp == 4:
                row = bytearray((idx[i] << 4) | (idx[i + 1] if i + 1 < size else 0)
                                for i in range(0, size, 2))
            else:
                row = bytearray(idx)
            xor += row + bytes(stride - len(row))
    mask = _and_mask(size, transparent)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bpp, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + palette + bytes(xor) + mask


def _png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + \
        struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def png(size, pixels):
    """One 32 bpp image as an 8-bit RGBA PNG, which icon loaders read since
    Vista. Each row takes the filter with the smallest sum of magnitudes, the
    usual heuristic; the output is the same on every run."""
    raw = bytearray()
    prev = bytes(size * 4)
    for j in range(size):
        row = bytes(c for p in pixels[j * size:(j + 1) * size] for c in p)
        left = bytes(4) + row[:-4]
        upleft = bytes(4) + prev[:-4]
        candidates = [
            row,
            bytes((x - a) & 255 for x, a in zip(row, left)),
            bytes((x - b) & 255 for x, b in zip(row, prev)),
            bytes((x - (a + b) // 2) & 255 for x, a, b in zip(row, left, prev)),
            bytes((x - _paeth(a, b, c)) & 255
                  for x, a, b, c in zip(row, left, prev, upleft)),
        ]
        cost = [sum(v if v < 128 else 256 - v for v in f) for f in candidates]
        kind = cost.index(min(cost))
        raw.append(kind)
        raw += candidates[kind]
        prev = row
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + _png_chunk(b'IHDR', header) +
            _png_chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            _png_chunk(b'IEND', b''))


def write_ico(path, images):
    """images: list of (size, bpp, pixels, as_png) in directory order."""
    blobs = [png(s, px) if as_png else dib(s, bpp, px) for s, bpp, px, as_png in images]
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    for (s, bpp, _, _), blob in zip(images, blobs):
        dim = 0 if s >= 256 else s
        entries += struct.pack('<BBBBHHII', dim, dim, 16 if bpp == 4 else 0, 0,
                               1, bpp, len(blob), offset)
        offset += len(blob)
    with open(path, 'wb') as f:
        f.write(head + entries + b''.join(blobs))


def build(path, scene_for, images):
    """images: (size, bpp) pairs; 32 bpp images from PNG_FROM px up are PNG."""
    out = []
    for s, bpp in images:
        p4, p8, p32 = render(scene_for(s), s)
        pixels = {4: p4, 8: p8, 32: p32}[bpp]
        out.append((s, bpp, pixels, bpp == 32 and s >= PNG_FROM))
    write_ico(path, out)


# ---------------------------------------------------------------- the art

NAVY = (18, 36, 110)
BLUE = (40, 84, 220)
BLUE_TOP, BLUE_BOT = (70, 122, 240), (24, 56, 178)
WHITE = (255, 255, 255)
WHITE_BOT = (226, 234, 248)


def t_mark(sc, x0, y0, w, rim=True):
    """The product mark: white bold T on a blue rounded square, w px wide."""
    x1, y1 = x0 + w, y0 + w
    r = 0.22 * w
    t = max(1, round(w / 24)) if rim else 0
    if rim:
        sc.add(rrect(x0, y0, x1, y1, r), NAVY)
    sc.add(rrect(x0 + t, y0 + t, x1 - t, y1 - t, r - t), BLUE,
           vgrad(BLUE_TOP, BLUE_BOT, y0, y1))
    # Whole-pixel letter edges stay sharp in every depth.
    m = round(0.2 * w)
    bar = max(1, round(0.2 * w))
    sw = max(1, round(0.26 * w))
    if (w - sw) % 2:
        sw += 1
    sx = x0 + (w - sw) // 2
    shade = vgrad(WHITE, WHITE_BOT, y0 + m, y1 - m)
    sc.add(union(rrect(x0 + m, y0 + m, x1 - m, y0 + m + bar),
                 rrect(sx, y0 + m, sx + sw, y1 - m)), WHITE, shade)


def setup_scene(s):
    sc = Scene()
    t_mark(sc, 1, 1, s - 2)
    return sc


FRAME = (40, 48, 80)
PAPER = (250, 251, 253)
LINE = (150, 156, 170)
ARROW_TOP, ARROW_BOT = (36, 110, 232), (16, 64, 190)


def shortcut_scene(s):
    sc = Scene()
    if s < 24:
        # 16 px has no room for a window: the mark alone, badge in front.
        t_mark(sc, 5, 0, 11)
        shortcut_badge(sc, s, 9)
        return sc
    # A program window standing for the Start-menu entry ...
    wx0, wy0 = round(0.04 * s), round(0.06 * s)
    wx1, wy1 = s - wx0, s - wy0
    b = max(1, round(s / 32))
    th = round(0.16 * s)
    sc.add(rrect(wx0, wy0, wx1, wy1, 0.08 * s), FRAME)
    sc.add(rrect(wx0 + b, wy0 + b, wx1 - b, wy1 - b, 0.08 * s - b), PAPER,
           vgrad(WHITE, (232, 236, 244), wy0, wy1))
    sc.add(rrect(wx0 + b, wy0 + b, wx1 - b, wy0 + th, 0.08 * s - b), BLUE,
           vgrad(BLUE_TOP, BLUE_BOT, wy0, wy0 + th))
    # ... with menu lines ...
    lx0 = wx0 + b + round(0.08 * s)
    lh = max(1, round(s / 24))
    for k in range(3):
        ly = wy0 + th + round(0.1 * s) + k * round(0.13 * s)
        sc.add(rrect(lx0, ly, lx0 + round(0.26 * s), ly + lh), LINE)
    # ... carrying the product mark.
    tw = round(0.5 * s)
    tx = wx1 - b - tw - round(0.06 * s)
    ty = wy0 + th + (wy1 - b - wy0 - th - tw + 1) // 2
    t_mark(sc, tx, ty, tw)
    shortcut_badge(sc, s, round(0.44 * s))
    return sc


def shortcut_badge(sc, s, ow):
    # White box in the lower left corner holding a curved arrow.
    ox0, oy0 = 0, s - ow
    ob = max(1, round(s / 32))
    sc.add(rrect(ox0, oy0, ox0 + ow, oy0 + ow, 0.06 * s), FRAME)
    sc.add(rrect(ox0 + ob, oy0 + ob, ox0 + ow - ob, oy0 + ow - ob), WHITE)
    u = ow - 2 * ob           # inner box side
    ux, uy = ox0 + ob, oy0 + ob
    # A quarter ring rising from the bottom edge, then a head pointing right;
    # never thinner than two pixels so the 16 px arrow still reads.
    thick = max(2.2, 0.3 * u)
    cx, cy, r1 = ux + 0.64 * u, uy + u, 0.64 * u
    hx, hy, hh = ux + 0.57 * u, uy + 0.5 * u, 0.43 * u
    sc.add(union(ring(cx, cy, r1 - thick, r1, 90.0, 180.0),
                 poly([(hx, hy - hh), (ux + u, hy), (hx, hy + hh)])),
           BLUE, vgrad(ARROW_TOP, ARROW_BOT, uy, uy + u))


EDGE = (56, 36, 0)
BACK = (205, 150, 25)
BACK_TOP, BACK_BOT = (222, 170, 44), (184, 128, 16)
FRONT = (252, 212, 72)
FRONT_TOP, FRONT_BOT = (255, 228, 120), (242, 184, 40)
SHEET = (255, 255, 255)


def folder_scene(s):
    sc = Scene()
    b = max(1, round(s / 32))
    x0, x1 = round(0.03 * s), s - round(0.03 * s)
    ty0 = round(0.12 * s)
    by0 = round(0.2 * s)
    y1 = s - max(1, round(0.08 * s))
    fy0 = round(0.34 * s)
    r = max(1.0, 0.06 * s)
    # Back panel with its tab, outlined so the folder reads on any background.
    tab = (x0, ty0, x0 + round(0.42 * s), by0 + r)
    sc.add(union(rrect(*tab, r), rrect(x0, by0, x1, y1, r)), EDGE)
    sc.add(union(rrect(tab[0] + b, tab[1] + b, tab[2] - b, tab[3], r - b),
                 rrect(x0 + b, by0 + b, x1 - b, y1 - b, r - b)), BACK,
           vgrad(BACK_TOP, BACK_BOT, ty0, y1))
    if s >= 32:
        # A sheet peeking out gives the folder depth where there are pixels for it.
        sc.add(rrect(x0 + round(0.1 * s), by0 + b + round(0.04 * s),
                     x1 - round(0.1 * s), fy0 + b), EDGE)
        sc.add(rrect(x0 + round(0.1 * s) + b, by0 + 2 * b + round(0.04 * s),
                     x1 - round(0.1 * s) - b, fy0 + b), SHEET)
    sc.add(rrect(x0, fy0, x1, y1, r), EDGE)
    sc.add(rrect(x0 + b, fy0 + b, x1 - b, y1 - b, r - b), FRONT,
           vgrad(FRONT_TOP, FRONT_BOT, fy0, y1))
    # The mark sits mid-panel, on whole pixels and clear of the outline.
    tw = min(round(0.44 * s), y1 - fy0 - 2 * b - 2)
    if (s - tw) % 2:
        tw -= 1
    tx = (s - tw) // 2
    ty = fy0 + (y1 - fy0 - tw + 1) // 2
    t_mark(sc, tx, ty, tw, rim=s >= 24)
    return sc


# 32 bpp images this size and larger are stored as PNG, which the icon loader
# reads since Vista, the oldest system the manifest names; the 16 and 24 px
# images stay classic DIBs, which every reader of icons takes.
PNG_FROM = 32


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    # setup.ico keeps its 16-colour 32 px image for the oldest loaders; the
    # welcome page's header icon at 100 % to 300 % display scale, and the
    # caption's small icon, come from the 32 bpp ones.
    build(os.path.join(OUT_DIR, 'setup.ico'), setup_scene,
          [(32, 4), (16, 32), (32, 32), (48, 32), (64, 32), (96, 32)])
    # Only 32 bpp images: every display since Vista runs in true colour, where
    # the loader never picks a palette image. The shortcut icon is also the
    # program's file icon (its first group), seen from 16 px in lists to 256 px
    # in the shell's largest views.
    build(os.path.join(OUT_DIR, 'shortcut.ico'), shortcut_scene,
          [(16, 32), (24, 32), (32, 32), (48, 32), (256, 32)])
    # The folder icon is only the folder page's header icon: the system's icon
    # size at 100 % to 300 % display scale.
    build(os.path.join(OUT_DIR, 'folder.ico'), folder_scene,
          [(32, 32), (48, 32), (96, 32)])


if __name__ == '__main__':
    main()
