/*
 * Drives the whole editor through its menu items, toolbar buttons and canvas events, then checks
 * document state, view state, written files and recorded messages. Each test first queues what the
 * user will answer (prompter.answers for boxes, prompter.files for file dialogs, dialogs.replies
 * for the map dialog) and only then issues the command, because the command uses those replies
 * while it runs. What was shown stays recorded for the length of a test, so message counts add up
 * over several commands. Tests of quitting post their actions with a timer before RunMainLoop,
 * which does not return until the loop ends. Two groups stand outside the fixture: the window
 * geometry arithmetic and a start without a tileset.
 */
#include "map/map_file.h"
#include "tests/shell_fixture.h"
#include "tests/view_fixture.h"
#include "view/map_canvas.h"
#include "view/picker_canvas.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

namespace {

// Close, Quit and Open ask with exactly this text. New words its question differently, so the test
// for New spells out its own string.
const QString kUnsaved = QStringLiteral("Error: Current map isn't saved. Do it now ?");

// Gives every cell the same tile number, so a test can tell which file was loaded, or whether it
// was rewritten, from a single value or a byte comparison.
QByteArray MapBytes(const QByteArray& name, int width, int height, int32_t fill) {
    return MapFileBytes(name, width, height, [fill](int32_t, int32_t) { return fill; });
}

} // namespace

// The start-up flag of the command table is checked twice: against the live window, and against a
// list written out by hand.
TEST_F(ShellTest, StartsWithOnlyTheCommandsThatNeedNoMap) {
    EXPECT_EQ(window->windowTitle(), "Brindle v0.1");
    EXPECT_EQ(window->size(), QSize(800, 500));
    EXPECT_EQ(window->minimumSize(), QSize(800, 500));
    EXPECT_FALSE(window->windowIcon().isNull());
    for (const CommandInfo& c : Commands()) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Enabled(c.id), c.enabledAtStartUp);
        if (c.button == ButtonKind::Toggle) {
            EXPECT_FALSE(Pressed(c.id));
        }
    }
    // Kept independent of the command table. If only the window were compared with the table, a
    // wrong flag would agree with itself.
    const std::vector<CommandId> available = {CommandId::New,
                                              CommandId::Open,
                                              CommandId::Quit,
                                              CommandId::ProjectParameters,
                                              CommandId::CreaturesEditor,
                                              CommandId::AttacksEditor,
                                              CommandId::About};
    for (const CommandInfo& c : Commands())
        EXPECT_EQ(c.enabledAtStartUp,
                  std::find(available.begin(), available.end(), c.id) != available.end());
    // 8 commands under File, 12 under Tools and 1 under Help. Adding a command means changing this
    // count as well as the menu and toolbar strings of the layout test.
    EXPECT_EQ(Commands().size(), 21u);
    EXPECT_FALSE(window->menuAction(CommandId::Grid)->isChecked());
    EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr);
    // Zoom is 0 while no map has been opened; opening one sets it to 1.
    EXPECT_EQ(editor->state.zoom, 0);
    EXPECT_EQ(editor->docState, DocumentState::NoMap);
    EXPECT_EQ(prompter.owner, window) << "the boxes and file dialogs belong to the main window";
    // The prompter is a fixture member declared before the shell, so it outlives the shell's
    // window. Its owner has to be cleared, or it would keep a pointer to a destroyed window.
    shell->ShutDown();
    EXPECT_EQ(prompter.owner, nullptr) << "and to no window once it is gone";
}

// Flattens each menu, and then the toolbar, into one string, so a moved, renamed or missing entry
// shows up in context when the comparison fails. Separators become "-" in menus and "|" in the
// toolbar.
TEST_F(ShellTest, MenusAndToolbarAreLaidOutAsTabled) {
    QStringList menus;
    for (QAction* m : window->menuBar()->actions()) {
        QStringList items;
        for (QAction* a : m->menu()->actions()) {
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
                EXPECT_EQ(a->isCheckable(), a->text() == "Grid") << "only Grid has a check mark";
                EXPECT_TRUE(a->shortcut().isEmpty());
            }
        }
        menus << m->text() + ": " + items.join(QLatin1Char(','));
    }
    EXPECT_EQ(menus, QStringList({
                         "File: New,Open...,Save,Save as...,Export...,Export as...,Close,-,Quit",
                         "Tools: Pen,Square,Fill,-,Zoom*1,Zoom*2,Zoom*3,Grid,-,Map parameters,"
                         "Screenshot,-,Project parameters,Zorviks editor,Attacks editor",
                         "Help: About...",
                     }));
    QStringList buttons;
    for (QAction* a : window->toolBar()->actions()) {
        if (a->isSeparator()) {
            buttons << QStringLiteral("|");
            continue;
        }
        buttons << a->text();
        EXPECT_EQ(a->toolTip(), a->text());
        // Asks for real pixels, since a QIcon can be non-null and still produce an empty pixmap
        // when its image can't be loaded.
        EXPECT_FALSE(a->icon().pixmap(16, 16).isNull());
    }
    // The 19 buttons are the 21 commands without Quit and About, which exist only in the menus.
    EXPECT_EQ(buttons.join(QLatin1Char(',')),
              "New,Open...,Save,Save as...,Export...,Export as...,Close,|,Pen,Square,Fill,|,"
              "Zoom*1,Zoom*2,Zoom*3,Grid,|,Map parameters,Screenshot,|,Project parameters,"
              "Zorviks editor,Attacks editor");
    // Separate objects: the menu item of a toggle command carries no check state of its own.
    EXPECT_NE(window->menuAction(CommandId::Pen), window->toolbarAction(CommandId::Pen));
    EXPECT_FALSE(window->menuAction(CommandId::Pen)->isCheckable());
}

