// brindle-cli tileset and new-project, the real executable over a table of images: a grid
// becomes the one column tile for tile, pixel for pixel, Brindle's own tileset reader reads it
// back, and the reverse gives the grid back.
#include "starter/tileset_image.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"
#include "view/tileset.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <cstring>
#include <sys/stat.h>

namespace {

// A picture in which every pixel of every tile differs: a misplaced tile or pixel shows.
QImage Pattern(int width, int height, bool alpha = false) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int a = alpha ? (x * 37 + y * 11) % 256 : 255;
            image.setPixel(x, y,
                           qRgba((x * 7 + y) % 256, (y * 5 + x / 8) % 256,
                                 (x / 8 * 31 + y / 8 * 17) % 256, a));
        }
    return image;
}

// A GIF of 8-bit palette indices, written by hand as Qt writes none: its LZW stream holds only
// literal codes of 9 bits, a clear code before each run of 250.
QByteArray GifOf(const QImage& image) {
    const QList<QRgb> palette = image.colorTable();
    QByteArray gif = "GIF89a";
    const auto u16 = [&gif](int v) {
        gif += char(v & 0xff);
        gif += char(v >> 8 & 0xff);
    };
    u16(image.width());
    u16(image.height());
    gif += char(0xF7); // a global table of 256 colours
    gif += char(0);
    gif += char(0);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = palette.value(i);
        gif += char(qRed(c));
        gif += char(qGreen(c));
        gif += char(qBlue(c));
    }
    gif += ',';
    u16(0);
    u16(0);
    u16(image.width());
    u16(image.height());
    gif += char(0);
    gif += char(8); // LZW minimum code size
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto code = [&](int c) {
        bits |= quint32(c) << count;
        count += 9;
        while (count >= 8) {
            data += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    int run = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (run++ % 250 == 0)
                code(256);
            code(image.pixelIndex(x, y));
        }
    code(257);
    if (count > 0)
        data += char(bits & 0xff);
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += char(0);
    gif += ';';
    return gif;
}

// Tile t of a grid, and of a column, in `format`.
QImage GridTile(const QImage& grid, int t, QImage::Format format = QImage::Format_ARGB32) {
    const int across = grid.width() / 8;
    return grid.copy((t % across) * 8, (t / across) * 8, 8, 8).convertToFormat(format);
}

QImage ColumnTile(const QImage& column, int t, QImage::Format format = QImage::Format_ARGB32) {
    return column.copy(0, t * 8, 8, 8).convertToFormat(format);
}

class CliTilesetTest : public InTempDir {};

