// brindle-cli's verbs for maps in git: diff (with its picture), cells and merge, run as the
// real executable, and the README's set-up proven with the real git.
#include "map/map_cells.h"
#include "map/map_file.h"
#include "map/map_merge.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"
#include "view/map_diff_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <functional>
#include <random>

namespace {

using CellFunction = std::function<int32_t(int32_t x, int32_t y)>;

// `cell` is called for the tiles while the file is being written, so a function that captures
// locals by reference must not outlive them.
struct MapSpec {
    QByteArray name;
    int32_t width;
    int32_t height;
    CellFunction cell;
};

void WriteMap(const QString& path, const MapSpec& map) {
    WriteAll(path, MapFileBytes(map.name, map.width, map.height, map.cell));
}

// A failed load is reported through EXPECT, as ASSERT can't be used in a function that returns a
// value. The test then goes on with a document that may not hold the map.
MapDocument Read(const QString& path) {
    MapDocument doc;
    QString reason;
    EXPECT_TRUE(LoadMapFile(path, doc, &reason)) << reason.toStdString();
    return doc;
}

class GitMapsCli : public InTempDir {};

} // namespace

TEST_F(GitMapsCli, CellsIsTheMapAsRowsOfHexCells) {
    // The values pick out the edges of the hex form: two digits at least (00), more when needed
    // (100), a minus sign before the magnitude (-01), and INT32_MIN, whose magnitude 80000000
    // doesn't fit a signed 32-bit integer.
    const int32_t tiles[] = {0, 0x1F, 0x100, -1, INT32_MIN, INT32_MAX};
    WriteMap("odd.map",
             {"Caf\xE9 \"A\\B\"", 3, 2, [&](int32_t x, int32_t y) { return tiles[y * 3 + x]; }});
    const CliRun run = RunCli({"cells", "odd.map"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The byte E9 comes out as an escape, and the quotes and the backslash get a backslash before
    // them. A row is one y: tiles[3] to tiles[5] make row 1.
    EXPECT_EQ(run.out, "name \"Caf\\xE9 \\\"A\\\\B\\\"\"\n"
                       "size 3 x 2\n"
                       "row 0: 00 1F 100\n"
                       "row 1: -01 -80000000 7FFFFFFF\n");
    EXPECT_TRUE(run.err.isEmpty());

    const CliRun missing = RunCli({"cells", "none.map"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.contains("\"none.map\": No such file or directory"))
        << missing.err.toStdString();
}

TEST_F(GitMapsCli, DiffTellsSameFromDifferentLikeCmp) {
    const CellFunction base = [](int32_t x, int32_t y) { return (x + 2 * y) % 5; };
    WriteMap("a.map", {"Town", 6, 4, base});
    WriteMap("same.map", {"Town", 6, 4, base});
    WriteMap("cells.map", {"Town", 6, 4, [&](int32_t x, int32_t y) {
                               // base gives 4, 0, 1 at columns 2 to 4 of row 1; they become -3,
                               // -4, -5, one run of three. The lone cell in row 3 is the second
                               // run, hence 4 cells in 2 runs.
                               if (y == 1 && x >= 2 && x <= 4)
                                   return -1 - x;
                               return y == 3 && x == 0 ? INT32_MIN : base(x, y);
                           }});
    WriteMap("renamed.map", {"Caf\xE9", 6, 4, base});
    // Smaller one way and larger the other: only the 4 x 3 cells both have are compared.
    WriteMap("resized.map", {"Town", 4, 5, [&](int32_t x, int32_t y) {
                                 // (3, 2) lies in both maps and goes from (3 + 4) % 5 = 2 to 9.
                                 // Row 4 exists only here, so its 7s must not be listed.
                                 return x == 3 && y == 2 ? 9 : y == 4 ? 7 : base(x, y);
                             }});
    WriteAll("short.map", "Town\r\n");
    QDir().mkdir(QStringLiteral("folder.map"));
    // The codes are 0 for the same, 1 for different and 2 for trouble. `out` is compared in full,
    // while `err` is only searched for; an empty `err` asks for silence.
    struct Case {
        QStringList args;
        int code;
        QByteArray out;
        QByteArray err; // a part of standard error
    };
    const Case cases[] = {
        {{"a.map", "same.map"}, 0, "", ""},
        {{"a.map", "a.map"}, 0, "", ""},
        {{"a.map", "cells.map"},
         1,
         "row 1, columns 2-4: 04 00 01 -> -03 -04 -05\n"
         "row 3, column 0: 01 -> -80000000\n"
         "4 cells changed in 2 runs\n",
         ""},
        {{"a.map", "renamed.map"},
         1,
         "name: \"Town\" -> \"Caf\\xE9\"\n0 cells changed in 0 runs\n",
         ""},
        {{"a.map", "resized.map"},
         1,
         "size: 6 x 4 -> 4 x 5\nrow 2, column 3: 02 -> 09\n1 cell changed in 1 run\n",
         ""},
        {{"a.map", "none.map"},
         2,
         "",
         "ReadFile() error: Can't load map. \"none.map\": No such file or directory"},
        {{"short.map", "a.map"}, 2, "", "\"short.map\": Not a map"},
        {{"a.map", "folder.map"}, 2, "", "\"folder.map\": Is a folder"},
        {{"a.map"}, 2, "", "missing arguments"},
        {{"a.map", "a.map", "a.map"}, 2, "", "too many arguments"},
        {{"a.map", "cells.map", "--png", "a.map"},
         2,
         "",
         "The output is the same file as the input"},
        {{"a.map", "cells.map", "--png", "x.png", "--tileset", "none.bmp"}, 2, "", "\"none.bmp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun run = RunCli(QStringList{QStringLiteral("diff")} + c.args);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
        // An empty text is contained in any output, so contains() would pass whatever was printed;
        // silence has to be tested by itself.
        if (c.err.isEmpty())
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        else
            EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
    }
    // A listing that can't be written is trouble, not a difference.
    const CliRun full =
        RunProgram(QStringLiteral("/bin/sh"),
                   {"-c", "exec \"$0\" diff a.map cells.map >/dev/full", BRINDLE_CLI});
    // Writes to /dev/full fail as on a full disk. The two maps differ, so a tool that ignored the
    // failed write would return 1 here. The path of the tool reaches the shell as $0.
    EXPECT_EQ(full.code, 2);
    EXPECT_TRUE(full.err.contains("can't write the output")) << full.err.toStdString();
    // The case with the missing tileset named x.png as its picture and must not leave such a file
    // behind.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("x.png")));
    EXPECT_EQ(ReadAll("a.map"), MapFileBytes("Town", 6, 4, base));
}

namespace {

// What the picture of the changes from `a` to `b` must be, pixel by pixel, drawn the plain
// way: each pixel from the cell it lies in.
QImage ReferencePicture(const MapDocument& a, const MapDocument& b, const QImage& tileset) {
    // The picture takes the larger size in each direction: maps of 5 x 2 and 2 x 4 cells give 5 x
    // 4 cells, or 40 x 32 pixels, including corners that belong to neither map.
    const int32_t width = std::max(a.width, b.width);
    const int32_t height = std::max(a.height, b.height);
    // A cell that only one map has doesn't count as changed. contains() is asked before at(),
    // since the outline below also looks at neighbours outside the maps, such as x - 1 = -1.
    const auto changed = [&](int32_t x, int32_t y) {
        return a.contains(x, y) && b.contains(x, y) && a.tiles.at(x, y) != b.tiles.at(x, y);
    };
    QImage picture(width * 8, height * 8, QImage::Format_RGB32);
    for (int py = 0; py < picture.height(); ++py) {
        for (int px = 0; px < picture.width(); ++px) {
            const int32_t x = px / 8, y = py / 8;
            QRgb colour = qRgb(0, 0, 0);
            if (b.contains(x, y)) {
                const int32_t t = b.tiles.at(x, y);
                // The tileset is a single column of 8 x 8 tiles, so tile 2 starts at pixel row 16.
                // A tile outside the image stays black, and the test keeps pixel() from being
                // asked beyond it.
                if (t >= 0 && t < tileset.height() / 8)
                    colour = tileset.pixel(px % 8, 8 * t + py % 8);
            } else if (a.contains(x, y) && (px + py) % 4 == 0) {
                // A cell that only `a` has is hatched over black: every fourth pixel of a row,
                // shifted by one from row to row, which makes diagonal lines.
                colour = kDiffMarkColour;
            }
            // This comes last, as the mark goes over the tile's own pixels. Only a side that faces
            // an unchanged cell is marked, so a block of changed cells gets one outline and no
            // lines within. With (1, 1) and (2, 1) both changed, the side they share, pixel
            // columns 15 and 16, gets no line.
            if (changed(x, y) &&
                ((py % 8 == 0 && !changed(x, y - 1)) || (py % 8 == 7 && !changed(x, y + 1)) ||
                 (px % 8 == 0 && !changed(x - 1, y)) || (px % 8 == 7 && !changed(x + 1, y))))
                colour = kDiffMarkColour;
            picture.setPixel(px, py, colour);
        }
    }
    return picture;
}

} // namespace

TEST_F(GitMapsCli, DiffPictureMatchesAPlainDrawingPixelForPixel) {
    ASSERT_TRUE(MakeTilesetImage(6).save(QStringLiteral("tiles.bmp"), "BMP"));
    // The tileset is read back from the file the tool will use and turned into 32-bit colour, the
    // format in which both pictures are compared.
    const QImage tileset =
        QImage(QStringLiteral("tiles.bmp")).convertToFormat(QImage::Format_RGB32);
    const CellFunction plain = [](int32_t x, int32_t y) { return (x * 3 + y) % 6; };
    struct Case {
        const char* what;
        MapSpec a, b;
        int code;
    };
    // The first case expects code 0 and still a picture. In the last, plain(1, 2) = 5 becomes 6,
    // one past the tileset's tiles 0 to 5, so that cell is black apart from the outline.
    const Case cases[] = {
        {"the same maps", {"M", 3, 2, plain}, {"M", 3, 2, plain}, 0},
        {"a block, a lone cell, tiles the tileset lacks",
         {"M", 5, 4, plain},
         {"M", 5, 4,
          [&](int32_t x, int32_t y) {
              // The 2 x 2 block moves on by one tile modulo 6, so it changes yet stays within the
              // tileset. The 99 and -7 below lie outside it and must come out black within their
              // outlines.
              if (x >= 1 && x <= 2 && y >= 1 && y <= 2)
                  return (plain(x, y) + 1) % 6;
              return x == 4 && y == 0 ? 99 : x == 0 && y == 3 ? -7 : plain(x, y);
          }},
         1},
        {"B smaller: lost cells hatched",
         {"M", 5, 4, plain},
         {"M", 3, 2, [&](int32_t x, int32_t y) { return x == 2 ? 5 : plain(x, y); }},
         1},
        {"B larger", {"M", 2, 2, plain}, {"M", 4, 3, [](int32_t x, int32_t) { return x; }}, 1},
        {"A wider, B taller: cells of neither are black",
         {"M", 5, 2, plain},
         {"M", 2, 4, [&](int32_t x, int32_t y) { return y == 0 ? 4 : plain(x, y); }},
         1},
        {"every cell changed",
         {"M", 3, 3, plain},
         {"M", 3, 3, [&](int32_t x, int32_t y) { return plain(x, y) + 1; }},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMap("a.map", c.a);
        WriteMap("b.map", c.b);
        // Without this, a run that wrote no picture could pass on the one left by the case before.
        QFile::remove(QStringLiteral("d.png"));
        const CliRun run =
            RunCli({"diff", "a.map", "b.map", "--png", "d.png", "--tileset", "tiles.bmp"});
        ASSERT_EQ(run.code, c.code) << run.err.toStdString();
        const QImage got = QImage(QStringLiteral("d.png")).convertToFormat(QImage::Format_RGB32);
        const QImage want = ReferencePicture(Read("a.map"), Read("b.map"), tileset);
        // The loop uses the coordinates of `want` on `got`, so unequal sizes must end the test
        // here.
        ASSERT_EQ(got.size(), want.size());
        int wrong = 0;
        // wrong++ is reached only where the pixels differ, so the first bad pixel is reported and
        // the rest are just counted.
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                if (got.pixel(x, y) != want.pixel(x, y) && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << ")";
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(FilesIn(QStringLiteral(".")),
              QStringList({"a.map", "b.map", "d.png", "tiles.bmp"})); // no temporary left
}

TEST_F(GitMapsCli, MergeWritesOverOursListsConflictsAndRefusesWhatWouldLoseAMap) {
    const CellFunction base = [](int32_t x, int32_t y) { return x + y; };
    WriteMap("base.map", {"Town", 4, 3, base});
    // Kept as a function because a merge without -o writes over ours.map, which then has to be
    // made again. The edit at (0, 0) is ours alone; the one at (2, 1) meets another by theirs.
    const auto ours = [&] {
        WriteMap("ours.map", {"Town", 4, 3, [&](int32_t x, int32_t y) {
                                  return x == 0 && y == 0 ? 20 : x == 2 && y == 1 ? 21 : base(x, y);
                              }});
    };
    // The edit at (3, 2) is theirs alone. At (2, 1) their 31 stands against our 21 and the base's
    // 3, which gives the one conflict, printed in hex as 1F, 15 and 03.
    WriteMap("theirs.map", {"Town", 4, 3, [&](int32_t x, int32_t y) {
                                return x == 3 && y == 2 ? 30 : x == 2 && y == 1 ? 31 : base(x, y);
                            }});
    ours();
    const QByteArray theirsBytes = ReadAll("theirs.map");

    // As git's driver: the result over OURS, our tile in the conflicting cell.
    CliRun run = RunCli({"merge", "base.map", "ours.map", "theirs.map"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err, "conflict: row 1, column 2: base 03, ours 15, theirs 1F\n"
                       "1 conflict; \"ours.map\" holds our side of it.\n");
    MapDocument merged = Read("ours.map");
    EXPECT_EQ(merged.tiles.at(0, 0), 20);
    EXPECT_EQ(merged.tiles.at(3, 2), 30);
    EXPECT_EQ(merged.tiles.at(2, 1), 21);
    EXPECT_EQ(merged.tiles.at(1, 1), 2);

    ours();
    // --theirs settles only the cell in conflict: our own edit at (0, 0) must survive it. With the
    // conflict settled the code is 0 and nothing is listed.
    run = RunCli({"merge", "base.map", "ours.map", "theirs.map", "-o", "out.map", "--theirs"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty());
    EXPECT_EQ(Read("out.map").tiles.at(2, 1), 31);
    EXPECT_EQ(Read("out.map").tiles.at(0, 0), 20);
    EXPECT_EQ(Read("ours.map").tiles.at(3, 2), base(3, 2)); // -o leaves OURS alone

    run = RunCli({"merge", "base.map", "ours.map", "theirs.map", "-o", "out.map", "--ours"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(Read("out.map").tiles.at(2, 1), 21);

    // A clean merge: theirs against itself as ours.
    run = RunCli({"merge", "base.map", "theirs.map", "theirs.map", "-o", "clean.map"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty());
    // Both sides made the same edits, which is no conflict, so the result equals either side byte
    // for byte.
    EXPECT_EQ(ReadAll("clean.map"), theirsBytes);

    // Name and size conflicts: ours kept, both listed.
    WriteMap("big.map", {"Road", 6, 3, base});
    // Both maps take their cells from base, so the cells they share agree and only name and size
    // are in conflict.
    WriteMap("tall.map", {"Cave", 4, 5, base});
    run = RunCli({"merge", "base.map", "big.map", "tall.map", "-o", "out.map"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "conflict: name: base \"Town\", ours \"Road\", theirs \"Cave\"\n"
                       "conflict: size: base 4 x 3, ours 6 x 3, theirs 4 x 5\n"
                       "2 conflicts; \"out.map\" holds our side of each.\n");
    merged = Read("out.map");
    EXPECT_EQ(merged.name, "Road");
    EXPECT_EQ(std::pair(merged.width, merged.height), std::pair(6, 3));

    // An empty BASE, as git gives when both sides added the map: every difference conflicts.
    WriteAll("empty.map", "");
    run = RunCli({"merge", "empty.map", "big.map", "tall.map", "-o", "out.map"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "conflict: name: ours \"Road\", theirs \"Cave\"\n"
                       "conflict: size: ours 6 x 3, theirs 4 x 5\n"
                       "2 conflicts; \"out.map\" holds our side of each.\n");
    // ours.map is still as ours() last wrote it, because the merges since then used -o. Without a
    // base an edit by one side can't be told from the other side's old tile, so each of the three
    // differing cells is listed, with no base part.
    run = RunCli({"merge", "empty.map", "ours.map", "theirs.map", "-o", "out.map"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "conflict: row 0, column 0: ours 14, theirs 00\n"
                       "conflict: row 1, column 2: ours 15, theirs 1F\n"
                       "conflict: row 2, column 3: ours 05, theirs 1E\n"
                       "3 conflicts; \"out.map\" holds our side of each.\n");

    // Nothing is written when an input can't be read or the output is BASE or THEIRS.
    const QByteArray before = ReadAll("ours.map");
    struct Refused {
        QStringList args;
        QByteArray err;
    };
    const Refused refused[] = {
        {{"base.map", "ours.map", "none.map"}, "\"none.map\": No such file or directory"},
        {{"base.map", "ours.map", "theirs.map", "-o", "theirs.map"},
         "The output is the same file as the input \"theirs.map\""},
        {{"base.map", "ours.map", "theirs.map", "-o", "./base.map"},
         "The output is the same file as the input \"base.map\""},
        {{"base.map", "ours.map", "theirs.map", "--ours", "--theirs"}, "--ours and --theirs"},
        {{"base.map", "ours.map"}, "missing arguments"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.args.join(QLatin1Char(' ')).toStdString());
        run = RunCli(QStringList{QStringLiteral("merge")} + r.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains(r.err)) << run.err.toStdString();
    }
    EXPECT_EQ(ReadAll("ours.map"), before);
    EXPECT_EQ(ReadAll("theirs.map"), theirsBytes);
    EXPECT_EQ(ReadAll("base.map"), MapFileBytes("Town", 4, 3, base));

    // A write that fails leaves OURS as it was.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("out")));
    run = RunCli({"merge", "base.map", "ours.map", "theirs.map", "-o", "out"});
    // This merge has a conflict, which alone would give 1; the failed write takes precedence with
    // 2.
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.startsWith("OpenFile() error: Can't save map ! \"out\""))
        << run.err.toStdString();
}

TEST_F(GitMapsCli, MergeListsExactlyTheConflictsOfRandomEdits) {
    // The merge itself is checked against its rules in map_merge_test.cpp; here the tool must
    // write that merge and list each of its conflicts, on random maps with resizes.
    static const QRegularExpression line(QStringLiteral(
        "^conflict: row (\\d+), column (\\d+): base (\\S+), ours (\\S+), theirs (\\S+)$"));
    int withConflicts = 0;
    // The trace names the seed that failed, and the same build makes the same maps from it again.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto randomMap = [&random](int32_t width, int32_t height) {
            std::vector<int32_t> cells(size_t(width * height));
            // A cell gets 0 to 2, and about one in eight is lowered by 5, to between -5 and -3.
            // With so few values the two sides often paint a cell alike, which must not count as a
            // conflict.
            for (int32_t& c : cells)
                c = int32_t(random() % 3) - (random() % 8 == 0 ? 5 : 0);
            // `cells` and `width` are captured by copy, since the returned function is called
            // after these locals are gone.
            return MapSpec{"M", width, height, [cells, width](int32_t x, int32_t y) {
                               return cells[size_t(y * width + x)];
                           }};
        };
        const MapSpec base = randomMap(5, 4);
        WriteMap("base.map", base);
        // Each call draws from the shared generator, so calling ours before theirs decides which
        // map each gets. About one side in three takes a new width and height of 2 to 7 each; the
        // others stay at 5 x 4.
        const auto side = [&](const QString& path) {
            const bool resize = random() % 3 == 0;
            const int32_t w = resize ? int32_t(2 + random() % 6) : 5;
            const int32_t h = resize ? int32_t(2 + random() % 6) : 4;
            const MapSpec edits = randomMap(w, h);
            std::vector<bool> painted(size_t(w * h));
            // vector<bool> hands out proxy objects instead of references to bool, so the loop
            // needs auto&& to write through them.
            for (auto&& p : painted)
                p = random() % 3 == 0;
            WriteMap(path, {"M", w, h, [&](int32_t x, int32_t y) {
                                if (painted[size_t(y * w + x)])
                                    return edits.cell(x, y);
                                // An unpainted cell keeps the tile of base, and one that base
                                // doesn't have becomes 0.
                                return x < 5 && y < 4 ? base.cell(x, y) : 0;
                            }});
        };
        side("ours.map");
        side("theirs.map");
        const MapMerge want = MergeMaps(Read("base.map"), Read("ours.map"), Read("theirs.map"));
        const CliRun run = RunCli({"merge", "base.map", "ours.map", "theirs.map", "-o", "out.map"});
        ASSERT_EQ(run.code, want.clean() ? 0 : 1) << run.err.toStdString();
        withConflicts += !want.cells.empty();
        // The function called on the spot writes the expected map to memory, so whole files are
        // compared, not just cells. It returns a copy of the bytes, which stays valid after the
        // buffer is gone.
        EXPECT_EQ(ReadAll("out.map"), [&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            WriteMapFile(buffer, want.result);
            return buffer.data();
        }());
        // Only the lines about cells fit the pattern; those about size and the closing count are
        // left out, as want.cells holds cells alone.
        std::vector<QString> listed;
        for (const QByteArray& l : run.err.split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromLatin1(l));
            if (m.hasMatch())
                listed.push_back(m.captured(0));
        }
        // The lengths must agree before want.cells is indexed by the positions in `listed`. Lines
        // are compared position by position, so their order counts too.
        ASSERT_EQ(listed.size(), want.cells.size()) << run.err.toStdString();
        for (size_t i = 0; i < listed.size(); ++i) {
            const CellConflict& c = want.cells[i];
            EXPECT_EQ(listed[i],
                      QStringLiteral("conflict: row %1, column %2: base %3, ours %4, theirs %5")
                          .arg(c.y)
                          .arg(c.x)
                          .arg(QString::fromLatin1(CellText(c.base)),
                               QString::fromLatin1(CellText(c.ours)),
                               QString::fromLatin1(CellText(c.theirs))));
        }
    }
    // Makes sure that the rounds prove something: at least 4 of the 24 seeds must lead to a
    // conflict in a cell.
    EXPECT_GE(withConflicts, 4);
}

namespace {

// A repository in the test's folder, set up as the README's "Maps in git" says, with the real
// git and the brindle-cli under test first on the PATH.
class GitMaps : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        env = NoDisplay();
        // Git runs its diff and merge drivers through a shell that searches this PATH, so the
        // folder of the tool under test goes ahead of any installed copy.
        env.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(BRINDLE_CLI)).absolutePath() +
                                               QLatin1Char(':') +
                                               env.value(QStringLiteral("PATH")));
        // Nothing from the machine's or the user's git configuration.
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
        // A commit needs a name and an address, and the settings above hide the user's own.
        env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Tester"));
        env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("tester@example.org"));
        env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Tester"));
        env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("tester@example.org"));
        // Keeps git's messages in English on any machine, as the tests search for texts such as
        // "CONFLICT (content)".
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // -b fixes the name that PaintOnBranch starts from, whatever git would call its first
        // branch by default.
        ASSERT_EQ(Git({"init", "-q", "-b", "main"}).code, 0);

        const QString readme =
            QString::fromUtf8(ReadAll(QStringLiteral(BRINDLE_SOURCE_DIR "/README.md")));
        const qsizetype start = readme.indexOf(QStringLiteral("\n## Maps in git\n"));
        ASSERT_GE(start, 0);
        // The search for the next heading resumes at start + 1, or it would find the section's own
        // heading as its end.
        const QString section =
            readme.mid(start, readme.indexOf(QStringLiteral("\n## "), start + 1) - start);
        // The lazy group stops at the first closing fence, and the option lets the dot run across
        // line breaks.
        static const QRegularExpression attributes(QStringLiteral("```gitattributes\n(.*?)```"),
                                                   QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch lines = attributes.match(section);
        ASSERT_TRUE(lines.hasMatch());
        WriteAll(".gitattributes", lines.captured(1).toUtf8());
        int configured = 0;
        for (const QString& line : section.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QStringLiteral("git config ")))
                continue;
            // Run through the shell, so the quoting in the README works as it does for a reader
            // who pastes the line. A command has to fit on one line, since only lines that begin
            // with "git config " are taken.
            const CliRun run = RunProgram(QStringLiteral("/bin/sh"), {"-c", line}, env);
            ASSERT_EQ(run.code, 0) << line.toStdString() << run.err.toStdString();
            ++configured;
        }
        // The exact count makes a command that was added, lost or reworded in the README show up
        // here and not as a puzzling merge later.
        ASSERT_EQ(configured, 2);

        ASSERT_TRUE(QDir().mkdir(QStringLiteral("map")));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(BRINDLE_SOURCE_DIR "/example/map/village.map"), kVillage));
        village = Read(kVillage);
        // This takes in .gitattributes as well as the map, so branches made from main carry the
        // attributes too.
        ASSERT_EQ(Git({"add", "."}).code, 0);
        ASSERT_EQ(Git({"commit", "-q", "-m", "The village"}).code, 0);
    }

    CliRun Git(const QStringList& args) { return RunProgram(QStringLiteral("git"), args, env); }
    // On a new branch from main: the village with one cell painted, committed.
    void PaintOnBranch(const QString& branch, int32_t x, int32_t y, int32_t tile) {
        // Starting from main each time makes that commit the merge base of two such branches.
        // `tile` must differ from what the cell holds, or the commit has nothing to record and
        // fails.
        ASSERT_EQ(Git({"checkout", "-q", "-b", branch, "main"}).code, 0);
        MapDocument doc = Read(kVillage);
        doc.tiles.at(x, y) = tile;
        ASSERT_TRUE(SaveMapFile(kVillage, doc));
        ASSERT_EQ(Git({"commit", "-q", "-a", "-m", branch}).code, 0);
    }

    const QString kVillage = QStringLiteral("map/village.map");
    QProcessEnvironment env;
    // The map as committed on main, from which the tests work out the tiles they paint and the
    // results they expect.
    MapDocument village;
};

} // namespace

TEST_F(GitMaps, BranchesPaintingOppositeCornersMergeAndDiffShowsTheRows) {
    const int32_t right = village.width - 1, bottom = village.height - 1;
    const int32_t topLeft = village.tiles.at(0, 0) + 1;
    const int32_t bottomRight = village.tiles.at(right, bottom) + 2;
    PaintOnBranch(QStringLiteral("top-left"), 0, 0, topLeft);
    PaintOnBranch(QStringLiteral("bottom-right"), right, bottom, bottomRight);
    ASSERT_EQ(Git({"checkout", "-q", "top-left"}).code, 0);
    const CliRun merge = Git({"merge", "-q", "-m", "Both corners", "bottom-right"});
    ASSERT_EQ(merge.code, 0) << merge.out.toStdString() << merge.err.toStdString();

    const MapDocument merged = Read(kVillage);
    ASSERT_EQ(std::pair(merged.width, merged.height), std::pair(village.width, village.height));
    EXPECT_EQ(merged.name, village.name);
    for (int32_t y = 0; y < village.height; ++y)
        for (int32_t x = 0; x < village.width; ++x)
            EXPECT_EQ(merged.tiles.at(x, y), x == 0 && y == 0            ? topLeft
                                             : x == right && y == bottom ? bottomRight
                                                                         : village.tiles.at(x, y))
                << x << ", " << y;
    // An empty status means that the merge was committed and that the driver left no stray file
    // beside the map.
    EXPECT_EQ(Git({"status", "--porcelain"}).out, "");

    // git diff of the merge against main, and of a change in the working tree, shows the map
    // as rows: the rows that changed and no others.
    const auto changedRows = [](const QByteArray& diff) {
        // A line such as "-row 3: 00 01" is cut at the colon to "-row 3". Unchanged rows shown as
        // context begin with a space and so don't match.
        QList<QByteArray> rows;
        for (const QByteArray& l : diff.split('\n'))
            if (l.startsWith("-row ") || l.startsWith("+row "))
                rows << l.left(l.indexOf(':'));
        return rows;
    };
    CliRun diff = Git({"diff", "main", "HEAD"});
    ASSERT_EQ(diff.code, 0) << diff.err.toStdString();
    EXPECT_FALSE(diff.out.contains("Binary files"));
    EXPECT_EQ(changedRows(diff.out),
              QList<QByteArray>({"-row 0", "+row 0", "-row " + QByteArray::number(bottom),
                                 "+row " + QByteArray::number(bottom)}))
        << diff.out.toStdString();
    MapDocument edited = merged;
    edited.tiles.at(5, 3) = -1;
    ASSERT_TRUE(SaveMapFile(kVillage, edited));
    diff = Git({"diff"});
    EXPECT_EQ(changedRows(diff.out), QList<QByteArray>({"-row 3", "+row 3"}))
        << diff.out.toStdString();
    // The name and size lines come ahead of the rows, so row 3 is piece 5, counted from 0. It is
    // looked for between line breaks, so the whole row must match.
    const QByteArray newRow = MapCellsText(edited).split('\n')[2 + 3];
    EXPECT_TRUE(diff.out.contains("\n+" + newRow + "\n")) << diff.out.toStdString();
}

TEST_F(GitMaps, BranchesPaintingOneCellDifferentlyStopWithTheCellListed) {
    const int32_t was = village.tiles.at(7, 5);
    PaintOnBranch(QStringLiteral("ours"), 7, 5, was + 1);
    PaintOnBranch(QStringLiteral("theirs"), 7, 5, was + 2);
    ASSERT_EQ(Git({"checkout", "-q", "ours"}).code, 0);
    const CliRun merge = Git({"merge", "-m", "Both", "theirs"});
    EXPECT_NE(merge.code, 0);
    // The driver's lines and git's own may come on different streams, so both are searched as one
    // text.
    const QByteArray said = merge.out + merge.err;
    EXPECT_TRUE(said.contains("conflict: row 5, column 7: base " + CellText(was) + ", ours " +
                              CellText(was + 1) + ", theirs " + CellText(was + 2) + "\n"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("CONFLICT (content): Merge conflict in map/village.map"));
    EXPECT_EQ(Git({"status", "--porcelain"}).out, "UU map/village.map\n");
    // The map in the working tree holds our tile there and is a whole map.
    const MapDocument merged = Read(kVillage);
    EXPECT_EQ(merged.tiles.at(7, 5), was + 1);
    // Comparing the whole grid shows that only (7, 5) differs from main and that no conflict marks
    // were written into the file.
    MapDocument expected = village;
    expected.tiles.at(7, 5) = was + 1;
    EXPECT_EQ(merged.tiles.cells, expected.tiles.cells);
}

TEST_F(GitMaps, BothBranchesAddingAMapMergeWhatTheyHoldAlike) {
    const int32_t was = village.tiles.at(2, 9);
    for (const int32_t tile : {was + 1, was + 2}) {
        const QString branch = tile == was + 1 ? QStringLiteral("ours") : QStringLiteral("theirs");
        // Both branches start from main, where cave.map doesn't exist, so the merge has no common
        // version of it and git hands the driver an empty base.
        ASSERT_EQ(Git({"checkout", "-q", "-b", branch, "main"}).code, 0);
        MapDocument cave = village;
        cave.tiles.at(2, 9) = tile;
        ASSERT_TRUE(SaveMapFile(QStringLiteral("map/cave.map"), cave));
        // The file is new, so it has to be added by name; the -a that PaintOnBranch relies on
        // takes in tracked files only.
        ASSERT_EQ(Git({"add", "map/cave.map"}).code, 0);
        ASSERT_EQ(Git({"commit", "-q", "-m", branch}).code, 0);
    }
    ASSERT_EQ(Git({"checkout", "-q", "ours"}).code, 0);
    const CliRun merge = Git({"merge", "-m", "Both", "theirs"});
    EXPECT_NE(merge.code, 0);
    const QByteArray said = merge.out + merge.err;
    // The line has no base part. The count of 1 right after it shows that the other cells, alike
    // on both sides, were merged without a conflict.
    EXPECT_TRUE(said.contains("conflict: row 9, column 2: ours " + CellText(was + 1) + ", theirs " +
                              CellText(was + 2) + "\n1 conflict;"))
        << said.toStdString();
    EXPECT_EQ(Git({"status", "--porcelain"}).out, "AA map/cave.map\n");
    MapDocument expected = village;
    expected.tiles.at(2, 9) = was + 1;
    EXPECT_EQ(Read(QStringLiteral("map/cave.map")).tiles.cells, expected.tiles.cells);
}
