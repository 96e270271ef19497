/*
 * Feeds bitmaps to LoadTileset and compares what comes out with pixels known beforehand. The
 * bitmaps come from QImage's writer or, byte by byte, from BuildBmp, which turns a BmpParts into a
 * file image. Expected pixels come from the source picture, from a table in the test or from Qt's
 * own BMP reader given the same bytes. The tests hold one contract: opaque results are RGB32 with
 * hasAlpha false, results with alpha are ARGB32_Premultiplied with hasAlpha true, and a refused
 * file leaves the caller's Tileset as it was.
 */
#include "tests/test_support.h"
#include "view/tileset.h"

#include <QDir>
#include <climits>
#include <vector>

namespace {

// Low byte first, as BMP stores its numbers: 0x7c00 becomes 00 7c. Bits above the sixteenth are
// dropped, which Put32 has already masked off.
void Put16(QByteArray& out, quint32 v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Signed fields go through here as their two's complement, so a height of -2 is stored as fe ff ff
// ff.
void Put32(QByteArray& out, quint32 v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A bitmap put together byte by byte, for the depths and layouts QImage cannot write.
struct BmpParts {
    // BuildBmp lays out the 40-byte field order and then pads, so this must be 40 or more; the
    // 12-byte OS/2 header is written out by hand in its test.
    int headerSize = 40;
    qint32 width = 0;
    qint32 height = 0; // negative: rows stored from the top
    int bitCount = 32;
    quint32 compression = 0;
    std::vector<quint32> masks; // after a 40-byte header, inside a longer one
    QByteArray palette;         // BGR0 entries
    QByteArray pixels;          // the rows as stored
};

QByteArray BuildBmp(const BmpParts& p) {
    // Masks behind a 40-byte header lie outside headerSize and push the pixels back: three masks
    // and no palette give an offset of 14 + 40 + 12 = 66. In a longer header they are already
    // counted.
    const int masksAfterHeader = p.headerSize == 40 ? int(p.masks.size()) * 4 : 0;
    const quint32 offBits = 14 + p.headerSize + masksAfterHeader + p.palette.size();
    QByteArray out("BM");
    Put32(out, offBits + p.pixels.size());
    Put32(out, 0);
    Put32(out, offBits);
    QByteArray header;
    Put32(header, p.headerSize);
    Put32(header, quint32(p.width));
    Put32(header, quint32(p.height));
    Put16(header, 1);
    Put16(header, p.bitCount);
    Put32(header, p.compression);
    Put32(header, p.pixels.size());
    Put32(header, 2835);
    Put32(header, 2835);
    Put32(header, p.palette.size() / 4);
    Put32(header, 0);
    // The fields so far fill exactly 40 bytes, so the masks land at header offset 40 in the order
    // red, green, blue, alpha. Another field added above would shift them.
    if (p.headerSize > 40)
        for (quint32 m : p.masks)
            Put32(header, m);
    // Zeros fill the rest of a longer header: 124 - 40 - 16 = 68 bytes with four masks. A 40-byte
    // header gets none.
    header.append(QByteArray(p.headerSize - header.size(), '\0'));
    out += header;
    if (p.headerSize == 40)
        for (quint32 m : p.masks)
            Put32(out, m);
    out += p.palette;
    out += p.pixels;
    return out;
}

struct Rgba {
    int r, g, b, a;
};

// A 3 x 2 picture, top row first, with opaque, half and fully transparent pixels.
const std::vector<std::vector<Rgba>> kPicture = {
    {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}},
    {{10, 20, 30, 255}, {200, 100, 50, 64}, {1, 2, 3, 255}},
};

// The 32-bit pixel rows of kPicture, each pixel packed by `pack`, bottom row first unless
// `topDown`; `alpha` replaces each pixel's alpha when given.
template <typename Pack> QByteArray Rows32(Pack pack, bool topDown = false, int alpha = -1) {
    QByteArray out;
    const int rows = int(kPicture.size());
    for (int r = 0; r < rows; ++r) {
        const auto& row = kPicture[size_t(topDown ? r : rows - 1 - r)];
        for (Rgba px : row) {
            // Zero is a real replacement (all pixels transparent), so -1 stands for keeping the
            // picture's alpha. `px` is a copy; kPicture stays intact for the comparison.
            if (alpha >= 0)
                px.a = alpha;
            Put32(out, pack(px));
        }
    }
    return out;
}

// Blue ends up first in the file: {200, 100, 50, 64} packs to 0x40c86432, stored as 32 64 c8 40.
quint32 PackBgra(Rgba p) {
    return quint32(p.b | p.g << 8 | p.r << 16 | p.a << 24);
}
// Alpha in the low byte, then blue, green, red: only the masks tell where alpha is.
quint32 PackRgba(Rgba p) {
    // The same pixel {200, 100, 50, 64} packs to 0xc8643240 here, stored as 40 32 64 c8.
    return quint32(p.a | p.b << 8 | p.g << 16 | p.r << 24);
}

// `topDown` only sets the sign of the height. The caller must have ordered `pixels` the same way
// through Rows32, or the picture comes out upside down.
BmpParts Parts32(QByteArray pixels, bool topDown = false) {
    BmpParts p;
    p.width = 3;
    p.height = topDown ? -2 : 2;
    p.pixels = pixels;
    return p;
}

class TilesetTest : public InTempDir {
  protected:
    // Loads `bytes` written to a file; the result must succeed.
    Tileset Load(const QByteArray& bytes) {
        WriteAll(path("tiles.bmp"), bytes);
        Tileset t;
        // A fatal ASSERT can't be used in a function that returns a value, so a failed load is
        // recorded here and the test goes on with whatever `t` holds.
        EXPECT_TRUE(LoadTileset(path("tiles.bmp"), t));
        return t;
    }
};

// The sizes must agree first, as pixel() needs coordinates inside both images. A mismatch ends
// only this helper, at the first differing pixel; the calling test runs on.
void ExpectSameOpaquePixels(const QImage& actual, const QImage& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
}

TEST_F(TilesetTest, PalettedAndTrueColourBitmapsBecomeOpaqueRgb32) {
    QImage mono(10, 16, QImage::Format_Mono);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(200, 30, 40));
    // QImage has no 4-bit format. Its BMP writer stores an indexed image of at most 16 colours in
    // 4 bits, which the depth check further down confirms.
    QImage four(10, 16, QImage::Format_Indexed8);
    four.setColorCount(16);
    for (int i = 0; i < 16; ++i)
        four.setColor(i, qRgb(i * 16, 255 - i * 8, i * 3));
    QImage eight(10, 16, QImage::Format_Indexed8);
    eight.setColorCount(40);
    for (int i = 0; i < 40; ++i)
        eight.setColor(i, qRgb(i * 6, 100 + i, 250 - i * 5));
    QImage rgb(10, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 10; ++x) {
            mono.setPixel(x, y, uint((x + y) % 2));
            // A step of 3 per column makes the two pixels sharing a byte differ, so swapped halves
            // would show.
            four.setPixel(x, y, uint((x * 3 + y) % 16));
            eight.setPixel(x, y, uint((x * 7 + y * 3) % 40));
            rgb.setPixel(x, y, qRgb(x * 25, y * 15, (x * y) & 0xff));
        }
    const struct {
        QImage image;
        int depth;
    } cases[] = {{mono, 1}, {four, 4}, {eight, 8}, {rgb, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        ASSERT_TRUE(c.image.save(path("tiles.bmp"), "BMP"));
        const QByteArray bytes = ReadAll(path("tiles.bmp"));
        // The depth sits at byte 28: 14 bytes of file header, then size, width, height and planes
        // (4 + 4 + 4 + 2).
        ASSERT_EQ(uchar(bytes.at(28)), c.depth); // the fixture has the depth it claims
        Tileset t;
        // Starts true so that a load which forgets to clear the flag fails.
        t.hasAlpha = true;
        ASSERT_TRUE(LoadTileset(path("tiles.bmp"), t));
        EXPECT_EQ(t.image.format(), QImage::Format_RGB32);
        EXPECT_FALSE(t.hasAlpha);
        ExpectSameOpaquePixels(t.image, c.image.convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(TilesetTest, SixteenBitAndRunLengthBitmapsLoad) {
    BmpParts p;
    p.width = 4;
    p.height = 1;
    p.bitCount = 16; // 5-5-5: red, green, blue, white
    Put16(p.pixels, 0x7c00);
    Put16(p.pixels, 0x03e0);
    Put16(p.pixels, 0x001f);
    Put16(p.pixels, 0x7fff);
    Tileset t = Load(BuildBmp(p));
    ASSERT_EQ(t.image.size(), QSize(4, 1));
    EXPECT_EQ(t.image.format(), QImage::Format_RGB32);
    EXPECT_FALSE(t.hasAlpha);
    const int expected[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int x = 0; x < 4; ++x) {
        const QRgb c = t.image.pixel(x, 0);
        const int got[3] = {qRed(c), qGreen(c), qBlue(c)};
        // A full 5-bit channel of 31 may widen to 248 or to 255 depending on the scaling, so this
        // test only asks whether a channel is lit. The exact scaling is compared in
        // UncompressedBitmapsMatchTheToolkitsReader.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(got[k] >= 240, expected[x][k] == 1) << x << " channel " << k << " " << got[k];
    }

    // Run-length rows come bottom first. A literal run must take an even number of bytes, so the
    // three literal indices of the top row are followed by one padding byte.
    BmpParts rle;
    rle.width = 4;
    rle.height = 2;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = QByteArray::fromHex("00000000"
                                      "0000ff00"
                                      "ff000000"); // black, red, blue
    // Bottom row: 4 x red. Top row: blue, then literally black, red, blue. End of bitmap.
    rle.pixels = QByteArray::fromHex("0401"
                                     "0000"
                                     "0102"
                                     "0003000102"
                                     "00"
                                     "0001");
    t = Load(BuildBmp(rle));
    ASSERT_EQ(t.image.size(), QSize(4, 2));
    EXPECT_EQ(t.image.format(), QImage::Format_RGB32);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0);
    const QRgb rows[2][4] = {{blue, black, red, blue}, {red, red, red, red}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(t.image.pixel(x, y), rows[y][x]) << x << "," << y;
}

TEST_F(TilesetTest, ThirtyTwoBitAlphaIsKeptOnlyWhenSomeAlphaByteIsSet) {
    auto bitfields = [](QByteArray pixels, int headerSize, quint32 compression,
                        std::vector<quint32> masks) {
        BmpParts p = Parts32(pixels);
        p.headerSize = headerSize;
        p.compression = compression;
        p.masks = masks;
        return BuildBmp(p);
    };
    // In the order BuildBmp stores them: red, green, blue, alpha, matching PackRgba.
    const std::vector<quint32> rgbaMasks = {0xff000000, 0x00ff0000, 0x0000ff00, 0x000000ff};
    const struct {
        const char* name;
        QByteArray bytes;
        bool alphaKept;
        int alpha = -1; // every pixel's alpha in the file, when not the picture's own
    } cases[] = {
        {"plain, all alpha zero", BuildBmp(Parts32(Rows32(PackBgra, false, 0))), false},
        // Non-zero alpha bytes, even all 255, keep the channel.
        {"plain, all alpha 255", BuildBmp(Parts32(Rows32(PackBgra, false, 255))), true, 255},
        {"plain with alpha", BuildBmp(Parts32(Rows32(PackBgra))), true},
        {"top-down with alpha", BuildBmp(Parts32(Rows32(PackBgra, true), true)), true},
        {"top-down, all alpha zero", BuildBmp(Parts32(Rows32(PackBgra, true, 0), true)), false},
        {"v5 header, alpha mask in the low byte", bitfields(Rows32(PackRgba), 124, 3, rgbaMasks),
         true},
        {"v4 header, alpha mask, all alpha zero",
         bitfields(Rows32(PackRgba, false, 0), 108, 3, rgbaMasks), false},
        {"alpha bitfields after a 40-byte header", bitfields(Rows32(PackRgba), 40, 6, rgbaMasks),
         true},
        // Three masks after a 40-byte header name no alpha channel: the fourth byte is unused.
        {"bitfields without alpha mask",
         bitfields(Rows32(PackBgra), 40, 3, {0x00ff0000, 0x0000ff00, 0x000000ff}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tileset t = Load(c.bytes);
        ASSERT_EQ(t.image.size(), QSize(3, 2));
        EXPECT_EQ(t.hasAlpha, c.alphaKept);
        EXPECT_EQ(t.image.format(),
                  c.alphaKept ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y) {
            // Compares the stored 32-bit values themselves, so in an RGB32 result the unused top
            // byte must be 0xff too, as qRgb sets it.
            const auto* row = reinterpret_cast<const QRgb*>(t.image.constScanLine(y));
            for (int x = 0; x < 3; ++x) {
                Rgba p = kPicture[size_t(y)][size_t(x)];
                if (c.alpha >= 0)
                    p.a = c.alpha;
                // With alpha kept, {200, 100, 50, 64} is stored scaled by 64/255, as (50, 25, 13,
                // 64). Without it the colours stay whole: {0, 0, 255, 0} must come out as plain
                // opaque blue.
                const QRgb expected =
                    c.alphaKept ? qPremultiply(qRgba(p.r, p.g, p.b, p.a)) : qRgb(p.r, p.g, p.b);
                EXPECT_EQ(row[x], expected) << x << "," << y;
            }
        }
    }
}

// Bytes that run through every value of a byte, for pixel rows and indices alike.
QByteArray Varied(int size, int seed) {
    // The same arguments give the same bytes on each run, so a failure can be repeated. The
    // squared term keeps the sequence from simply repeating every 256 bytes.
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 37 + seed * 101 + (i * i) / 7) & 0xff);
    return out;
}

// The rows without compression are decoded here; they must come out as the toolkit's reader
// has them, pixel for pixel, down to the scaling of 16-bit channels and the colour of an
// index past the table.
TEST_F(TilesetTest, UncompressedBitmapsMatchTheToolkitsReader) {
    auto parts = [](int bitCount, qint32 width, qint32 height, int paletteColours) {
        BmpParts p;
        p.bitCount = bitCount;
        p.width = width;
        p.height = height;
        p.palette = Varied(4 * paletteColours, bitCount);
        // The fourth byte of a BGR0 entry is reserved and stays zero.
        for (int i = 3; i < p.palette.size(); i += 4)
            p.palette[i] = 0;
        // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
        // * 4 = 16 bytes for 15 of colour. Varied fills the padding as well, so a reader that
        // takes it for pixels is caught.
        const int stride = (width * bitCount + 31) / 32 * 4;
        p.pixels = Varied(stride * (height < 0 ? -height : height), width);
        return p;
    };
    // Takes the parts by value and changes the copy. BuildBmp then decides from headerSize whether
    // the masks go behind the header or into it.
    auto with = [](BmpParts p, int headerSize, quint32 compression, std::vector<quint32> masks) {
        p.headerSize = headerSize;
        p.compression = compression;
        p.masks = std::move(masks);
        return p;
    };
    const struct {
        const char* name;
        BmpParts parts;
    } cases[] = {
        {"1-bit, odd width", parts(1, 13, 5, 2)},
        {"4-bit, top-down", parts(4, 7, -6, 16)},
        {"4-bit, 5 colours, indices past them", parts(4, 9, 4, 5)},
        {"8-bit, 40 colours, indices past them", parts(8, 11, 7, 40)},
        {"8-bit, 256 colours", parts(8, 16, 16, 256)},
        {"16-bit 5-5-5", parts(16, 9, 5, 0)},
        {"16-bit 5-6-5 bitfields", with(parts(16, 9, 5, 0), 40, 3, {0xf800, 0x07e0, 0x001f})},
        {"16-bit 4-4-4 bitfields, v4 header",
         with(parts(16, 6, -3, 0), 108, 3, {0x0f00, 0x00f0, 0x000f, 0})},
        {"16-bit, v5 header without bitfields: 5-5-5 whatever its masks say",
         with(parts(16, 7, 3, 0), 124, 0, {0xf800, 0x07e0, 0x001f, 0})},
        {"24-bit, v5 header", with(parts(24, 3, 2, 0), 124, 0, {0xff0000, 0xff00, 0xff, 0})},
        {"8-bit, v4 header", with(parts(8, 5, 3, 20), 108, 0, {0, 0, 0, 0})},
        {"16-bit 1-bit and 10-bit channels",
         with(parts(16, 5, 3, 0), 40, 3, {0x8000, 0x7fe0, 0x0001})},
        {"24-bit, width not a multiple of 4", parts(24, 5, 3, 0)},
        {"24-bit, top-down", parts(24, 4, -5, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = BuildBmp(c.parts);
        const QImage expected =
            QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
        // A null image here means the fixture is malformed for Qt as well, so there would be
        // nothing to compare with.
        ASSERT_FALSE(expected.isNull());
        const Tileset t = Load(bytes);
        EXPECT_EQ(t.image.format(), QImage::Format_RGB32);
        EXPECT_FALSE(t.hasAlpha);
        ExpectSameOpaquePixels(t.image, expected);
    }

    // An OS/2 1.x header: 16-bit sizes, 3-byte colours, the same pixels as a Windows bitmap.
    const BmpParts windows = parts(8, 6, 4, 256);
    QByteArray os2("BM");
    // 14 + 12 + 768 = 794; the colours take 3 bytes each here, not 4.
    const quint32 offBits = 14 + 12 + 256 * 3;
    Put32(os2, offBits + windows.pixels.size());
    Put32(os2, 0);
    Put32(os2, offBits);
    Put32(os2, 12);
    Put16(os2, 6);
    Put16(os2, 4);
    Put16(os2, 1);
    Put16(os2, 8);
    // Drops the reserved fourth byte of each Windows colour.
    for (int i = 0; i < 256; ++i)
        os2 += windows.palette.mid(4 * i, 3);
    os2 += windows.pixels;
    ExpectSameOpaquePixels(
        Load(os2).image,
        QImage::fromData(BuildBmp(windows), "BMP").convertToFormat(QImage::Format_RGB32));
}

TEST_F(TilesetTest, BrokenFilesAreRejectedAndLeaveTheTilesetAlone) {
    QImage rgb(10, 16, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(rgb.save(path("good24.bmp"), "BMP"));
    const QByteArray good24 = ReadAll(path("good24.bmp"));
    const QByteArray good32 = BuildBmp(Parts32(Rows32(PackBgra)));
    ASSERT_TRUE(rgb.save(path("picture.png"), "PNG"));
    const QByteArray png = ReadAll(path("picture.png"));

    BmpParts rle;
    rle.width = 4;
    rle.height = 2;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = QByteArray::fromHex("00000000"
                                      "0000ff00");
    rle.pixels = QByteArray::fromHex("0401"
                                     "0000"
                                     "0003000101"); // cut inside a literal run

    // Overwrites four bytes of a copy, low byte first, keeping the length. The depth at offset 28
    // has only two bytes, so writing 7 there also zeroes the low half of the compression field,
    // which is zero in good32 already.
    auto patched = [](QByteArray bytes, int offset, quint32 value) {
        QByteArray v;
        Put32(v, value);
        bytes.replace(offset, 4, v);
        return bytes;
    };
    // Sizes behind the cuts: a 24-bit row of 10 pixels is 30 bytes padded to 32, so chopping 32
    // loses one row. good32 has its pixels at 54, so left(56) leaves 2 bytes where three masks
    // need 12. 0xfffffffd is a width of -3, and 0x80000000 is the one height whose sign can't be
    // turned in 32 bits.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"signature only", QByteArray("BM")},
        {"header cut short", good32.left(30)},
        {"png named .bmp", png},
        {"24-bit missing its last byte", good24.chopped(1)},
        {"24-bit missing its last row", good24.chopped(32)},
        {"32-bit missing its last byte", good32.chopped(1)},
        {"run-length stream cut short", BuildBmp(rle)},
        {"pixel offset past the end", patched(good32, 10, 0x7ffffff0)},
        {"pixel offset inside the header", patched(good32, 10, 20)},
        {"header size past the end", patched(good32, 14, 0xffffffff)},
        {"huge width", patched(good32, 18, 0x7fffffff)},
        {"negative width", patched(good32, 18, 0xfffffffd)},
        {"zero width", patched(good32, 18, 0)},
        {"zero height", patched(good32, 22, 0)},
        {"lowest height", patched(good32, 22, 0x80000000)},
        {"huge 24-bit height", patched(good24, 22, 0x7fffffff)},
        {"depth 7", patched(good32, 28, 7)},
        {"32-bit jpeg compression", patched(good32, 30, 4)},
        {"bitfields without room for masks", patched(good32, 30, 3).left(56)},
    };
    QImage sentinel(8, 8, QImage::Format_RGB32);
    sentinel.fill(qRgb(9, 8, 7));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path("bad.bmp"), c.bytes);
        Tileset t;
        // Both fields start with values no default Tileset would have together, so a load that
        // fails after writing either of them is noticed.
        t.image = sentinel;
        t.hasAlpha = true;
        EXPECT_FALSE(LoadTileset(path("bad.bmp"), t));
        EXPECT_EQ(t.image, sentinel);
        EXPECT_TRUE(t.hasAlpha);
    }

    // A folder exists under its name but can't be read as a file, unlike the missing one, which
    // isn't there at all.
    ASSERT_TRUE(QDir().mkdir(path("folder.bmp")));
    for (const QString& name : {QStringLiteral("missing.bmp"), QStringLiteral("folder.bmp")}) {
        SCOPED_TRACE(name.toStdString());
        Tileset t;
        t.image = sentinel;
        EXPECT_FALSE(LoadTileset(path(name), t));
        EXPECT_EQ(t.image, sentinel);
        EXPECT_FALSE(t.hasAlpha);
    }
}

} // namespace
