/*
 * Tests the command that changes a map's name and size, run through the shell's menu with scripted
 * dialogs. OK applies the edit in memory, saves the map and resets the view. When the save fails,
 * the map's file is read back, which undoes the edit; when that fails too, the edit stays in
 * memory as unsaved. Replies and file paths must be queued before the command that uses them.
 */
#include "tests/shell_fixture.h"

#include <QFile>
#include <csignal>
#include <sys/resource.h>

namespace {

class MapParametersTest : public ShellTest {
  protected:
    // A map with tile x + 10 y in every cell, so moved cells show.
    void Pattern() {
        for (int x = 0; x < editor->doc.width; ++x)
            for (int y = 0; y < editor->doc.height; ++y)
                editor->doc.tiles.at(x, y) = x + 10 * y;
    }
    // The reply is queued first because the menu command asks for it while it runs.
    void Parameters(const QByteArray& name, int width, int height) {
        dialogs.replies.push_back(MapDialogValues{name, width, height});
        Menu(CommandId::MapParameters);
    }
};

} // namespace

TEST_F(MapParametersTest, ShrinkingAndGrowingKeepTheTopLeftCorner) {
    NewMap("town", 20, 10);
    Pattern();
    // The map has no file yet, so the save that follows OK asks for one. The path is given without
    // its extension and ends up as town.map.
    prompter.files.push_back(path("map/town"));
    Parameters("village", 12, 8);
    EXPECT_EQ(dialogs.shown.back().first, "Parameters");
    EXPECT_EQ(dialogs.shown.back().second.name, "town");
    EXPECT_EQ(dialogs.shown.back().second.width, 20);
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    EXPECT_EQ(editor->doc.filePath, path("map/town.map"));
    EXPECT_EQ(editor->doc.name, "village");
    EXPECT_EQ(editor->doc.width, 12);
    // Cell (11, 7) is the last one kept, and its pattern value is 11 + 70 = 81.
    EXPECT_EQ(editor->doc.tiles.at(11, 7), 81);
    EXPECT_EQ(QFile(path("map/town.map")).size(), 7 + 2 + 8 + 4 * 96);
    // A cell covers 8 by 8 pixels of the layer, so 12 by 8 cells give 96 by 64.
    EXPECT_EQ(editor->layer.size(), QSize(96, 64));

    Parameters("village", 20, 10);
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    // Cells cut off by the shrinking do not return: (12, 0) held 12 before and is 0 now.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(editor->doc.tiles.at(x, y), x < 12 && y < 8 ? x + 10 * y : 0);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(MapParametersTest, OkWithNothingChangedStillSavesAndResetsTheView) {
    NewMap();
    prompter.files.push_back(path("map/town"));
    Button(CommandId::Save);
    // With the file gone, its presence after OK proves a new save even though no value changed.
    QFile::remove(path("map/town.map"));
    // Zoom and tool are moved away from their defaults so that the reset becomes visible.
    Button(CommandId::Zoom3);
    Button(CommandId::Fill);
    Parameters("town", 12, 8);
    EXPECT_TRUE(QFile::exists(path("map/town.map")));
    EXPECT_EQ(editor->state.zoom, 1);
    EXPECT_EQ(editor->state.currentTool, ToolKind::Pen);
    EXPECT_TRUE(Pressed(CommandId::Pen));
    EXPECT_EQ(editor->docState, DocumentState::Saved);
}

TEST_F(MapParametersTest, NeverSavedMapWithTheFileDialogCancelled) {
    NewMap("town", 12, 8);
    Pattern();
    Parameters("town", 15, 9); // no file given: the dialog is cancelled
    EXPECT_EQ(prompter.shown.front().title, "Save as...");
    // Cancelling leaves the map without a path, so reading back fails and gives this message. The
    // edit is kept in its new size.
    EXPECT_EQ(prompter.messages(), QStringList({"ReadFile() error: Can't load map."}));
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_TRUE(Enabled(CommandId::Save));
    EXPECT_TRUE(editor->doc.filePath.isEmpty());
    EXPECT_EQ(editor->doc.width, 15);
    EXPECT_EQ(editor->doc.tiles.at(11, 7), 81);
    EXPECT_EQ(editor->layer.size(), QSize(120, 72));
    EXPECT_TRUE(shell->workspace()->isBuilt());
}

TEST_F(MapParametersTest, FailedSaveReadsBackTheLastSave) {
    NewMap("town", 12, 8);
    prompter.files.push_back(path("map/town"));
    Button(CommandId::Save);
    const QByteArray saved = ReadAll(path("map/town.map"));
    {
        FileSizeLimit limit(64); // the resized map no longer fits
        // The limit stops writing but not reading: the old file of 398 bytes is larger than 64 and
        // is still loaded back.
        Parameters("renamed", 100, 100);
    }
    EXPECT_EQ(prompter.messages(), QStringList({"OpenFile() error: Can't save map !"}));
    EXPECT_EQ(ReadAll(path("map/town.map")), saved);
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    EXPECT_EQ(editor->doc.name, "town");
    EXPECT_EQ(editor->doc.width, 12);
}

TEST_F(MapParametersTest, FailedSaveAndUnreadableOldFileKeepsTheEditInMemory) {
    NewMap("town", 12, 8);
    prompter.files.push_back(path("map/town"));
    Button(CommandId::Save);
    // The folder goes away: neither saving nor reading back can succeed.
    QDir(path("map")).removeRecursively();
    Parameters("renamed", 30, 20);
    EXPECT_EQ(prompter.messages(), QStringList({"OpenFile() error: Can't save map !",
                                                "ReadFile() error: Can't load map."}));
    // The map was saved before, but its content now exists in memory alone, so it must count as
    // unsaved.
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_EQ(editor->doc.name, "renamed");
    EXPECT_EQ(editor->doc.width, 30);
    EXPECT_EQ(editor->layer.size(), QSize(240, 160));
}

TEST_F(MapParametersTest, CancelChangesNothing) {
    NewMap("town", 12, 8);
    Button(CommandId::Zoom2);
    // An empty reply stands for Cancel. The zoom of 2 must survive, whereas OK would have set it
    // to 1.
    dialogs.replies.push_back(std::nullopt);
    Menu(CommandId::MapParameters);
    EXPECT_EQ(editor->doc.name, "town");
    EXPECT_EQ(editor->state.zoom, 2);
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_TRUE(prompter.shown.empty());
}
