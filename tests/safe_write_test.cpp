// Every file the editor and brindle-cli write goes through the safe write (io/safe_file.h):
// a write that fails once it has begun (a full disk) keeps the old file byte for byte,
// leaves no temporary file beside it and says why.
#include "map/map_export.h"
#include "map/map_file.h"
#include "project/project_database.h"
#include "project/settings_include.h"
#include "tests/test_support.h"
#include "view/screenshot.h"

namespace {

MapDocument Map(int32_t side) {
    MapDocument doc;
    ResetMapDocument(doc, "Big", side, side);
    for (int32_t x = 0; x < side; ++x)
        for (int32_t y = 0; y < side; ++y)
            doc.tiles.at(x, y) = (x * 7 + y) % 40;
    return doc;
}

struct Caller {
    const char* what;
    QString file;
    rlim_t limit; // bytes this process may write while the caller runs
    std::function<bool(QString* error)> write;
};

class SafeWriteCallers : public InTempDir {};

} // namespace

TEST_F(SafeWriteCallers, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    Tileset tileset;
    tileset.image = MakeTilesetImage(40);
    ProjectSettings settings;
    settings.new_game_map = QByteArray(4096, 'm'); // the rewritten data.ini outgrows the limit
    const Caller callers[] = {
        // A map that fits the write buffer fails when the file is closed, a larger one while
        // it is written.
        {"map, small", QStringLiteral("level.map"), 64,
         [](QString* error) { return SaveMapFile(QStringLiteral("level.map"), Map(12), error); }},
        {"map, large", QStringLiteral("level.map"), 64,
         [](QString* error) { return SaveMapFile(QStringLiteral("level.map"), Map(200), error); }},
        {"export", QStringLiteral("level.z80"), 32,
         [](QString* error) { return ExportMapFile(QStringLiteral("level.z80"), Map(12), error); }},
        {"screenshot", QStringLiteral("shot.png"), 4096,
         [](QString* error) {
             return WriteScreenshot(QStringLiteral("shot.png"), NoiseImage(256, 256), error);
         }},
        {"brindle-cli's screenshot", QStringLiteral("shot.png"), 4096,
         [&tileset](QString* error) {
             return WriteMapScreenshot(QStringLiteral("shot.png"), Map(100), tileset, error);
         }},
        {"settings.inc", QStringLiteral("settings.inc"), 16,
         [&settings](QString* error) { return WriteSettingsInclude(settings, QString(), error); }},
        {"data.ini", QStringLiteral("data.ini"), 1024,
         [&settings](QString* error) { return WriteProjectSettings(settings, QString(), error); }},
    };
    // The old file: a database with its group, which every caller's file may stand for.
    const QByteArray old = "[Project]\r\nNew game map = map\\town.map\r\n";
    for (const Caller& caller : callers) {
        SCOPED_TRACE(caller.what);
        WriteAll(caller.file, old);
        QString reason;
        bool written = true;
        {
            FileSizeLimit limit(caller.limit); // nothing is checked before it is lifted again
            ASSERT_TRUE(limit.active());
            written = caller.write(&reason);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(reason, "File too large");
        EXPECT_EQ(ReadAll(caller.file), old);
        EXPECT_EQ(FilesIn(dir.path()), QStringList{caller.file});
        ASSERT_TRUE(QFile::remove(caller.file));
    }
}
