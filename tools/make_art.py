#!/usr/bin/env python3
"""Builds Brindle's artwork and sample data from their text sources.

Run from the project root:  python3 tools/make_art.py

Sources (plain text, one character per pixel):
  resources/art/*.txt        command, button and program icons
  example/tiles/art/*.txt    tiles of the sample tileset, named NN_name.txt
  example/map/village.txt    layout of the sample map

Outputs (committed, so that building the editor needs no Python):
  resources/icons/*.png, resources/resources.qrc
  example/tiles/tiles.bmp, example/tiles/art/README.md
  example/ding.wav, example/map/village.map

A picture source starts with its header, then one empty line, then the grid:

  ; a comment
  name: grass              (tiles: the name listed in the README)
  format: gray1            (icons: opaque 1-bit black and white)
  scale: brindle-32.png 2  (icons: also write a copy enlarged by 2)
  . = transparent
  k = #202020

  ....kkkk....
  ...

The map layout has the same form, with tile numbers instead of colours
(`g = 0`) and the header line `name: Village`.

Everything is written in a fixed order with fixed settings, so running the
script again reproduces every file byte for byte.
"""

import io
import math
import os
import re
import struct
import sys
import wave
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ICON_SRC = os.path.join(ROOT, "resources", "art")
ICON_DIR = os.path.join(ROOT, "resources", "icons")
QRC_FILE = os.path.join(ROOT, "resources", "resources.qrc")
TILE_SRC = os.path.join(ROOT, "example", "tiles", "art")
TILE_FILE = os.path.join(ROOT, "example", "tiles", "tiles.bmp")
TILE_README = os.path.join(TILE_SRC, "README.md")
SOUND_FILE = os.path.join(ROOT, "example", "ding.wav")
MAP_SRC = os.path.join(ROOT, "example", "map", "village.txt")
MAP_FILE = os.path.join(ROOT, "example", "map", "village.map")

TILE_SIZE = 8
MIN_TILES = 32

# Every icon the editor carries, in the order of the resource list.
COMMAND_ICONS = [
    "new", "open", "save", "save_as", "export", "export_as", "close", "quit",
    "pen", "square", "fill", "zoom1", "zoom2", "zoom3", "grid",
    "map_parameters", "screenshot", "project_parameters", "creatures",
    "attacks", "about",
]
BUTTON_ICONS = ["move_up", "move_down", "goto", "add", "remove", "edit"]
FACING_ICONS = ["facing_down", "facing_left", "facing_up", "facing_right"]
PROGRAM_ICONS = ["brindle-16", "brindle-24", "brindle-32", "brindle-48"]
ALL_ICONS = COMMAND_ICONS + BUTTON_ICONS + FACING_ICONS + PROGRAM_ICONS


class ArtError(Exception):
    pass


# ---------------------------------------------------------------- sources

LEGEND_RE = re.compile(r"^(\S)\s*=\s*(\S+)\s*$")
OPTION_RE = re.compile(r"^([a-z]+):\s*(.*?)\s*$")


def read_source(path):
    """Returns (options, legend, rows) of a text source.

    options maps a header key to its value (a list for repeated keys such
    as scale), legend maps a grid character to its raw value text, rows
    are the grid lines."""
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    options, legend = {}, {}
    i = 0
    while i < len(lines) and lines[i].strip():
        line = lines[i].strip()
        i += 1
        if line.startswith(";"):
            continue
        m = OPTION_RE.match(line)
        if m:
            options.setdefault(m.group(1), []).append(m.group(2))
            continue
        m = LEGEND_RE.match(line)
        if not m:
            raise ArtError("%s:%d: not a legend line: %r" % (path, i, line))
        if m.group(1) in legend:
            raise ArtError("%s:%d: %r defined twice" % (path, i, m.group(1)))
        legend[m.group(1)] = m.group(2)
    rows = [line.rstrip() for line in lines[i:]]
    while rows and not rows[0]:
        rows.pop(0)
    while rows and not rows[-1]:
        rows.pop()
    if not rows:
        raise ArtError("%s: no grid" % path)
    width = len(rows[0])
    for n, row in enumerate(rows):
        if len(row) != width:
            raise ArtError("%s: grid row %d is %d wide, not %d"
                           % (path, n, len(row), width))
        for ch in row:
            if ch not in legend:
                raise ArtError("%s: grid row %d uses %r, which the legend "
                               "does not define" % (path, n, ch))
    return options, legend, rows