TEST_F(CliTilesetTest, AGridBecomesTheColumnTileForTileAndTheReverseGivesItBack) {
    QImage indexed = Pattern(16, 16).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    struct Case {
        const char* name;
        QImage image;
        const char* file; // how it is saved: by Qt, or as raw bytes
        QByteArray raw;
        int bits; // of the bitmap written
    };
    const std::vector<Case> cases = {
        {"one tile", Pattern(8, 8), "one.png", {}, 24},
        {"a 64 x 64 grid", Pattern(64, 64), "grid.png", {}, 24},
        {"a row", Pattern(64, 8), "row.bmp", {}, 24},
        {"translucent pixels", Pattern(32, 16, true), "alpha.png", {}, 32},
        {"a GIF", indexed, "grid.gif", GifOf(indexed), 24},
        {"a JPEG", Pattern(16, 8), "grid.jpg", {}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromLatin1(c.file);
        if (c.raw.isEmpty())
            ASSERT_TRUE(c.image.save(file));
        else
            WriteAll(file, c.raw);
        // What the file holds, as Qt reads it (a JPEG is lossy).
        const QImage grid(file);
        ASSERT_FALSE(grid.isNull());
        const CliRun run = RunCli({"tileset", file, "tiles.bmp"});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty());
        const QByteArray bmp = ReadAll("tiles.bmp");
        EXPECT_EQ(uchar(bmp[28]), c.bits);
        const int tiles = grid.width() / 8 * (grid.height() / 8);

        Tileset tileset;
        QString reason;
        ASSERT_TRUE(LoadTileset("tiles.bmp", tileset, &reason)) << reason.toStdString();
        EXPECT_EQ(tileset.hasAlpha, c.bits == 32);
        ASSERT_EQ(tileset.image.size(), QSize(8, 8 * tiles));
        // Qt's reader agrees with Brindle's, also on the unpremultiplied pixels.
        const QImage byQt = QImage("tiles.bmp").convertToFormat(QImage::Format_ARGB32);
        for (int t = 0; t < tiles; ++t) {
            ASSERT_EQ(ColumnTile(byQt, t), GridTile(grid, t)) << "tile " << t;
            // Brindle's holds translucent colours premultiplied, as it draws them.
            const QImage::Format held =
                tileset.hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
            ASSERT_EQ(ColumnTile(tileset.image, t, held), GridTile(grid, t, held)) << "tile " << t;
        }

        // The reverse, as many columns as the grid had: the grid's very pixels.
        const QString across = QString::number(grid.width() / 8);
        const CliRun back = RunCli({"tileset", "--columns", across, "tiles.bmp", "back.png"});
        ASSERT_EQ(back.code, 0) << back.err.toStdString();
        EXPECT_EQ(QImage("back.png").convertToFormat(QImage::Format_ARGB32),
                  grid.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(CliTilesetTest, CellsPastTheLastTileAreTransparentAndLeftOutAgain) {
    // The sample's 39 tiles in rows of 8: the 40th cell is transparent, and the grid goes back
    // to the very bytes of the sample's tileset.
    const QString sample = QStringLiteral(BRINDLE_SOURCE_DIR "/example/tiles/tiles.bmp");
    ASSERT_EQ(RunCli({"tileset", "--columns", "8", sample, "grid.png"}).code, 0);
    const QImage grid = QImage("grid.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(grid.size(), QSize(64, 40));
    for (int y = 32; y < 40; ++y)
        for (int x = 56; x < 64; ++x)
            ASSERT_EQ(grid.pixel(x, y), 0u) << x << ", " << y;
    ASSERT_EQ(RunCli({"tileset", "grid.png", "tiles.bmp"}).code, 0);
    EXPECT_EQ(ReadAll("tiles.bmp"), ReadAll(sample));
    // More columns than tiles: one row of all of them.
    ASSERT_EQ(RunCli({"tileset", "--columns", "100", sample, "row.png"}).code, 0);
    EXPECT_EQ(QImage("row.png").size(), QSize(8 * 39, 8));

    // Only transparent tiles: no tileset.
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save("clear.png"));
    const CliRun run = RunCli({"tileset", "clear.png", "none.bmp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_FALSE(QFile::exists("none.bmp"));
}

TEST_F(CliTilesetTest, WhatIsNoGridOfTilesIsRefusedAndNothingIsWritten) {
    const struct {
        const char* name;
        int width, height;
        const char* says;
    } sizes[] = {
        {"1 x 1", 1, 1, "The image is 1 x 1 pixels; its width and height must be multiples of 8"},
        {"9 x 8", 9, 8, "The image is 9 x 8 pixels"},
        {"8 x 12", 8, 12, "The image is 8 x 12 pixels"},
        {"past the most pixels", 8, 8 * 65537, "a tileset holds at most 4194304 pixels"},
    };
    WriteAll("keep.bmp", "old");
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.name);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save("in.png"));
        for (const char* out : {"new.bmp", "keep.bmp"}) {
            const CliRun run = RunCli({"tileset", "in.png", out});
            EXPECT_EQ(run.code, 1);
            EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
            EXPECT_TRUE(run.err.startsWith("Tileset error: Can't make tileset. \"in.png\": "));
        }
        EXPECT_FALSE(QFile::exists("new.bmp"));
        EXPECT_EQ(ReadAll("keep.bmp"), "old");
    }
    // Not an image, no file, a FIFO, the output the input, bad columns.
    WriteAll("text.png", "not an image");
    ASSERT_EQ(::mkfifo("fifo.png", 0600), 0);
    for (const QStringList& args : {QStringList{"tileset", "text.png", "new.bmp"},
                                    {"tileset", "missing.png", "new.bmp"},
                                    {"tileset", "fifo.png", "new.bmp"},
                                    {"tileset", "keep.bmp", "./keep.bmp"},
                                    {"tileset", "--columns", "2", "text.png", "new.png"}}) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.code, 1) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_EQ(ReadAll("keep.bmp"), "old");
    for (const char* n : {"0", "-1", "x", "65537"})
        EXPECT_EQ(RunCli({"tileset", "--columns", n, "keep.bmp", "new.png"}).code, 2) << n;
    EXPECT_EQ(RunCli({"tileset", "in.png"}).code, 2);
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"fifo.png", "in.png", "keep.bmp", "text.png"}));
}

