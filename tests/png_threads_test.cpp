// Screenshots compressed in chunks on several threads: the same pixels as libpng's own writing
// of the rows, a file of about the same size, the same bytes whatever the number of threads,
// and failures that end the file cleanly.
#include "image/png_writer.h"
#include "tests/png_check.h"
#include "tests/test_support.h"
#include "view/editor.h"
#include "view/render.h"
#include "view/screenshot.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

QByteArray Png(const QImage& image, int threads) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WritePng(buffer, image, threads));
    return buffer.data();
}

// What the writer wrote before it compressed in chunks: libpng's own compression of the rows,
// as it still writes every image that is not Format_RGB32.
QByteArray LibpngPng(const QImage& image) {
    return Png(image.convertToFormat(QImage::Format_ARGB32), 0);
}

QImage Decoded(const QByteArray& png) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image.convertToFormat(QImage::Format_RGB32);
}

enum class Tiles { Varied, Noisy, OneColour, Alpha };
// Where the tiles go: everywhere in runs and areas; one tile with a few others scattered, as
// on a field with some houses; or that field below a busy band at the top.
enum class Layout { Busy, Sparse, BusyTop };
// How the file is compressed on four threads: as one stream (libpng's bytes), in chunks, or
// either, as the picture's compression decides.
enum class Stream { One, Chunks, Either };

// A map's LayerImage: `tiles` of the given kind placed as `layout` says.
QImage MapLayer(int width, int height, Tiles kind, quint32 seed, Layout layout = Layout::Busy) {
    Editor editor;
    QImage tiles(8, 8 * 24,
                 kind == Tiles::Alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < tiles.height(); ++y) {
        for (int x = 0; x < 8; ++x) {
            QColor c;
            switch (kind) {
            case Tiles::Varied:
                c = QColor((y * 7) & 255, x * 30, (y / 8) * 10 & 255);
                break;
            case Tiles::Noisy:
                c = QColor(random.bounded(256), random.bounded(256), random.bounded(256));
                break;
            case Tiles::OneColour:
                c = QColor(30, 90, 40);
                break;
            case Tiles::Alpha:
                c = QColor(random.bounded(256), 40, 200, y % 3 == 0 ? 255 : 90);
                break;
            }
            tiles.setPixelColor(x, y, c);
        }
    }
    editor.tileset.image = tiles;
    editor.tileset.hasAlpha = kind == Tiles::Alpha;
    ResetMapDocument(editor.doc, "map", width, height);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            const bool busy = layout == Layout::Busy ||
                              (layout == Layout::Sparse && x % 37 == 5 && y % 23 == 7) ||
                              (layout == Layout::BusyTop && y < 12);
            editor.doc.tiles.at(x, y) =
                !busy || (x / 9 + y / 7) % 3 == 0 ? 0 : int32_t((x * 7 + y * 13 + x * y) % 24);
        }
    }
    OpenMapInView(editor);
    return editor.layer;
}

} // namespace

// A table of map sizes (one chunk, a few, many; wide and tall), tilesets and layouts: every
// thread count decodes to the map's pixels, as libpng's own file does; one thread writes
// libpng's very bytes and several threads one and the same file, at most 0.1 % larger than
// libpng's. A picture that compresses too well for its chunks' ends to be affordable is one
// stream, libpng's bytes, even on several threads: a map of one colour, a field with a few
// houses, a busy band at the top of an empty map.
TEST(PngThreads, EverySizeAndTilesetDecodesToThePixelsOfTheOldWriter) {
    const struct {
        int width, height;
        Tiles tiles;
        Layout layout;
        Stream stream;
    } cases[] = {
        {12, 8, Tiles::Varied, Layout::Busy, Stream::One},
        {255, 12, Tiles::Noisy, Layout::Busy, Stream::One},
        {12, 255, Tiles::Varied, Layout::Busy, Stream::One},
        {128, 128, Tiles::Varied, Layout::Busy, Stream::Either},
        {128, 128, Tiles::Noisy, Layout::Busy, Stream::Either},
        {200, 255, Tiles::Alpha, Layout::Busy, Stream::Chunks},
        {255, 255, Tiles::Varied, Layout::Busy, Stream::Chunks},
        {255, 255, Tiles::Noisy, Layout::Busy, Stream::Chunks},
        {255, 255, Tiles::OneColour, Layout::Busy, Stream::One},
        {255, 255, Tiles::Varied, Layout::Sparse, Stream::One},
        {255, 255, Tiles::Noisy, Layout::Sparse, Stream::One},
        {255, 255, Tiles::Noisy, Layout::BusyTop, Stream::One},
    };
    for (const auto& c : cases) {
        const QImage layer =
            MapLayer(c.width, c.height, c.tiles, quint32(c.width + c.height), c.layout);
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " tiles " << int(c.tiles) << " layout "
                     << int(c.layout) << ", " << PngThreads(layer.width(), layer.height(), 4)
                     << " threads");
        const QByteArray old = LibpngPng(layer);
        ASSERT_EQ(Decoded(old), layer);
        const QByteArray one = Png(layer, 1);
        EXPECT_EQ(one, old) << "one thread writes what libpng writes";
        const QByteArray four = Png(layer, 4);
        EXPECT_EQ(Decoded(four), layer);
        for (const int threads : {2, 3, 8, 0})
            EXPECT_EQ(Png(layer, threads), four) << threads << " threads";
        // Chunks may come out smaller: each starts deflate blocks of its own.
        EXPECT_LE(double(four.size()), 1.001 * double(old.size()))
            << four.size() << " bytes against " << old.size();
        if (c.stream == Stream::One) {
            EXPECT_EQ(four, old) << "a picture that compresses to " << old.size()
                                 << " bytes was cut into chunks";
        } else if (c.stream == Stream::Chunks) {
            EXPECT_NE(four, old) << "a picture of " << old.size() << " bytes was not cut";
        }
    }
}