def parse_colour(path, text):
    if text == "transparent":
        return None
    m = re.match(r"^#([0-9a-fA-F]{6})$", text)
    if not m:
        raise ArtError("%s: %r is neither #rrggbb nor transparent"
                       % (path, text))
    v = int(m.group(1), 16)
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


class Picture:
    """A grid of palette indices with its palette; None is transparent."""

    def __init__(self, path):
        self.path = path
        self.options, legend, self.rows = read_source(path)
        self.width, self.height = len(self.rows[0]), len(self.rows)
        colours = {ch: parse_colour(path, v) for ch, v in legend.items()}
        # The palette holds the colours the grid uses, in legend order,
        # with a transparent entry first.
        used = set("".join(self.rows))
        order = [ch for ch in legend if ch in used]
        order.sort(key=lambda ch: colours[ch] is not None)
        self.palette = []
        index = {}
        for ch in order:
            c = colours[ch]
            if c in self.palette:
                index[ch] = self.palette.index(c)
            else:
                index[ch] = len(self.palette)
                self.palette.append(c)
        self.pixels = [[index[ch] for ch in row] for row in self.rows]

    def option(self, key, default=None):
        values = self.options.get(key)
        return values[-1] if values else default

    def rgb(self, x, y):
        return self.palette[self.pixels[y][x]]

    def has_transparency(self):
        return None in self.palette


# ---------------------------------------------------------------- PNG

def png_chunk(kind, data):
    body = kind + data
    return (struct.pack(">I", len(data)) + body
            + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))


def pack_row(values, depth):
    """Packs one row of samples of `depth` bits, most significant first."""
    if depth == 8:
        return bytes(values)
    per_byte = 8 // depth
    out = bytearray()
    for i in range(0, len(values), per_byte):
        byte = 0
        group = values[i:i + per_byte]
        for v in group:
            byte = (byte << depth) | v
        byte <<= depth * (per_byte - len(group))
        out.append(byte)
    return bytes(out)


def png_bytes(width, height, colour_type, depth, rows, extra_chunks=()):
    raw = b"".join(b"\x00" + r for r in rows)  # filter None on each row
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    out = [b"\x89PNG\r\n\x1a\n", png_chunk(b"IHDR", ihdr)]
    out += [png_chunk(kind, data) for kind, data in extra_chunks]
    out.append(png_chunk(b"IDAT", zlib.compress(raw, 9)))
    out.append(png_chunk(b"IEND", b""))
    return b"".join(out)


def palette_png(width, height, palette, pixels):
    """A colour type 3 PNG; a None palette entry becomes transparent."""
    if len(palette) > 256:
        raise ArtError("more than 256 colours")
    depth = next(d for d in (1, 2, 4, 8) if len(palette) <= 1 << d)
    plte = b"".join(bytes(c if c is not None else (0, 0, 0))
                    for c in palette)
    chunks = [(b"PLTE", plte)]
    if None in palette:
        last = max(i for i, c in enumerate(palette) if c is None)
        chunks.append((b"tRNS", bytes(0 if palette[i] is None else 255
                                      for i in range(last + 1))))
    rows = [pack_row(r, depth) for r in pixels]
    return png_bytes(width, height, 3, depth, rows, chunks)


def gray1_png(width, height, bits):
    """A 1-bit greyscale PNG; bits hold 0 for black and 1 for white."""
    return png_bytes(width, height, 0, 1, [pack_row(r, 1) for r in bits])


def scaled(pixels, factor):
    out = []
    for row in pixels:
        wide = [v for v in row for _ in range(factor)]
        out += [list(wide) for _ in range(factor)]
    return out


# ---------------------------------------------------------------- files

