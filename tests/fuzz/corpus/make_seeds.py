#!/usr/bin/env python3
"""Writes the seed files of the fuzz targets beside this script. Run it again after adding
a case; the outputs are committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")


def out(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def map_bytes(name, width, height, cells=None, count=None):
    data = name + b"\r\n" + struct.pack("<ii", width, height)
    n = width * height if count is None else count
    for i in range(n):
        data += struct.pack("<i", cells(i) if cells else i % 7)
    return data


def bmp(width, height, bits, compression=0, palette=(), pixels=b"", header=40):
    pal = b"".join(struct.pack("<I", c) for c in palette)
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
        pal = b"".join(struct.pack("<I", c)[:3] for c in palette)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression,
                           len(pixels), 2835, 2835, len(palette), 0)
        info += b"\0" * (header - 40)
    off = 14 + len(info) + len(pal)
    head = b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off)
    return head + info + pal + pixels


def rows(width, height, bpp_bytes, pixel):
    stride = (width * bpp_bytes * 8 + 31) // 32 * 4
    data = b""
    for y in range(height):
        row = b"".join(pixel(x, y) for x in range(width))
        data += row + b"\0" * (stride - len(row))
    return data


# .map files
maps = {
    "village.map": open(os.path.join(ROOT, "example", "map", "village.map"), "rb").read(),
    "small.map": map_bytes(b"Town", 12, 8),
    "empty_name.map": map_bytes(b"", 3, 2),
    "lf_name.map": b"Lf\n" + map_bytes(b"", 2, 2)[2:],
    "nul_name.map": b"Nul\0" + map_bytes(b"", 2, 2)[2:],
    "name_only.map": b"Only\r\n",
    "short_cells.map": map_bytes(b"Short", 10, 10, count=37) + b"\x05\x00",
    "extra_bytes.map": map_bytes(b"Extra", 2, 2) + b"trailing",
    "negative.map": map_bytes(b"Neg", -1, 5, count=0),
    "huge_claim.map": map_bytes(b"Huge", 0x7FFFFFFF, 0x7FFFFFFF, count=4),
    "above_always.map": map_bytes(b"Big", 256, 255, count=2),
    "minus_one.map": map_bytes(b"Tiles", 4, 1, cells=lambda i: -1 if i % 2 else 0x7FFFFFFF),
}
for name, data in maps.items():
    out("fuzz_map_file", name, data)
    # The output target: first byte picks the tileset (alpha bit, tile count).
    for flag in (0x08, 0x0F):
        out("fuzz_map_output", "%02x_%s" % (flag, name), bytes([flag]) + data)

# Tilesets
grey = [i * 0x010101 for i in range(256)]
t = "fuzz_tileset"
out(t, "tiles.bmp", open(os.path.join(ROOT, "example", "tiles", "tiles.bmp"), "rb").read())
out(t, "rgb24.bmp", bmp(8, 16, 24, pixels=rows(8, 16, 3, lambda x, y: bytes([x * 30, y * 15, 99]))))
out(t, "rgb24_topdown.bmp", bmp(8, -16, 24, pixels=rows(8, 16, 3, lambda x, y: bytes([x, y, 9]))))
out(t, "argb32.bmp", bmp(8, 8, 32, pixels=rows(8, 8, 4, lambda x, y: bytes([x, y, 50, x * 32]))))
out(t, "xrgb32.bmp", bmp(8, 8, 32, pixels=rows(8, 8, 4, lambda x, y: bytes([x, y, 50, 0]))))
out(t, "bitfields32.bmp", bmp(8, 8, 32, 3, palette=(0xFF0000, 0xFF00, 0xFF),
                              pixels=rows(8, 8, 4, lambda x, y: bytes([x, y, 7, 0]))))
out(t, "v5_alpha32.bmp", bmp(8, 8, 32, 3, pixels=rows(8, 8, 4, lambda x, y: bytes([1, 2, 3, 255])),
                             header=124)[:54] + struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    + bmp(8, 8, 32, 3, pixels=rows(8, 8, 4, lambda x, y: bytes([1, 2, 3, 255])), header=124)[70:])
out(t, "rgb565.bmp", bmp(8, 8, 16, 3, palette=(0xF800, 0x07E0, 0x001F),
                         pixels=rows(8, 8, 2, lambda x, y: struct.pack("<H", x * 2000 + y))))
out(t, "rgb555.bmp", bmp(8, 8, 16, pixels=rows(8, 8, 2, lambda x, y: struct.pack("<H", x * 999 + y))))
out(t, "pal8.bmp", bmp(8, 16, 8, palette=grey, pixels=rows(8, 16, 1, lambda x, y: bytes([x * y]))))
out(t, "pal4.bmp", bmp(8, 8, 4, palette=grey[:16],
                       pixels=b"".join(bytes([0x12, 0x34, 0x56, 0x78]) for _ in range(8))))
out(t, "mono.bmp", bmp(8, 8, 1, palette=(0, 0xFFFFFF), pixels=b"\xAA\0\0\0" * 8))
out(t, "core_header.bmp", bmp(8, 8, 8, palette=grey, pixels=rows(8, 8, 1, lambda x, y: bytes([x])),
                              header=12))
rle8 = b"".join(b"\x08" + bytes([y]) + b"\x00\x00" for y in range(15)) + b"\x00\x03\x01\x02\x03\x00\x00\x02\x02\x01\x00\x01"
out(t, "rle8.bmp", bmp(8, 16, 8, 1, palette=grey, pixels=rle8))
out(t, "rle4.bmp", bmp(8, 8, 4, 2, palette=grey[:16],
                       pixels=b"".join(b"\x08\x12\x00\x00" for _ in range(8)) + b"\x00\x01"))
out(t, "truncated24.bmp", bmp(8, 16, 24, pixels=rows(8, 16, 3, lambda x, y: b"abc"))[:300])
# Findings: the 76-byte 32-bit bitmap whose stride x rows overflowed, and the RLE bombs.
out(t, "finding_overflow32.bmp",
    bmp(0x7FFFFFFF, -0x7FFFFFFF, 32, pixels=b"\x7f" * 22))
out(t, "finding_rle8_bomb.bmp", bmp(8, 4000000, 8, 1, palette=grey, pixels=b"\x00\x01"))
out(t, "finding_rle4_bomb.bmp", bmp(8, 33000000, 4, 2, palette=grey[:16], pixels=b"\x00\x01"))
out(t, "edge_rle8_at_bound.bmp", bmp(8, 65536 * 8, 8, 1, palette=grey, pixels=b"\x00\x01"))
# OS/2 1.x headers: 16-bit sizes, unsigned; a tall one whose height has the top bit set is too
# large for a seed, so its header comes cut short, and a whole small one in 24 bits.
out(t, "os2_24.bmp", bmp(8, 16, 24, pixels=rows(8, 16, 3, lambda x, y: bytes([x * 30, y * 15, 99])),
                         header=12))
out(t, "os2_tall_cut.bmp", bmp(8, 40000, 24, pixels=rows(8, 16, 3, lambda x, y: b"abc"), header=12))
out(t, "finding_huge_offset.bmp", bmp(8, 8, 24, pixels=b"") [:10] + struct.pack("<I", 0xFFFFFFF0)
    + bmp(8, 8, 24, pixels=b"")[14:])

# data.ini: the default file, attacks, line ends of each kind, a UTF-8 file and odd bytes.
t = "fuzz_data_ini"
default = (b"[Project]\r\nNew game map = \r\nNew game X = 0\r\nNew game Y = 0\r\n"
           b"New game offset X = 0\r\nNew game offset Y = 0\r\nNew game direction = 0\r\n"
           b"[Attacks]\r\nAttacks number = -1\r\n")
out(t, "default.ini", default)
attacks = b"[Attacks]\nAttacks number = 2\n" + b"".join(
    b"[%d]\nid = %d\nname = Hit %d\ntype = 1\nstate alteration = 0\npp = 5\npower = 9\naccuracy = 99\n"
    % (i, i, i) for i in range(3))
out(t, "attacks_lf.ini", b"; the game's data\n[Project]\nNew game map = map\\town.map\n" + attacks)
out(t, "cr_only.ini", default.replace(b"\r\n", b"\r"))
out(t, "utf8_bom.ini", b"\xef\xbb\xbf[project]\r\nnew game map = map\\caf\xc3\xa9.map\r\n# note\r\n")
out(t, "bad_utf8.ini", b"\xef\xbb\xbf[Project]\r\nNew game map = \xff\xfe\r\n")
# Start map paths that leave the project folder: never read into settings.inc.
for name, stored in (("start_map_up.ini", b"..\\..\\etc\\passwd"),
                     ("start_map_up_slash.ini", b"map/../../etc/shadow"),
                     ("start_map_absolute.ini", b"/etc/shadow"),
                     ("start_map_drive.ini", b"C:\\secret.map"),
                     ("start_map_unc.ini", b"\\\\server\\share\\x.map")):
    out(t, name, b"[Project]\r\nNew game map = " + stored + b"\r\nNew game X = 1\r\n")
# Finding: a start map beginning with ':' (a resource path to QDir) was looked for outside
# the project folder.
out(t, "finding_colon_start_map.ini",
    b"\xef\xbb\xbf[project]\r\nnew game map =:map]\xc3\xa9c\\ma.fap\r\n#te\x00\n/")
out(t, "finding_colon_drive_start_map.ini", b"[Project]\r\nNew game map =: C:\\\n")
out(t, "odd_bytes.ini", b"top = 1\r\n \t \r\n[Project\r\n=\r\n[Attacks]\r\nAttacks number = 2147483647\x00\r\n")
# The count's line quoted by the check: past the largest number, odd spacing and a "%".
out(t, "count_past_int_max.ini", b"[Project]\r\nNew game map = map\\town.map\r\n[Attacks]\r\n"
    b"attacks NUMBER\t=  2147483648 %2%1\r\n0.id = 1\r\n")
out(t, "count_utf8_spaced.ini", b"\xef\xbb\xbf[Attacks]\r\n  Attacks number=3\r\n[Project]\r\n")

# TMX: the writer's own form, and what Tiled writes in each layer encoding.
t = "fuzz_tmx"
head = (b'<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.8" orientation="orthogonal" '
        b'renderorder="right-down" width="3" height="2" tilewidth="8" tileheight="8" infinite="0">\n'
        b' <properties><property name="name" value="Caf\xc3\xa9"/></properties>\n'
        b' <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8" tilecount="4" columns="1">\n'
        b'  <image source="../tiles/tiles.bmp" width="8" height="32"/>\n </tileset>\n'
        b' <tileset firstgid="5" source="more.tsx"/>\n')
out(t, "csv.tmx", head + b' <layer id="1" name="Ground" width="3" height="2">\n'
    b'  <data encoding="csv">\n1,2,3,\n4,0,1\n</data>\n </layer>\n</map>\n')
out(t, "xml.tmx", head + b' <layer id="1" name="Ground" width="3" height="2"><data>'
    + b"".join(b'<tile gid="%d"/>' % g for g in (1, 2, 3, 4, 0, 1)) + b"</data></layer></map>\n")
import base64, zlib
cells = b"".join(struct.pack("<I", g) for g in (1, 2, 3, 4, 0, 1))
out(t, "base64.tmx", head + b' <layer id="1" name="Ground" width="3" height="2"><data encoding="base64">'
    + base64.b64encode(cells) + b"</data></layer></map>\n")
out(t, "zlib.tmx", head + b' <layer id="1" name="Ground" width="3" height="2">'
    b'<data encoding="base64" compression="zlib">' + base64.b64encode(zlib.compress(cells))
    + b"</data></layer></map>\n")
out(t, "group.tmx", head + b' <group name="g"><layer id="2" name="Top" width="3" height="2">'
    b'<data encoding="csv">5,5,5,5,5,5</data></layer></group></map>\n')

# Markup built to make the XML parser slow, and names and encodings at the edges.
def attributes(count, length=8):
    return b"".join(b' %s="%d"' % ((b"a" * length + b"%d" % i)[-length:], i) for i in range(count))

layer = (b' <layer id="1" name="Ground" width="3" height="2"><data encoding="csv">1,2,3,4,4,1'
         b"</data></layer>\n</map>\n")
out(t, "many_attributes.tmx", head.replace(b" <properties>", b" <properties" + attributes(4000) + b">")
    + layer)
out(t, "attributes_64.tmx", head.replace(b" <properties>", b" <properties" + attributes(64) + b">")
    + layer)
out(t, "attributes_65.tmx", head.replace(b" <properties>", b" <properties" + attributes(65) + b">")
    + layer)
out(t, "namespaces.tmx", head.replace(b" <properties>", b' <properties xmlns:a="urn:a" xmlns:b="urn:b"'
                                      b' a:x="1" b:x="2">') + layer)
out(t, "deep_65.tmx", head + b"<group>" * 64 + b"</group>" * 64 + layer)
out(t, "utf16.tmx", (head + layer).decode("utf-8").replace('encoding="UTF-8"', 'encoding="UTF-16"')
    .encode("utf-16"))
out(t, "latin1.tmx", (head + layer).replace(b'encoding="UTF-8"', b'encoding="ISO-8859-1"')
    .replace(b"Caf\xc3\xa9", b"Caf\xe9"))
out(t, "unknown_encoding.tmx", (head + layer).replace(b'encoding="UTF-8"', b'encoding="x-brindle"'))
out(t, "empty_name.tmx", head.replace(b'value="Caf\xc3\xa9"', b'value=""') + layer)
out(t, "dtd_after_comment.tmx", b"<!-- <map> -->\n<!DOCTYPE map>\n" + (head + layer)[39:])

# Three maps for the merge, the diff and the cells text: two 16-bit lengths (base, ours),
# then the base, ours and theirs files one after the other (an empty base: no common version).
def three(base, ours, theirs):
    return struct.pack("<HH", len(base), len(ours)) + base + ours + theirs


t = "fuzz_map_merge"
town = map_bytes(b"Town", 4, 3)
out(t, "clean.bin", three(town, map_bytes(b"Town", 4, 3, lambda i: 9 if i == 0 else i % 7),
                          map_bytes(b"Town", 4, 3, lambda i: 8 if i == 11 else i % 7)))
out(t, "conflict.bin", three(town, map_bytes(b"Cave", 4, 3, lambda i: 1),
                             map_bytes(b"Road", 4, 3, lambda i: 2)))
out(t, "resized.bin", three(town, map_bytes(b"Town", 6, 2), map_bytes(b"Town", 4, 3, lambda i: -1)))
out(t, "no_base.bin", three(b"", map_bytes(b"Town", 2, 5), map_bytes(b"Town", 5, 2)))
# launcher.conf: as Qt's settings class writes it (escapes, quotes, hex digits after a hex
# escape), as the launcher writes it, and what no project is.
t = "fuzz_launcher_conf"
out(t, "qsettings_escapes.conf", b'[General]\nlast%20project="@ByteArray(/home/x/caf\\xe9 \\"q\\" '
    b'a\\\\b;c,d=e\\nf\\tg\\x1h 0x9 \\xc3\\xa9 #x [y] @z)"\nplain=@ByteArray(/home/x/game)\n')
out(t, "qsettings_hex.conf", b"[General]\nlast%20project=@ByteArray(/\\xe9\\x61\\x62\\0\\x62)\n")
out(t, "written.conf", b'[General]\nlast%20project="@ByteArray(/home/someone/my game)"\n')
out(t, "beyond_latin1.conf", b'[General]\nlast%20project="@ByteArray(/home/\\x4e00)"\n')
out(t, "unquoted_comment.conf", b"[General]\nlast%20project=@ByteArray(/a;b)  \n")
# Packing: width, height, then cells; runs, noise, repeated rows and the sample's own cells.
t = "fuzz_zx0"
import random
rng = random.Random(26)
out(t, "one_cell", b"\x00\x00\x07")
out(t, "runs", b"\x3f\x3f" + b"".join(bytes([i]) * (1 << (i % 9)) for i in range(24)))
out(t, "noise", bytes([200, 60]) + bytes(rng.randrange(256) for _ in range(3000)))
out(t, "rows", bytes([31, 40]) + bytes(rng.randrange(4) for _ in range(31)) * 3 + b"\x09\x09")
village = open(os.path.join(ROOT, "example", "map", "village.map"), "rb").read()
name_end = village.index(b"\r\n") + 2
out(t, "village", bytes([23, 15]) + village[name_end + 8::4])
