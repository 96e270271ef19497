// The live tileset's watching, with the real kernel events and with the toolkit's watcher that
// stands in for them elsewhere: the file written in place, renamed into place, cut short,
// written in bursts by a writer that keeps it open, and its whole folder removed, renamed away
// or renamed into place.
#include "shell/live_tileset.h"
#include "tests/test_support.h"
#include "view/editor.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

namespace {

QByteArray BitmapBytes(int count) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    MakeTilesetImage(count).save(&buffer, "BMP");
    return bytes;
}

void Rename(const char* from, const char* to) {
    ASSERT_EQ(std::rename(from, to), 0) << from;
}

class LiveTilesetTest : public InTempDir,
                        public ::testing::WithParamInterface<TilesetWatch::Source> {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        ASSERT_TRUE(QDir().mkdir("tiles"));
        WriteAll(tiles, BitmapBytes(8));
        editor.tileset.image = MakeTilesetImage(8);
        live = std::make_unique<LiveTileset>(
            editor, tiles, [this] { return mayReload; }, nullptr, GetParam());
    }
    void TearDown() override {
        live.reset();
        InTempDir::TearDown();
    }
    bool kernel() const { return live->watch().source() == TilesetWatch::Source::KernelEvents; }
    // Waits, at most 10 s, for the tileset of `count` tiles.
    bool TilesBecome(int count) {
        return QTest::qWaitFor([&] { return editor.tileset.fullTiles() == count; }, 10000);
    }
    // Lets every event and settle time pass that a change could bring.
    void Quiet() { QTest::qWait(2 * LiveTileset::kSettleMs); }

    const QString tiles = QStringLiteral("tiles/tiles.bmp");
    Editor editor;
    bool mayReload = true;
    std::unique_ptr<LiveTileset> live;
};

} // namespace

TEST_P(LiveTilesetTest, UsesTheKernelsEventsWhereTheyAreToBeHad) {
    EXPECT_EQ(live->watch().source(), GetParam());
    const QStringList watched = live->watchedPaths();
    for (const QString& path :
         {QDir::current().absolutePath(), QFileInfo("tiles").absoluteFilePath(),
          QFileInfo(tiles).absoluteFilePath()})
        EXPECT_TRUE(watched.contains(path)) << path.toStdString();
}

// The file is followed when its folder is removed and made again, renamed away and replaced,
// or another folder is renamed into its place; the folder renamed away is not followed.
TEST_P(LiveTilesetTest, FollowsTheFileThroughReplacedFolders) {
    WriteAll(tiles, BitmapBytes(9)); // in place
    ASSERT_TRUE(TilesBecome(9));
    WriteAll("tiles/tiles.bmp.new", BitmapBytes(10)); // renamed into place
    Rename("tiles/tiles.bmp.new", "tiles/tiles.bmp");
    ASSERT_TRUE(TilesBecome(10));

    // rm -rf tiles, then a new one.
    ASSERT_TRUE(QDir("tiles").removeRecursively());
    Quiet();
    EXPECT_EQ(editor.tileset.fullTiles(), 10) << "a missing file changes nothing";
    ASSERT_TRUE(QDir().mkdir("tiles"));
    WriteAll(tiles, BitmapBytes(11));
    ASSERT_TRUE(TilesBecome(11));

    // mv tiles tiles.old, then a new tiles/tiles.bmp; the old folder is no longer followed.
    Rename("tiles", "tiles.old");
    ASSERT_TRUE(QDir().mkdir("tiles"));
    WriteAll(tiles, BitmapBytes(12));
    ASSERT_TRUE(TilesBecome(12));
    WriteAll("tiles.old/tiles.bmp", BitmapBytes(3));
    Quiet();
    EXPECT_EQ(editor.tileset.fullTiles(), 12);

    // A whole folder renamed into place, its file closed long before: read at once.
    ASSERT_TRUE(QDir().mkdir("unpacked"));
    WriteAll("unpacked/tiles.bmp", BitmapBytes(13));
    Quiet();
    ASSERT_TRUE(QDir("tiles").removeRecursively());
    Rename("unpacked", "tiles");
    ASSERT_TRUE(TilesBecome(13));
    // And written in place again there.
    WriteAll(tiles, BitmapBytes(14));
    ASSERT_TRUE(TilesBecome(14));
}

// A file closed cut short changes nothing until it is whole; a writer that keeps the file open
// and writes it in bursts is followed once the bursts settle. With the kernel's events a
// closed file is read on its close, without waiting; an open one only after the settle time.
TEST_P(LiveTilesetTest, ACutShortFileWaitsAndABurstWriterIsFollowed) {
    const QByteArray bitmap = BitmapBytes(16);
    WriteAll(tiles, bitmap.left(bitmap.size() / 3));
    Quiet();
    EXPECT_EQ(editor.tileset.fullTiles(), 8);
    EXPECT_FALSE(live->waiting());

    QSignalSpy finished(&live->watch(), &TilesetWatch::finished);
    QFile writer(tiles);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(writer.write(bitmap.left(bitmap.size() / 2)), bitmap.size() / 2);
    ASSERT_TRUE(writer.flush());
    Quiet();
    EXPECT_EQ(editor.tileset.fullTiles(), 8) << "half a bitmap";
    ASSERT_EQ(writer.write(bitmap.mid(bitmap.size() / 2)), bitmap.size() - bitmap.size() / 2);
    ASSERT_TRUE(writer.flush());
    ASSERT_TRUE(TilesBecome(16)) << "followed while the writer keeps the file open";
    if (kernel()) {
        EXPECT_EQ(finished.count(), 0) << "no writer had finished";
    }
    writer.close();

    // Closed: the kernel tells the close itself, and no settle time runs.
    if (kernel()) {
        WriteAll(tiles, BitmapBytes(5));
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 10000));
        EXPECT_EQ(editor.tileset.fullTiles(), 5) << "read on the close";
        EXPECT_FALSE(live->settling());
    }
}

// The reload never comes while it may not (a stroke or a dialog runs): it waits for retry().
TEST_P(LiveTilesetTest, WaitsWhileItMayNotReload) {
    mayReload = false;
    WriteAll(tiles, BitmapBytes(6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->waiting(); }, 10000));
    Quiet();
    EXPECT_EQ(editor.tileset.fullTiles(), 8);
    mayReload = true;
    live->retry();
    EXPECT_EQ(editor.tileset.fullTiles(), 6);
}

INSTANTIATE_TEST_SUITE_P(Sources, LiveTilesetTest,
                         ::testing::Values(TilesetWatch::Source::KernelEvents,
                                           TilesetWatch::Source::ToolkitWatcher),
                         [](const auto& info) {
                             return info.param == TilesetWatch::Source::KernelEvents
                                        ? "KernelEvents"
                                        : "ToolkitWatcher";
                         });