// Also covers what the New map dialog starts with: an empty name and a size of 12 x 8 cells.
TEST_F(ShellTest, NewMapOpensTheWorkspace) {
    NewMap("town", 12, 8);
    EXPECT_EQ(dialogs.shown.at(0).first, "New map");
    EXPECT_EQ(dialogs.shown.at(0).second.name, QByteArray());
    EXPECT_EQ(dialogs.shown.at(0).second.width, 12);
    EXPECT_EQ(dialogs.shown.at(0).second.height, 8);
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_TRUE(editor->doc.filePath.isEmpty());
    for (CommandId id : MapCommands())
        EXPECT_TRUE(Enabled(id)) << int(id);
    EXPECT_TRUE(Pressed(CommandId::Pen));
    EXPECT_TRUE(Pressed(CommandId::Zoom1));
    EXPECT_FALSE(Pressed(CommandId::Grid));
    // The layer holds 8 x 8 pixels per cell whatever the zoom: 12 * 8 = 96 wide and 8 * 8 = 64
    // high.
    EXPECT_EQ(editor->layer.size(), QSize(96, 64));
    Workspace* ws = shell->workspace();
    EXPECT_EQ(ws->mapCanvas()->size(), QSize(96, 64));
    // Eight tiles in one column, each 8 pixels drawn three times as large: 24 wide and 8 * 24 =
    // 192 high.
    EXPECT_EQ(ws->pickerCanvas()->size(), QSize(24, 8 * 8 * 3));
    ASSERT_NE(ws->statusBar(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ws->statusText(i).isEmpty());
    // A small map sits in the middle of the map area, the picker at the top left.
    const QRect viewport = ws->mapArea()->viewport()->rect();
    const QPoint at = ws->mapCanvas()->pos();
    // Centring is measured in the viewport, not the scroll area, whose frame would shift the
    // result. With an odd remainder the integer division leaves the extra pixel on the right or at
    // the bottom.
    EXPECT_EQ(at.x(), (viewport.width() - 96) / 2);
    EXPECT_EQ(at.y(), (viewport.height() - 64) / 2);
    EXPECT_EQ(ws->pickerCanvas()->pos(), QPoint(0, 0));
}

TEST_F(ShellTest, WorkspaceFollowsTheWindowWidth) {
    NewMap();
    window->resize(1000, 600);
    Settle();
    Workspace* ws = shell->workspace();
    // The columns add up to the window width with one-pixel gaps: 1 + 44 (picker) + 1 + 953 (map)
    // + 1 = 1000. Only the map area takes up the extra width.
    EXPECT_EQ(ws->mapArea()->geometry().x(), 46);
    EXPECT_EQ(ws->mapArea()->width(), 953);
    EXPECT_EQ(ws->pickerArea()->geometry().x(), 1);
    EXPECT_EQ(ws->pickerArea()->width(), 44);
    const int below = ws->statusBar()->geometry().top();
    // The area's geometry is relative to the central widget, so its bottom edge is mapped to
    // window coordinates before it is compared with the top of the status bar.
    EXPECT_LE(window->centralWidget()->mapTo(window, ws->mapArea()->geometry().bottomLeft()).y(),
              below);
    EXPECT_GT(ws->mapArea()->height(), 400);
}

TEST_F(ShellTest, LargestMapScrollsFromTheTopLeftAndZoomSizesTheCanvas) {
    NewMap("big", 255, 255);
    // Fetched once and used again after Close and a second NewMap, so the Workspace object has to
    // survive closing a map. The canvases are asked for anew each time.
    Workspace* ws = shell->workspace();
    EXPECT_EQ(ws->mapCanvas()->size(), QSize(2040, 2040));
    // 255 * 8 = 2040 pixels exceed the viewport. Plain centring would give a negative position and
    // put the top left corner out of reach of the scroll bars, so the canvas has to start at 0, 0.
    EXPECT_EQ(ws->mapCanvas()->pos(), QPoint(0, 0));
    prompter.answers.push_back(Answer::No);
    Menu(CommandId::Close);
    ASSERT_EQ(editor->docState, DocumentState::NoMap);
    NewMap("small", 12, 8);
    Button(CommandId::Zoom3);
    // Zoom multiplies the canvas, 96 * 3 = 288 by 64 * 3 = 192, and the scroll area's widget has
    // to follow or the scroll range would be wrong.
    EXPECT_EQ(ws->mapCanvas()->size(), QSize(288, 192));
    EXPECT_EQ(ws->mapArea()->widget()->size(), QSize(288, 192));
    EXPECT_TRUE(Pressed(CommandId::Zoom3));
    EXPECT_FALSE(Pressed(CommandId::Zoom1));
    EXPECT_EQ(editor->state.zoom, 3);
}

// The menu item and the button are separate actions and Qt flips only the one that was triggered,
// so the command has to bring the other into line. Both routes are tried, alone and mixed.
TEST_F(ShellTest, GridCheckMarkAndButtonAlwaysAgree) {
    NewMap();
    QAction* item = window->menuAction(CommandId::Grid);
    Menu(CommandId::Grid);
    EXPECT_EQ(editor->state.gridVisible, 1);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Pressed(CommandId::Grid));
    Button(CommandId::Grid);
    EXPECT_EQ(editor->state.gridVisible, 0);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Pressed(CommandId::Grid));
    // One switch by button and one by menu must cancel out: gridVisible goes 0, 1, 0.
    Button(CommandId::Grid);
    Menu(CommandId::Grid);
    EXPECT_EQ(editor->state.gridVisible, 0);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Pressed(CommandId::Grid));
}