TEST_F(CliTilesetTest, TheLargestTilesetIsMadeAndOneTileMoreRefused) {
    // 2,048 x 2,048 pixels hold 65,536 tiles; 2,048 x 2,056 hold 256 more.
    QImage image = Pattern(2048, 2048);
    ASSERT_TRUE(image.save("most.png"));
    const CliRun run = RunCli({"tileset", "most.png", "tiles.bmp"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    Tileset tileset;
    ASSERT_TRUE(LoadTileset("tiles.bmp", tileset));
    EXPECT_EQ(tileset.fullTiles(), 65536);
    for (const int t : {0, 255, 256, 30000, 65535})
        EXPECT_EQ(ColumnTile(tileset.image, t), GridTile(image, t)) << t;
    // Fully transparent tiles past the last count for the bound only when something follows.
    QImage more(2048, 2056, QImage::Format_ARGB32);
    more.fill(Qt::transparent);
    QImage opaque = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 2048; ++y)
        std::memcpy(more.scanLine(y), opaque.constScanLine(y), 2048 * 4);
    QImage column;
    ASSERT_TRUE(ColumnFromGrid(more, column));
    EXPECT_EQ(column.height(), 8 * 65536);
    more.setPixel(0, 2050, qRgb(1, 2, 3));
    QString reason;
    EXPECT_FALSE(ColumnFromGrid(more, column, &reason));
    EXPECT_EQ(reason, "The image holds 65537 tiles; a tileset holds at most 65536. Nothing was "
                      "written.");
}

TEST_F(CliTilesetTest, NewProjectMakesTheFolderAndRefusesAProjectThere) {
    const QString sample = QStringLiteral(BRINDLE_SOURCE_DIR "/example/tiles/tiles.bmp");
    const QByteArray defaults =
        "[Project]\r\n; Project settings\r\nNew game map = \r\nNew game X = 0\r\nNew game Y = 0\r\n"
        "New game offset X = 0\r\nNew game offset Y = 0\r\nNew game direction = 0\r\n[Attacks]\r\n"
        "Attacks number = 0\r\n; Attacks list\r\n";
    CliRun run = RunCli({"new-project", "games/first"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty());
    EXPECT_EQ(ReadAll("games/first/tiles/tiles.bmp"), ReadAll(sample));
    EXPECT_EQ(ReadAll("games/first/data.ini"), defaults);
    EXPECT_TRUE(QFileInfo(QStringLiteral("games/first/map")).isDir());

    // From a grid; an existing empty folder is fine.
    ASSERT_TRUE(Pattern(32, 16).save("grid.png"));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("second")));
    run = RunCli({"new-project", "second", "--tileset", "grid.png"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_EQ(RunCli({"tileset", "grid.png", "expected.bmp"}).code, 0);
    EXPECT_EQ(ReadAll("second/tiles/tiles.bmp"), ReadAll("expected.bmp"));

    // Refused: a tileset or a data.ini there, an image that is no grid of tiles.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("third")));
    WriteAll("third/data.ini", "[Project]\n");
    ASSERT_TRUE(QImage(9, 8, QImage::Format_RGB32).save("odd.png"));
    const struct {
        QStringList args;
        const char* says;
    } refused[] = {
        {{"new-project", "games/first"}, "The folder already holds tiles/tiles.bmp"},
        {{"new-project", "third"}, "The folder already holds data.ini"},
        {{"new-project", "fourth", "--tileset", "odd.png"}, "The image is 9 x 8 pixels"},
        {{"new-project", "fourth", "--tileset", "missing.png"}, "missing.png"},
    };
    for (const auto& c : refused) {
        run = RunCli(c.args);
        EXPECT_EQ(run.code, 1) << c.says;
        EXPECT_TRUE(run.err.startsWith("Project error: Can't make project. \"" +
                                       c.args[1].toUtf8() + "\": "))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
    EXPECT_EQ(ReadAll("games/first/data.ini"), defaults);
    EXPECT_EQ(FilesIn(QStringLiteral("third")), QStringList{"data.ini"});
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("fourth")));
    EXPECT_EQ(RunCli({"new-project"}).code, 2);
    EXPECT_EQ(RunCli({"new-project", "a", "b"}).code, 2);
}

} // namespace
