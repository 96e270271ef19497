#include "map/map_export.h"
#include "tests/test_support.h"

#include <QProcess>

namespace {

class CliTest : public InTempDir {
  protected:
    int Run(const QStringList& args, QByteArray* out = nullptr) {
        QProcess process;
        process.start(QStringLiteral(BRINDLE_CLI), args);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (out)
            *out = process.readAllStandardOutput();
        errors = process.readAllStandardError();
        return process.exitCode();
    }
    // A 12 x 8 map named "Two Tiles" whose left half is tile 1 and right half tile 2.
    void WriteMap() {
        WriteAll("two.map", MapFileBytes("Two Tiles", 12, 8,
                                         [](int32_t x, int32_t) { return x < 6 ? 1 : 2; }));
    }
    QByteArray errors;
};

} // namespace

TEST_F(CliTest, InfoExportAndScreenshot) {
    WriteMap();
    QByteArray out;
    ASSERT_EQ(Run({"info", "two.map"}, &out), 0) << errors.toStdString();
    EXPECT_EQ(out, "name: Two Tiles\nwidth: 12\nheight: 8\n");

    ASSERT_EQ(Run({"export", "two.map", "two.z80"}), 0) << errors.toStdString();
    const QList<QByteArray> lines = ReadAll("two.z80").split('\n');
    ASSERT_EQ(lines.size(), 11); // ten lines, each ended by CR LF
    EXPECT_EQ(lines[0], "map_two_tiles:\r");
    EXPECT_EQ(lines[1], "\t.db $0C,$08\r");
    EXPECT_EQ(lines[2], "\t.db $01,$01,$01,$01,$01,$01,$02,$02,$02,$02,$02,$02\r");

    ASSERT_TRUE(MakeTilesetImage(4).save("tiles.bmp", "BMP"));
    ASSERT_EQ(Run({"screenshot", "two.map", "two.png", "tiles.bmp"}), 0) << errors.toStdString();
    const QImage shot(QStringLiteral("two.png"));
    ASSERT_EQ(shot.size(), QSize(96, 64));
    EXPECT_EQ(shot.pixel(3, 3), TileColour(1));
    EXPECT_EQ(shot.pixel(90, 60), TileColour(2));
}

TEST_F(CliTest, FailuresEndWithAnErrorCode) {
    EXPECT_EQ(Run({"info", "missing.map"}), 1);
    EXPECT_EQ(errors, "ReadFile() error: Can't load map.\n");
    WriteMap();
    EXPECT_EQ(Run({"screenshot", "two.map", "two.png"}), 1) << "no tileset here";
    EXPECT_FALSE(QFile::exists("two.png"));
    EXPECT_EQ(Run({"export", "two.map", "no/such/folder/two.z80"}), 1);
    EXPECT_EQ(Run({"frobnicate", "two.map"}), 2);
    EXPECT_EQ(Run({}), 2);
}