// Within tools and within zooms exactly one button is pressed, whether the choice came from the
// menu or the toolbar.
TEST_F(ShellTest, ToolAndZoomButtonsActAsGroups) {
    NewMap();
    Menu(CommandId::Square);
    EXPECT_FALSE(Pressed(CommandId::Pen));
    EXPECT_TRUE(Pressed(CommandId::Square));
    EXPECT_EQ(editor->state.currentTool, ToolKind::Square);
    Button(CommandId::Square); // the chosen tool's button stays pressed
    EXPECT_TRUE(Pressed(CommandId::Square));
    Button(CommandId::Fill);
    EXPECT_FALSE(Pressed(CommandId::Square));
    EXPECT_TRUE(Pressed(CommandId::Fill));
    EXPECT_EQ(editor->state.currentTool, ToolKind::Fill);
    // Zoom1 is already pressed from opening the map. Clicking a pressed toggle button would
    // normally release it, so the state has to be put back.
    Button(CommandId::Zoom1);
    EXPECT_TRUE(Pressed(CommandId::Zoom1));
    Menu(CommandId::Zoom2);
    EXPECT_FALSE(Pressed(CommandId::Zoom1));
    EXPECT_TRUE(Pressed(CommandId::Zoom2));
}

TEST_F(ShellTest, ReopeningResetsTheViewButKeepsTheSelectedTile) {
    NewMap();
    // Every value is set to something other than its opening value, so that a reset can be told
    // from a value left alone.
    editor->state.selectedTile = 3;
    Button(CommandId::Fill);
    Button(CommandId::Zoom3);
    Button(CommandId::Grid);
    prompter.answers.push_back(Answer::No);
    Menu(CommandId::Close);
    // The status bar has to be gone from the window's children, not just hidden.
    EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr);
    for (CommandId id : MapCommands())
        EXPECT_FALSE(Enabled(id));
    // Closing releases the zoom buttons, but the tool buttons are only reset to Pen when the next
    // map opens.
    EXPECT_FALSE(Pressed(CommandId::Zoom3));
    EXPECT_TRUE(Pressed(CommandId::Fill)) << "tool buttons keep their state, greyed out";
    EXPECT_EQ(editor->docState, DocumentState::NoMap);
    NewMap();
    EXPECT_TRUE(Pressed(CommandId::Pen));
    EXPECT_FALSE(Pressed(CommandId::Fill));
    EXPECT_TRUE(Pressed(CommandId::Zoom1));
    EXPECT_FALSE(Pressed(CommandId::Grid));
    EXPECT_FALSE(window->menuAction(CommandId::Grid)->isChecked());
    EXPECT_EQ(editor->state.currentTool, ToolKind::Pen);
    EXPECT_EQ(editor->state.zoom, 1);
    EXPECT_EQ(editor->state.gridVisible, 0);
    EXPECT_EQ(editor->state.selectedTile, 3);
}