def write_file(path, data):
    """Writes data, leaving a file that already holds it untouched."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    with open(path, "wb") as f:
        f.write(data)
    return True


def icon_png(pic):
    if pic.option("format") == "gray1":
        if pic.has_transparency():
            raise ArtError("%s: a 1-bit icon cannot be transparent"
                           % pic.path)
        bits = []
        for y in range(pic.height):
            row = []
            for x in range(pic.width):
                c = pic.rgb(x, y)
                if c not in ((0, 0, 0), (255, 255, 255)):
                    raise ArtError("%s: a 1-bit icon holds only #000000 and "
                                   "#ffffff" % pic.path)
                row.append(1 if c == (255, 255, 255) else 0)
            bits.append(row)
        return gray1_png(pic.width, pic.height, bits)
    if pic.option("format") not in (None, "palette"):
        raise ArtError("%s: unknown format %r" % (pic.path,
                                                  pic.option("format")))
    return palette_png(pic.width, pic.height, pic.palette, pic.pixels)


def icon_size(name):
    m = re.match(r"^brindle-(\d+)$", name)
    return int(m.group(1)) if m else 16


def build_icons(written):
    outputs = {}  # icon name -> PNG bytes
    for fname in sorted(os.listdir(ICON_SRC)):
        if not fname.endswith(".txt"):
            continue
        pic = Picture(os.path.join(ICON_SRC, fname))
        name = fname[:-4]
        outputs[name] = (icon_png(pic), pic.width, pic.height, pic.path, pic)
        for entry in pic.options.get("scale", []):
            parts = entry.split()
            if len(parts) != 2 or not parts[0].endswith(".png"):
                raise ArtError("%s: scale wants 'file.png factor'" % pic.path)
            factor = int(parts[1])
            if pic.option("format") == "gray1":
                raise ArtError("%s: 1-bit icons are not scaled" % pic.path)
            data = palette_png(pic.width * factor, pic.height * factor,
                               pic.palette, scaled(pic.pixels, factor))
            outputs[parts[0][:-4]] = (data, pic.width * factor,
                                      pic.height * factor, pic.path, pic)
    missing = [n for n in ALL_ICONS if n not in outputs]
    if missing:
        raise ArtError("no source for icons: " + ", ".join(missing))
    unknown = sorted(n for n in outputs if n not in ALL_ICONS)
    if unknown:
        raise ArtError("sources for unknown icons: " + ", ".join(unknown))
    for name in ALL_ICONS:
        data, w, h, src, pic = outputs[name]
        size = icon_size(name)
        if (w, h) != (size, size):
            raise ArtError("%s: %s must be %d x %d, not %d x %d"
                           % (src, name, size, size, w, h))
        # Command and button icons are drawn over the toolbar's background.
        if (name in COMMAND_ICONS + BUTTON_ICONS
                and not pic.has_transparency()):
            raise ArtError("%s: %s needs transparent pixels" % (src, name))
        if name in FACING_ICONS and pic.option("format") != "gray1":
            raise ArtError("%s: %s must be 'format: gray1'" % (src, name))
        if write_file(os.path.join(ICON_DIR, name + ".png"), data):
            written.append("resources/icons/%s.png" % name)

    lines = ["<RCC>", '  <qresource prefix="/icons">']
    lines += ['    <file alias="%s.png">icons/%s.png</file>' % (n, n)
              for n in ALL_ICONS]
    lines += ["  </qresource>", "</RCC>", ""]
    if write_file(QRC_FILE, "\n".join(lines).encode("ascii")):
        written.append("resources/resources.qrc")


# ---------------------------------------------------------------- tiles

def bmp_bytes(width, height, pixel):
    """An uncompressed 24-bit bottom-up BMP; pixel(x, y) gives (r, g, b)."""
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\x00" * (stride - len(row))
        body += row
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(body),
                              0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0,
                              len(body), 2835, 2835, 0, 0)
    return file_header + info_header + bytes(body)


def load_tiles():
    """The tiles in number order, as a list of (number, name, Picture)."""
    tiles = []
    for fname in sorted(os.listdir(TILE_SRC)):
        m = re.match(r"^(\d+)_([a-z0-9_]+)\.txt$", fname)
        if not m:
            continue
        pic = Picture(os.path.join(TILE_SRC, fname))
        if (pic.width, pic.height) != (TILE_SIZE, TILE_SIZE):
            raise ArtError("%s: a tile is %d x %d" % (pic.path, TILE_SIZE,
                                                      TILE_SIZE))
        if pic.has_transparency():
            raise ArtError("%s: tiles are opaque" % pic.path)
        name = pic.option("name", m.group(2).replace("_", " "))
        tiles.append((int(m.group(1)), name, pic))
    tiles.sort(key=lambda t: t[0])
    numbers = [t[0] for t in tiles]
    if numbers != list(range(len(tiles))):
        raise ArtError("tile numbers must run from 0 without gaps: %s"
                       % numbers)
    if len(tiles) < MIN_TILES:
        raise ArtError("only %d tiles, %d wanted" % (len(tiles), MIN_TILES))
    return tiles


def build_tiles(written):
    tiles = load_tiles()

    def pixel(x, y):
        return tiles[y // TILE_SIZE][2].rgb(x, y % TILE_SIZE)

    data = bmp_bytes(TILE_SIZE, TILE_SIZE * len(tiles), pixel)
    if write_file(TILE_FILE, data):
        written.append("example/tiles/tiles.bmp")

    lines = [
        "# Sample tileset",
        "",
        "`tools/make_art.py` builds `../tiles.bmp` from the files in this "
        "folder:",
        "each `NN_name.txt` is tile NN, an 8 x 8 grid with its colour legend "
        "above it.",
        "Tile t lies at y = 8t in the bitmap; new maps are filled with tile 0.",
        "",
        "| tile | name | source |",
        "|---:|---|---|",
    ]
    for number, name, pic in tiles:
        lines.append("| %d | %s | `%s` |" % (number, name,
                                             os.path.basename(pic.path)))
    lines.append("")
    if write_file(TILE_README, "\n".join(lines).encode("ascii")):
        written.append("example/tiles/art/README.md")
    return tiles


# ---------------------------------------------------------------- sound

def ding_samples(rate=22050, seconds=0.3):
    """A bell-like ding: a decaying sine, its octave and a soft partial."""
    base = 1318.5  # E6
    partials = [  # (frequency ratio, level, decay time in seconds)
        (1.0, 0.62, 0.110),
        (2.0, 0.22, 0.060),
        (2.76, 0.08, 0.035),
    ]
    attack = 0.004
    count = int(round(rate * seconds))
    fade = int(rate * 0.02)
    out = []
    for n in range(count):
        t = n / rate
        v = sum(level * math.exp(-t / decay) * math.sin(2 * math.pi * base *
                                                        ratio * t)
                for ratio, level, decay in partials)
        if t < attack:
            v *= t / attack
        if n >= count - fade:  # end exactly on silence
            v *= (count - 1 - n) / fade
        out.append(max(-32767, min(32767, int(round(v * 32767)))))
    return out


def build_sound(written):
    rate = 22050
    samples = ding_samples(rate)
    frames = struct.pack("<%dh" % len(samples), *samples)
    # The wave module writes a plain 44-byte PCM header.
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    if write_file(SOUND_FILE, buf.getvalue()):
        written.append("example/ding.wav")


# ---------------------------------------------------------------- map

def load_map(tile_count):
    """(name bytes, width, height, rows of tile numbers) of the layout."""
    options, legend, rows = read_source(MAP_SRC)
    numbers = {}
    for ch, text in legend.items():
        if not re.match(r"^\d+$", text):
            raise ArtError("%s: %r is not a tile number" % (MAP_SRC, text))
        if int(text) >= tile_count:
            raise ArtError("%s: tile %s does not exist" % (MAP_SRC, text))
        numbers[ch] = int(text)
    name = options.get("name", ["Village"])[-1].encode("latin-1")
    grid = [[numbers[ch] for ch in row] for row in rows]
    return name, len(rows[0]), len(rows), grid


def map_bytes(name, width, height, grid):
    out = [name, b"\r\n", struct.pack("<ii", width, height)]
    for row in grid:
        out.append(struct.pack("<%di" % width, *row))
    return b"".join(out)


def build_map(written, tile_count):
    name, width, height, grid = load_map(tile_count)
    if write_file(MAP_FILE, map_bytes(name, width, height, grid)):
        written.append("example/map/village.map")


# ----------------------------------------------------------------

def main():
    written = []
    try:
        build_icons(written)
        tiles = build_tiles(written)
        build_sound(written)
        build_map(written, len(tiles))
    except (ArtError, OSError) as e:
        print("make_art: %s" % e, file=sys.stderr)
        return 1
    for path in written:
        print("wrote " + path)
    if not written:
        print("everything up to date")
    return 0


if __name__ == "__main__":
    sys.exit(main())
