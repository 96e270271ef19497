/*
 * Encodes generated pictures into memory with WritePng and WritePngRows and judges the bytes by
 * chunk checks, by decoding them with Qt, and by comparing the two entry points with each other.
 * Noise stands in for pictures that hardly compress, so output size and chunk count can be relied
 * on. Failures are provoked through the device, the row source and empty dimensions. The writer's
 * checksum routine is compared directly with zlib's.
 */
#include "image/png_stream.h"
#include "image/png_writer.h"
#include "tests/png_check.h"
#include "tests/test_support.h"

#include <QBuffer>
#include <vector>
#include <zlib.h>

namespace {

QImage NoiseImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same picture on
            // every run. The pixel takes the upper 24 bits because the low bits of such a
            // generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xff000000 | (state >> 8));
        }
    return image;
}

TEST(PngWriterTest, WritesUnfilteredRgbRowsInOnlyTheNeededChunks) {
    QImage gradient(13, 7, QImage::Format_RGB32); // odd width: rows are not 4-byte multiples
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            gradient.setPixel(x, y, qRgb(x * 19, y * 36, 255 - x * y));
    QImage single(1, 1, QImage::Format_RGB32);
    single.fill(qRgb(250, 5, 128));
    const struct {
        const char* name;
        QImage image;
    } cases[] = {
        {"gradient", gradient},
        {"single pixel", single},
        {"noise over several IDAT chunks", NoiseImage(200, 150)},
        {"rows of 5 pixels", NoiseImage(5, 3)},
        {"rows of 6 pixels", NoiseImage(6, 3)},
        {"rows of 10 pixels", NoiseImage(10, 3)},
        {"layer-sized map", MakeTilesetImage(12, 96)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WritePng(buffer, c.image));
        ExpectPngOf(buffer.data(), c.image);
        // And any decoder reads the same picture back.
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(buffer.data(), "PNG"));
        // QImage equality also compares the format, and the decoder chooses its own, so convert
        // first.
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), c.image);
    }
}

TEST(PngWriterTest, NoiseNeedsMoreThanOneIdatChunk) {
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WritePng(buffer, NoiseImage(200, 150)));
    std::vector<PngChunk> chunks;
    ASSERT_NO_FATAL_FAILURE(ParseChunks(buffer.data(), chunks));
    // IHDR, one IDAT and IEND make three chunks.
    EXPECT_GT(chunks.size(), 3u);
}

TEST(PngWriterTest, DeviceErrorsAndEmptyImagesFail) {
    // 64 * 64 * 3 = 12288 bytes of noise barely shrink, so a limit of 1000 bytes falls inside the
    // image data.
    const QImage image = NoiseImage(64, 64);
    QBuffer whole;
    ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WritePng(whole, image));
    // Fail at the signature, inside IHDR, inside the image data and at the closing IEND.
    for (qint64 capacity : {qint64(0), qint64(10), qint64(1000), qint64(whole.size() - 1)}) {
        SCOPED_TRACE(capacity);
        FailingDevice device(capacity);
        EXPECT_FALSE(WritePng(device, image));
    }
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_FALSE(WritePng(buffer, QImage()));
}

TEST(PngWriterTest, RowsHandedOverOneByOneGiveTheBytesOfTheImage) {
    const QImage image = NoiseImage(37, 90);
    QBuffer whole;
    ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WritePng(whole, image));
    // Each row from a buffer that the next row overwrites, asked for once, top to bottom.
    std::vector<QRgb> row(37);
    int next = 0;
    const Rgb32Rows rows = [&] {
        return Rgb32RowReader([&](int y) -> const QRgb* {
            // The count is shared by all readers made from rows, so a repeated, skipped or second
            // pass over the picture fails here.
            EXPECT_EQ(y, next++);
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::copy(line, line + 37, row.begin());
            return row.data();
        });
    };
    QBuffer byRows;
    ASSERT_TRUE(byRows.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WritePngRows(byRows, 37, 90, rows));
    EXPECT_EQ(next, 90);
    EXPECT_EQ(byRows.data(), whole.data());

    // A row that cannot be made fails the whole file; so does a picture without pixels.
    const Rgb32Rows failing = [&] {
        return Rgb32RowReader([&](int y) -> const QRgb* { return y < 50 ? row.data() : nullptr; });
    };
    QBuffer failed;
    ASSERT_TRUE(failed.open(QIODevice::WriteOnly));
    EXPECT_FALSE(WritePngRows(failed, 37, 90, failing));
    // next is already 90, so asking for row 0 in either empty picture would fail the check in the
    // reader too.
    EXPECT_FALSE(WritePngRows(failed, 0, 90, rows));
    EXPECT_FALSE(WritePngRows(failed, 37, 0, rows));
}

// The chunks' own Adler-32 is zlib's, for every length around its steps and reductions, from
// any start, on bytes of all 255 (the largest sums) and on noise.
TEST(PngWriterTest, TheChunksAdler32IsZlibs) {
    std::vector<Bytef> noise(70000), full(70000, 255);
    quint32 state = 99;
    for (Bytef& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = Bytef(state >> 24);
    }
    std::vector<size_t> lengths = {0,    1,    31,   32,   33,    63,    64,    65,   5535,
                                   5536, 5537, 5552, 5553, 11072, 11073, 65536, 70000};
    // 2, 9, 16 up to 198: 29 lengths, each with a different remainder modulo 32.
    for (size_t n = 2; n < 200; n += 7)
        lengths.push_back(n);
    // 1 is the usual initial value; 0xfff0fff0 holds 65520 in both halves, the largest remainder
    // modulo 65521. A length of 0 must give the start back.
    for (const uLong start : {uLong(1), uLong(0xfff0fff0), uLong(0x12345678)}) {
        for (const auto* data : {&noise, &full}) {
            for (const size_t n : lengths) {
                SCOPED_TRACE(testing::Message() << n << " bytes from " << start);
                EXPECT_EQ(png_stream::Adler32(start, data->data(), n),
                          adler32_z(start, data->data(), n));
            }
        }
    }
}

} // namespace