TEST_F(ShellTest, NewOnAnUnsavedMap) {
    // Zoom 2 and a visible grid differ from the opening values 1 and 0, so the checks after Cancel
    // would notice a workspace that had been rebuilt.
    NewMap("first");
    Button(CommandId::Zoom2);
    Button(CommandId::Grid);
    // Cancel: everything stays as it was.
    prompter.answers.push_back(Answer::Cancel);
    Menu(CommandId::New);
    EXPECT_EQ(prompter.messages().last(), "Error: Current map isn't saved, do it now ?");
    EXPECT_EQ(prompter.shown.back().buttons, Buttons::YesNoCancel);
    EXPECT_EQ(editor->doc.name, "first");
    EXPECT_EQ(editor->state.zoom, 2);
    EXPECT_EQ(editor->state.gridVisible, 1);
    EXPECT_TRUE(shell->workspace()->isBuilt());
    // No, then Cancel in the dialog: no map at all.
    prompter.answers.push_back(Answer::No);
    // The answer No drops the unsaved map before the dialog opens, so cancelling the dialog can't
    // bring it back and the editor ends with no map.
    dialogs.replies.push_back(std::nullopt);
    Menu(CommandId::New);
    EXPECT_EQ(editor->docState, DocumentState::NoMap);
    EXPECT_FALSE(shell->workspace()->isBuilt());
    EXPECT_FALSE(Enabled(CommandId::Save));
    EXPECT_FALSE(Enabled(CommandId::Close));
}

TEST_F(ShellTest, NewOnASavedMapCancelledKeepsIt) {
    WriteAll("map/keep.map", MapBytes("keep", 12, 8, 2));
    prompter.files.push_back(path("map/keep.map"));
    Menu(CommandId::Open);
    ASSERT_EQ(editor->docState, DocumentState::Saved);
    // Only the dialog needs a reply, since a saved map raises no question. Unlike the unsaved
    // case, the old map stays open until the dialog is answered Ok.
    dialogs.replies.push_back(std::nullopt);
    Menu(CommandId::New);
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    EXPECT_EQ(editor->doc.name, "keep");
    EXPECT_TRUE(shell->workspace()->isBuilt());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// Three windows follow each other: the question, the "Save as..." dialog and the New map dialog.
// Each takes its reply from its own queue.
TEST_F(ShellTest, NewAnsweredYesSavesFirst) {
    NewMap("first");
    prompter.answers.push_back(Answer::Yes);
    // The path has no extension; saving adds ".map", as the file read back below shows.
    prompter.files.push_back(path("map/first"));
    dialogs.replies.push_back(MapDialogValues{"second", 20, 10});
    Menu(CommandId::New);
    // Seven bytes are the five letters of the name and its CR LF line end, which open the file.
    EXPECT_EQ(ReadAll("map/first.map").left(7), "first\r\n");
    EXPECT_EQ(editor->doc.name, "second");
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_EQ(editor->layer.size(), QSize(160, 80));
}

TEST_F(ShellTest, SaveFollowsTheDocumentState) {
    NewMap();
    EXPECT_TRUE(Enabled(CommandId::Save));
    prompter.files.push_back(path("map/town"));
    Button(CommandId::Save);
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    EXPECT_FALSE(Enabled(CommandId::Save));
    EXPECT_EQ(prompter.shown.back().title, "Save as...");
    EXPECT_EQ(prompter.shown.back().text, "map");
    EXPECT_EQ(prompter.shown.back().filter.label, "Map (*.map)");
    // A paint stroke makes it available again; the next Save needs no dialog.
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(4, 4));
    shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(4, 4));
    // Save becomes available at the press already, not at the release.
    EXPECT_TRUE(Enabled(CommandId::Save));
    shell->OnMapCanvasEvent(CanvasEvent::LeftUp, QPoint(4, 4));
    // An unchanged count after Save shows that it wrote straight to the path chosen earlier.
    const size_t dialogsBefore = prompter.shown.size();
    Button(CommandId::Save);
    EXPECT_EQ(prompter.shown.size(), dialogsBefore);
    EXPECT_FALSE(Enabled(CommandId::Save));
}