// Everything the format promises, checked on the file itself: chunk order, IHDR, the zlib
// header of the highest level, one stream whose Adler-32 is right (zlib checks it), filter
// None on every row, and IDAT chunks of libpng's size.
TEST(PngThreads, TheJoinedStreamIsOneValidZlibStreamInLibpngsChunks) {
    const QImage layer = MapLayer(255, 255, Tiles::Noisy, 4);
    ASSERT_GT(PngThreads(layer.width(), layer.height(), 4), 1);
    const QByteArray png = Png(layer, 4);
    ExpectPngOf(png, layer);
    std::vector<PngChunk> chunks;
    ParseChunks(png, chunks);
    for (size_t i = 1; i + 2 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].data.size(), 8192) << "IDAT " << i;
}

// Rows handed over by readers, as the command-line screenshot draws them: one reader for each
// thread, each asked for rows from the top down but for the 32 KiB of rows before a chunk;
// every row is read, and those at most once more. The bytes are those of the whole image.
TEST(PngThreads, EachReaderReadsItsRowsFromTheTopDown) {
    const QImage layer = MapLayer(255, 255, Tiles::Varied, 8);
    const int threads = PngThreads(layer.width(), layer.height(), 4);
    std::mutex mutex;
    std::vector<int> reads(size_t(layer.height()));
    int readers = 0;
    std::atomic<bool> ordered{true};
    const int window = (32768 + 1 + 3 * layer.width() - 1) / (1 + 3 * layer.width());
    const Rgb32Rows rows = [&] {
        ++readers;
        return Rgb32RowReader([&, last = -1](int y) mutable -> const QRgb* {
            if (y <= last - window)
                ordered = false;
            last = y;
            const std::lock_guard<std::mutex> lock(mutex);
            ++reads[size_t(y)];
            return reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        });
    };
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WritePngRows(buffer, layer.width(), layer.height(), rows, 4));
    EXPECT_EQ(buffer.data(), Png(layer, 4));
    EXPECT_EQ(readers, threads);
    EXPECT_TRUE(ordered);
    for (int y = 0; y < layer.height(); ++y) {
        EXPECT_GE(reads[size_t(y)], 1) << y;
        EXPECT_LE(reads[size_t(y)], 2) << y;
    }
}

// The command-line screenshot, drawn band by band on each thread, is the editor's screenshot.
TEST(PngThreads, TheBandByBandScreenshotIsTheEditorsOnEveryThreadCount) {
    QTemporaryDir dir;
    Editor editor;
    editor.tileset.image = MakeTilesetImage(30);
    ResetMapDocument(editor.doc, "map", 255, 200);
    for (int32_t x = 0; x < 255; ++x)
        for (int32_t y = 0; y < 200; ++y)
            editor.doc.tiles.at(x, y) = (x * 3 + y * y) % 31 - (x == y); // some without a tile
    ASSERT_TRUE(OpenMapInView(editor));
    const QString band = dir.filePath("band.png");
    ASSERT_TRUE(WriteMapScreenshot(band, editor.doc, editor.tileset));
    EXPECT_EQ(ReadAll(band), Png(editor.layer, 0));
}

// A row that cannot be made, or a device that stops taking bytes, at any point of the file
// fails it, with every thread stopped; nothing hangs.
TEST(PngThreads, FailuresAnywhereEndTheFile) {
    const QImage layer = MapLayer(255, 255, Tiles::Noisy, 2);
    for (const int failingRow : {0, 5, 700, 1500, 2039}) {
        SCOPED_TRACE(failingRow);
        const Rgb32Rows rows = [&] {
            return Rgb32RowReader([&](int y) -> const QRgb* {
                return y == failingRow ? nullptr
                                       : reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            });
        };
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_FALSE(WritePngRows(buffer, layer.width(), layer.height(), rows, 4));
    }
    // A factory that cannot make a reader.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(WritePngRows(
        buffer, layer.width(), layer.height(), [] { return Rgb32RowReader(); }, 4));

    const qint64 whole = Png(layer, 4).size();
    for (const qint64 capacity : {qint64(0), qint64(20), qint64(10000), whole / 2, whole - 1}) {
        SCOPED_TRACE(capacity);
        FailingDevice device(capacity);
        EXPECT_FALSE(WritePng(device, layer, 4));
    }
    FailingDevice enough(whole);
    EXPECT_TRUE(WritePng(enough, layer, 4));
}

// Small pictures and one-thread requests use one thread; more are never used than chunks or
// the bound allow.
TEST(PngThreads, ThreadsFollowThePictureAndTheBound) {
    EXPECT_EQ(PngThreads(96, 64, 4), 1);     // 12 x 8 cells: one chunk
    EXPECT_EQ(PngThreads(2040, 2040, 1), 1); // asked for one
    EXPECT_EQ(PngThreads(2040, 2040, 4), 4);
    EXPECT_EQ(PngThreads(2040, 2040, 64), kMaxPngThreads);
    EXPECT_LE(PngThreads(2040, 300, 4), 2); // two chunks
    const int automatic = PngThreads(2040, 2040, 0);
    EXPECT_GE(automatic, 1);
    EXPECT_LE(automatic,
              std::min<int>(kMaxPngThreads, std::max(1u, std::thread::hardware_concurrency())));
}