// A zero-byte file, a missing file and a directory are all refused before the current map is
// touched. Three messages for three attempts also show that no question about the unsaved map came
// first.
TEST_F(ShellTest, OpenRefusesEmptyAndMissingFiles) {
    NewMap();
    WriteAll("map/empty.map", QByteArray());
    for (const QString& name :
         {QStringLiteral("map/empty.map"), QStringLiteral("map/none.map"), QStringLiteral("map")}) {
        prompter.files.push_back(path(name));
        Menu(CommandId::Open);
        EXPECT_EQ(prompter.messages().last(), "Erreur FileSize(): Impossible d'ouvrir le fichier.");
    }
    EXPECT_EQ(prompter.messages().size(), 3);
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_EQ(editor->doc.name, "town");
    // With no path left in prompter.files, the file dialog counts as cancelled, which gives no
    // message.
    Menu(CommandId::Open); // cancelled
    EXPECT_EQ(prompter.shown.back().title, "Open...");
    EXPECT_EQ(prompter.messages().size(), 3);
}

TEST_F(ShellTest, OpenWithUnsavedChangesAlwaysAsksForAPath) {
    WriteAll("map/a.map", MapBytes("a", 12, 8, 1));
    WriteAll("map/b.map", MapBytes("b", 14, 9, 2));
    prompter.files.push_back(path("map/a.map"));
    Menu(CommandId::Open);
    editor->doc.tiles.at(0, 0) = 7; // an edit
    // Writing the tile directly bypasses the paint code, so the state has to be marked by hand.
    editor->docState = DocumentState::Unsaved;
    prompter.answers.push_back(Answer::Yes);
    // Only one path is queued. The Open dialog takes it, and the "Save as..." dialog that follows
    // the answer Yes finds the queue empty and is cancelled.
    prompter.files.push_back(path("map/b.map"));
    // The "Save as..." dialog appears although the map has a file; cancelling it loses the edit.
    Menu(CommandId::Open);
    ASSERT_GE(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[prompter.shown.size() - 1].title, "Save as...");
    EXPECT_EQ(prompter.messages().last(), kUnsaved);
    EXPECT_EQ(editor->doc.name, "b");
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    // The first file still has tile 1 in its first cell, not the edited 7, so nothing was written
    // to it.
    EXPECT_EQ(ReadAll("map/a.map"), MapBytes("a", 12, 8, 1));
    EXPECT_EQ(editor->layer.size(), QSize(112, 72));
}

TEST_F(ShellTest, OpenOfAnUnreadableFileLeavesNoMap) {
    NewMap();
    QDir().mkpath("map/folder.map");
    // With its 13 bytes the file passes the check for empty files and fails only when it is read.
    // By then the old map has been closed, so the editor ends with no map instead of keeping the
    // old one.
    WriteAll("map/bad.map", QByteArray("bad\r\n") + QByteArray(8, '\0')); // width 0
    prompter.answers.push_back(Answer::No);
    prompter.files.push_back(path("map/bad.map"));
    Menu(CommandId::Open);
    EXPECT_EQ(prompter.messages().last(), "ReadFile() error: Can't load map.");
    EXPECT_EQ(editor->docState, DocumentState::NoMap);
    EXPECT_FALSE(shell->workspace()->isBuilt());
}

TEST_F(ShellTest, CloseAsksOnlyForUnsavedMaps) {
    NewMap();
    prompter.answers.push_back(Answer::No);
    Menu(CommandId::Close);
    EXPECT_EQ(prompter.messages(), QStringList({kUnsaved}));
    // Close offers no Cancel, unlike New, so the map is closed whatever the answer.
    EXPECT_EQ(prompter.shown.back().buttons, Buttons::YesNo);
    EXPECT_EQ(editor->docState, DocumentState::NoMap);

    NewMap();
    prompter.answers.push_back(Answer::Yes);
    prompter.files.push_back(path("map/kept"));
    Menu(CommandId::Close);
    EXPECT_FALSE(ReadAll("map/kept.map").isEmpty());
    EXPECT_EQ(editor->docState, DocumentState::NoMap);

    prompter.files.push_back(path("map/kept.map"));
    Menu(CommandId::Open);
    Menu(CommandId::Close); // saved: no question
    // Still the two questions from the unsaved maps: closing the saved one added none.
    EXPECT_EQ(prompter.messages().size(), 2);
}

TEST_F(ShellTest, CommandLineMapOpensAtOnce) {
    WriteAll("map/start.map", MapBytes("start", 16, 8, 1));
    // Only the first argument is opened, and its relative path is kept as given in filePath.
    shell->OpenCommandLineMap({QStringLiteral("map/start.map"), QStringLiteral("ignored")});
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    EXPECT_EQ(editor->doc.filePath, "map/start.map");
    EXPECT_TRUE(shell->workspace()->isBuilt());
    EXPECT_FALSE(Enabled(CommandId::Save));
    EXPECT_TRUE(Enabled(CommandId::Close));
    // Pixel 3, 3 lies inside cell 0, 0, so its colour shows that the layer was drawn from the
    // file's tiles.
    EXPECT_EQ(editor->layer.pixel(3, 3), TileColour(1));
    EXPECT_TRUE(editor->picker.drawn);
}

TEST_F(ShellTest, CommandLineMapThatIsMissing) {
    shell->OpenCommandLineMap({QStringLiteral("nowhere.map")});
    // The message is the loader's, not the FileSize one that the Open command gives for a missing
    // path.
    EXPECT_EQ(prompter.messages(), QStringList({"ReadFile() error: Can't load map."}));
    EXPECT_EQ(editor->docState, DocumentState::NoMap);
    EXPECT_FALSE(shell->workspace()->isBuilt());
}

TEST_F(ShellTest, ExportWritesIntoTheMapFolderUnderTheName) {
    NewMap("My Town");
    Button(CommandId::Export);
    // The file keeps the map's name as typed, while the label inside is in lower case with an
    // underscore for the space. "map_my_town:" and CR LF make 14 bytes.
    EXPECT_EQ(ReadAll("map/My Town.z80").left(14), "map_my_town:\r\n");
    // Exporting does not count as saving, so the map stays unsaved.
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_TRUE(prompter.messages().isEmpty());
    prompter.files.push_back(path("out"));
    Button(CommandId::ExportAs);
    EXPECT_EQ(prompter.shown.back().title, "Export as...");
    EXPECT_EQ(prompter.shown.back().filter.label, "z80 (*.z80)");
    // Both files are equal although they are named differently, because the label comes from the
    // map's name and not from the file's.
    EXPECT_EQ(ReadAll("out.z80"), ReadAll("map/My Town.z80"));
}

TEST_F(ShellTest, AboutShowsTheBuildTime) {
    Menu(CommandId::About);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "About...");
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Zorvik Quillfen editor v0.1 - 09/05/13 21h30"));
    // The fixed beginning is 44 characters long, so more text has to follow it.
    EXPECT_GT(prompter.shown[0].text.size(), 45);
    // The first argument counts seconds from the start of 1970 and is shown as UTC. In "%hhh%ii"
    // the placeholder is "%hh" and the third h is literal, hence "00h00".
    EXPECT_EQ(FormatBuildTime(0, "%dd/%mm/%yy %hhh%ii"), "01/01/70 00h00");
    // One second before the year 2000: checks that the year is cut to two digits and that other
    // characters pass through unchanged.
    EXPECT_EQ(FormatBuildTime(946684799, "[%yy-%mm-%dd %hh:%ii]"), "[99-12-31 23:59]");
}

TEST_F(ShellTest, PickerClickShowsTheTileInTheStatusBar) {
    NewMap();
    shell->OnPickerEvent(CanvasEvent::Enter, QPoint(5, 50));
    shell->OnPickerEvent(CanvasEvent::LeftDown, QPoint(5, 10));
    EXPECT_EQ(editor->state.selectedTile, 0) << "a press selects nothing";
    // Picker tiles are 24 pixels high, so y 71 is the last row of tile 2: 71 / 24 = 2. The x
    // position doesn't matter in a single column.
    shell->OnPickerEvent(CanvasEvent::LeftUp, QPoint(20, 71));
    shell->OnPickerEvent(CanvasEvent::LeftClick, QPoint(20, 71));
    EXPECT_EQ(editor->state.selectedTile, 2);
    EXPECT_EQ(shell->workspace()->statusText(0), "Tile #2");
    const QPixmap tile = shell->workspace()->tileImageField()->pixmap();
    // The status bar shows the 8 x 8 tile at twice its size.
    ASSERT_EQ(tile.size(), QSize(16, 16));
    EXPECT_EQ(tile.toImage().pixel(10, 10), TileColour(2));
    // A command clears mouseInside: the next click selects nothing until the pointer enters.
    Menu(CommandId::Pen);
    // y 30 would mean tile 1, so a selection still at 2 proves that the click was ignored.
    shell->OnPickerEvent(CanvasEvent::LeftClick, QPoint(20, 30));
    EXPECT_EQ(editor->state.selectedTile, 2);
}

TEST_F(ShellTest, MapCanvasStrokePaintsAndShowsThePosition) {
    NewMap();
    editor->state.selectedTile = 4;
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(10, 10));
    shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(10, 10));
    shell->OnMapCanvasEvent(CanvasEvent::LeftUp, QPoint(10, 10));
    // At zoom 1 a cell covers 8 pixels, so 10 / 8 = 1 in both directions.
    EXPECT_EQ(editor->doc.tiles.at(1, 1), 4);
    EXPECT_EQ(shell->workspace()->statusText(2), "town(1, 1)");
    shell->OnMapCanvasEvent(CanvasEvent::Leave, QPoint(-40, 10));
    EXPECT_EQ(shell->workspace()->statusText(2), "town(1, 1)") << "not cleared on leave";
}

TEST_F(ShellTest, QuitAsksOnceForAnUnsavedMapWhateverTheAnswer) {
    NewMap();
    prompter.answers.push_back(Answer::No);
    // A zero timer fires once the loop is running. Calling Quit before RunMainLoop would not
    // exercise the loop, and nothing after it runs until the loop has ended.
    QTimer::singleShot(0, window, [this] { Menu(CommandId::Quit); });
    shell->RunMainLoop({});
    // A list with a single entry shows that shutdown does not repeat the question after the answer
    // No.
    EXPECT_EQ(prompter.messages(), QStringList({kUnsaved}));
}

TEST_F(ShellTest, CloseBoxOnlyRequestsQuittingAndQueuedEventsComeFirst) {
    NewMap();
    prompter.answers.push_back(Answer::Yes);
    prompter.files.push_back(path("map/last"));
    QTimer::singleShot(0, window, [this] {
        // Closing the window is only a request to quit: it must stay visible, because the question
        // and the save still have to run with it as their parent.
        window->close();
        EXPECT_TRUE(window->isVisible()) << "the window stays until shutdown";
        // Queued after the close: still handled before the editor ends.
        QMetaObject::invokeMethod(
            window, [this] { Menu(CommandId::Grid); }, Qt::QueuedConnection);
    });
    shell->RunMainLoop({});
    EXPECT_TRUE(shell->quitRequested());
    // The grid command was queued after the close request, so a visible grid shows that pending
    // events were handled before the loop ended.
    EXPECT_EQ(editor->state.gridVisible, 1);
    EXPECT_EQ(prompter.messages(), QStringList({kUnsaved}));
    EXPECT_FALSE(ReadAll("map/last.map").isEmpty());
}

TEST_F(ShellTest, QuitWithoutAMapAsksNothing) {
    QTimer::singleShot(0, window, [this] { Menu(CommandId::Quit); });
    shell->RunMainLoop({});
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST(MainWindowGeometry, CentredAndClampedToTheScreen) {
    // Left, top, right and bottom, so 800 x 500 becomes 808 x 534 outside. Centred in 1920 x 1080:
    // x = (1920 - 808) / 2 + 4 = 560 and y = (1080 - 534) / 2 + 30 = 303. A 640 wide screen leaves
    // 640 - 8 = 632, and a 480 high one 480 - 34 = 446, starting at 50 + 30 = 80.
    const QMargins frame(4, 30, 4, 4);
    // Fits: centred, the client area 800 x 500 inside the frame.
    EXPECT_EQ(OpeningGeometry(QRect(0, 0, 1920, 1080), QSize(800, 500), frame),
              QRect(560, 303, 800, 500));
    // Too narrow: as wide as the screen at its left edge, still centred vertically.
    EXPECT_EQ(OpeningGeometry(QRect(0, 0, 640, 1080), QSize(800, 500), frame),
              QRect(4, 303, 632, 500));
    // Too low: as tall as the screen at its top edge.
    EXPECT_EQ(OpeningGeometry(QRect(100, 50, 1920, 480), QSize(800, 500), frame),
              QRect(660, 80, 800, 446));
}

TEST_F(ShellTest, WindowCannotShrinkBelowItsOpeningSize) {
    window->resize(300, 200);
    EXPECT_EQ(window->size(), QSize(800, 500));
    window->resize(1400, 800);
    EXPECT_EQ(window->size(), QSize(1400, 800));
}

// Does without the fixture, which would supply a tileset.
TEST(EditorRun, MissingTilesetEndsWithCodeZero) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The tileset is looked up relative to the working directory, so an empty one makes it
    // missing.
    QDir::setCurrent(dir.path());
    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    const int code = RunEditorSession(prompter, dialogs, {});
    // Restored before the temporary directory is removed at the end of the test, so that later
    // tests don't start in a folder that no longer exists.
    QDir::setCurrent(previous);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(prompter.messages(),
              QStringList({"LoadImage() error: Can't locate \"tiles/tiles.bmp\""}));
}

TEST_F(ShellTest, ControlsUseTheDefaultFontMenusKeepTheSystemOne) {
    const QFont controls = QApplication::font();
    EXPECT_EQ(controls.family(), "Tahoma");
    EXPECT_EQ(controls.pointSize(), 8);
    EXPECT_FALSE(controls.italic() || controls.underline() || controls.strikeOut());
    EXPECT_NE(QApplication::font("QMenu"), controls);
    NewMap();
    // The status bar follows the menu font, not the one the other controls use.
    EXPECT_EQ(shell->workspace()->statusBar()->font(), QApplication::font("QMenu"));
}

TEST_F(ShellTest, CommandsResizingAndActivationClearMouseInside) {
    NewMap();
    // Both canvases share this flag. A command, a resize or a Leave clears it, and an Enter on
    // either canvas sets it again.
    editor->state.mouseInside = 1;
    Menu(CommandId::Pen);
    EXPECT_EQ(editor->state.mouseInside, 0);
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(1, 1));
    EXPECT_EQ(editor->state.mouseInside, 1);
    window->resize(900, 600);
    Settle();
    EXPECT_EQ(editor->state.mouseInside, 0);
    shell->OnPickerEvent(CanvasEvent::Enter, QPoint(1, 1));
    EXPECT_EQ(editor->state.mouseInside, 1);
    shell->OnPickerEvent(CanvasEvent::Leave, QPoint(1, 1));
    EXPECT_EQ(editor->state.mouseInside, 0);
}

TEST_F(ShellTest, CanvasShowsExactlyTheViewImage) {
    NewMap("town", 14, 9);
    editor->state.selectedTile = 3;
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(1, 1));
    Button(CommandId::Zoom2);
    Button(CommandId::Grid);
    // Entered a second time because the two toolbar commands cleared mouseInside; without it the
    // press would do nothing.
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(1, 1));
    // At zoom 2 a cell is 16 pixels, so this is 3 pixels into cell 13, 8, the last one of a 14 x 9
    // map, where the cursor frame meets the canvas edges.
    shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(16 * 13 + 3, 16 * 8 + 3));
    ASSERT_TRUE(editor->shown.cursorShown);
    MapCanvas* canvas = shell->workspace()->mapCanvas();
    // Images in different formats don't compare equal, so the grab is converted first.
    const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Drawn from the layer after the press, so the freshly painted tile is in both images.
    const QImage reference = ReferenceView(editor->layer, 2, true, Cell{13, 8});
    EXPECT_EQ(shown, reference);
}

// A map canvas under the resting pointer counts as entered when the window opens with it, when
// the window becomes active again and after Cancel in Map parameters: the first press paints,
// with no pointer move before it, as the window system sends it.
TEST_F(ShellTest, ACanvasUnderThePointerCountsAsEnteredWhenTheWindowOpensOrIsActiveAgain) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Filled with tile 0, while the presses below paint tiles from 1 upwards, so each one leaves a
    // visible change.
    WriteAll("map/start.map", MapFileBytes("start", 12, 8, [](int32_t, int32_t) { return 0; }));
    const auto openFromCommandLine = [&] {
        shell->OpenCommandLineMap({QStringLiteral("map/start.map")});
        Settle();
    };
    QWidget other;
    // Another window has to take the activation first; activating a window that is already active
    // would cause no event.
    const auto activateAgain = [&] {
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        Settle();
    };

    openFromCommandLine();
    // Pixel 28, 20 is in cell 3, 2, the one checked below. The map is opened once beforehand just
    // to learn this screen position, which stays valid since the same map is laid out the same way
    // again.
    const QPoint global = shell->workspace()->mapCanvas()->mapToGlobal(QPoint(8 * 3 + 4, 20));
    int tile = 0;
    const auto pressPaints = [&] {
        // A new number for each press, so a tile left by an earlier press can't pass for this one.
        editor->state.selectedTile = ++tile;
        QWindow* handle = window->windowHandle();
        const QPoint at = handle->mapFromGlobal(global);
        // Sent to the native window and not to the canvas, so Qt finds the widget under the
        // pointer itself, with no move event before the press.
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        Settle();
        return editor->doc.tiles.at(3, 2) == tile;
    };
    // The window opens with its map under the pointer and is then made active, as a window
    // manager does.
    Menu(CommandId::Close);
    // Placed while no map is open, so the canvas appears under a pointer that is already at rest.
    QCursor::setPos(global);
    openFromCommandLine();
    activateAgain();
    EXPECT_TRUE(pressPaints()) << "the window opened with the pointer over the map";

    Button(CommandId::Pen);
    // Makes sure the command has cleared the flag; otherwise the press could succeed without the
    // activation having any effect.
    ASSERT_FALSE(editor->state.mouseInside);
    activateAgain();
    EXPECT_TRUE(pressPaints()) << "the window became active again";

    // No activation follows this time: returning from the cancelled dialog must be enough for the
    // canvas to count as entered.
    dialogs.replies.push_back(std::nullopt);
    Menu(CommandId::MapParameters);
    EXPECT_TRUE(pressPaints()) << "after Cancel in Map parameters";

    // A pointer that rests elsewhere enters nothing.
    QCursor::setPos(window->mapToGlobal(QPoint(2, 2)));
    // The pointer is inside the window but over neither canvas, so activation alone must not set
    // the flag.
    activateAgain();
    EXPECT_FALSE(editor->state.mouseInside);
}
