#include "tests/edit_model.h"
#include "tests/shell_fixture.h"
#include "tests/view_fixture.h"
#include "view/history.h"
#include "view/map_canvas.h"
#include "view/tools.h"

#include <QRandomGenerator>
#include <QTest>
#include <array>

namespace {

class UndoTest : public ::testing::Test {
  protected:
    // A map as if just opened from its file: Saved, its cells those of the file.
    void Open(int width, int height) {
        editor.host = &host;
        OpenTestMap(editor, width, height, 6);
        editor.docState = DocumentState::Saved;
        // Needs docState set first: on a Saved map the present cells become the saved ones that
        // later undos are compared with, on an Unsaved map there are none.
        ResetHistory(editor);
        host.reset();
        RefreshView(editor);
        host.updateMapView(QRect(0, 0, 100000, 100000));
    }
    // Near the left edge and on the bottom pixel row of the cell, where a wrong rounding shows. At
    // zoom 2 cell (3, 1) gives (3 * 16 + 1, 16 + 15) = (49, 31).
    QPoint At(Cell c) const {
        const int s = 8 * editor.state.zoom;
        return QPoint(c.x * s + 1, c.y * s + s - 1);
    }
    void Event(CanvasEvent kind, Cell c) { HandleMapCanvasEvent(editor, kind, At(c)); }
    // ASSERT_EQ only returns from this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    void ExpectScreen() { ASSERT_EQ(host.screen, ReferenceOfShownView(editor)); }

    Editor editor;
    ScreenHost host{editor};
};

} // namespace

// A few hundred gestures of every tool, undos, redos and saves against the plain models, with
// the map, LayerImage, the screen and the document state checked after every step.
TEST_F(UndoTest, RandomEditsUndosAndRedosMatchThePlainModels) {
    const int width = 16, height = 12;
    Open(width, height);
    PlainEdits model(width, height);
    PlainHistory history(model.tiles);
    std::vector<int32_t> saved = model.tiles;
    QRandomGenerator random(41);
    const auto anywhere = [&] { return Cell{random.bounded(width), random.bounded(height)}; };
    const auto send = [&](CanvasEvent kind, std::optional<Cell> c) {
        HandleMapCanvasEvent(editor, kind, c ? At(*c) : QPoint(8 * editor.state.zoom * width, 3));
        model.event(kind, c);
    };
    DocumentState expected = DocumentState::Saved;
    int undone = 0, redone = 0, savedAgain = 0;
    for (int step = 0; step < 400; ++step) {
        const int r = random.bounded(100);
        if (r < 45) {
            // One gesture: a press, some moves (a right press paints too), an end.
            const ToolKind tool = std::array{ToolKind::Pen, ToolKind::Square,
                                             ToolKind::Fill}[size_t(random.bounded(3))];
            editor.state.currentTool = model.tool = tool;
            editor.state.selectedTile = model.selected = random.bounded(4);
            Cell c = anywhere();
            send(CanvasEvent::LeftDown, c);
            for (int moves = random.bounded(5); moves > 0; --moves) {
                c = Cell{std::clamp(c.x + random.bounded(-2, 3), 0, width - 1),
                         std::clamp(c.y + random.bounded(-2, 3), 0, height - 1)};
                send(random.bounded(6) == 0 ? CanvasEvent::RightDown : CanvasEvent::Move, c);
                ASSERT_NO_FATAL_FAILURE(ExpectScreen());
            }
            if (random.bounded(4) == 0)
                send(CanvasEvent::Move, std::nullopt); // off the map
            else
                send(CanvasEvent::LeftUp, c);
            history.edited(model.tiles);
            expected = DocumentState::Unsaved;
        } else if (r < 90) {
            const bool redo = r >= 70;
            const std::optional<Cell> pointer =
                random.bounded(3) ? std::optional<Cell>(anywhere()) : std::nullopt;
            const QString shownBefore = host.position;
            const QPoint p = pointer ? At(*pointer) : QPoint(-100, 5);
            const bool acted = redo ? RedoEdit(editor, p) : UndoEdit(editor, p);
            ASSERT_EQ(acted, redo ? history.redo(model.tiles) : history.undo(model.tiles))
                << "step " << step;
            if (acted) {
                (redo ? redone : undone)++;
                expected = model.tiles == saved ? DocumentState::Saved : DocumentState::Unsaved;
                savedAgain += expected == DocumentState::Saved;
                // The position text follows as for a pointer move (written only when it
                // changes; off the map it stays).
                EXPECT_EQ(host.position, pointer ? PositionText("town", *pointer) : shownBefore);
            }
        } else if (r < 95) {
            // A save, as the shell notes it after the file was written.
            editor.docState = DocumentState::Saved;
            NoteSavedState(editor);
            saved = model.tiles;
            expected = DocumentState::Saved;
        } else {
            editor.state.zoom = 1 + random.bounded(3);
            editor.state.gridVisible = random.bounded(2);
            RefreshView(editor);
        }
        ASSERT_EQ(editor.doc.tiles.cells, model.tiles) << "step " << step;
        ASSERT_EQ(editor.docState, expected) << "step " << step;
        ASSERT_EQ(editor.layer, PlainLayer(editor.tileset.image, width, height, model.tiles))
            << "step " << step;
        ASSERT_NO_FATAL_FAILURE(ExpectScreen()) << "step " << step;
    }
    // The sequence went through every case.
    EXPECT_GT(undone, 50);
    EXPECT_GT(redone, 20);
    EXPECT_GT(savedAgain, 5);
}

TEST_F(UndoTest, SavedExactlyWhenTheCellsAreThoseLastSavedOrOpened) {
    Open(12, 8);
    editor.state.selectedTile = 5;
    const auto click = [&](Cell c) {
        Event(CanvasEvent::LeftDown, c);
        Event(CanvasEvent::LeftUp, c);
    };
    const auto undo = [&] { return UndoEdit(editor, QPoint(-1, -1)); };
    const auto redo = [&] { return RedoEdit(editor, QPoint(-1, -1)); };
    click(Cell{1, 1});
    ASSERT_TRUE(undo());
    EXPECT_EQ(editor.docState, DocumentState::Saved) << "back to the opened cells";
    ASSERT_TRUE(redo());
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);

    // Painting a cell back by hand brings back the saved cells without an undo: a redo that
    // arrives there is Saved too.
    editor.state.selectedTile = 0;
    // The second step takes (1, 1) from 5 back to 0. Undone, the cell is 5 and differs from the
    // opened map; redone, it is 0 and equals it.
    click(Cell{1, 1});
    EXPECT_EQ(editor.docState, DocumentState::Unsaved) << "every paint is an edit";
    ASSERT_TRUE(undo());
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
    ASSERT_TRUE(redo());
    EXPECT_EQ(editor.docState, DocumentState::Saved);

    // A press that changes nothing makes the map Unsaved but adds no step.
    click(Cell{1, 1});
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
    EXPECT_FALSE(redo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(editor.doc.tiles.at(1, 1), 5) << "the undo took back the last real edit";

    // After a save the saved cells are the new ones; a map never saved is never Saved.
    editor.docState = DocumentState::Saved;
    // The saved cells now have 5 in (1, 1). The undo of the first step gives 0, which was Saved
    // before and is Unsaved now.
    NoteSavedState(editor);
    ASSERT_TRUE(undo());
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
    ASSERT_TRUE(redo());
    EXPECT_EQ(editor.docState, DocumentState::Saved);
    editor.docState = DocumentState::Unsaved; // as a new map
    // With docState Unsaved no saved cells are kept, so going back to the very cells of the reset
    // is still Unsaved.
    ResetHistory(editor);
    editor.state.selectedTile = 5;
    click(Cell{2, 2});
    ASSERT_TRUE(undo());
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
}

TEST_F(UndoTest, KeysDoNothingWhileAStrokeIsInProgress) {
    Open(12, 8);
    editor.state.selectedTile = 3;
    // A finished step, so that the undo during a stroke is refused because of the stroke and not
    // for want of steps.
    Event(CanvasEvent::LeftDown, Cell{1, 1});
    Event(CanvasEvent::LeftUp, Cell{1, 1});
    for (const ToolKind tool : {ToolKind::Pen, ToolKind::Square, ToolKind::Fill}) {
        editor.state.currentTool = tool;
        editor.state.selectedTile = 4;
        Event(CanvasEvent::LeftDown, Cell{5, 5});
        Event(CanvasEvent::Move, Cell{6, 6});
        const std::vector<int32_t> during = editor.doc.tiles.cells;
        EXPECT_FALSE(UndoEdit(editor, At(Cell{6, 6})));
        EXPECT_FALSE(RedoEdit(editor, At(Cell{6, 6})));
        EXPECT_EQ(editor.doc.tiles.cells, during);
        EXPECT_EQ(editor.state.drawing, 1) << "the stroke goes on";
        Event(CanvasEvent::LeftUp, Cell{6, 6});
        ASSERT_TRUE(UndoEdit(editor, At(Cell{6, 6})));
        EXPECT_EQ(editor.doc.tiles.at(6, 6), 0);
    }
    EXPECT_EQ(editor.doc.tiles.at(1, 1), 3);
}

TEST_F(UndoTest, StepsHoldOnlyTheCellsTheyChangedAndRepaintAroundThem) {
    OpenTestMap(editor, 255, 255, 4);
    editor.docState = DocumentState::Saved;
    ResetHistory(editor);
    struct Log : RecordingViewHost {
        std::vector<QRect> rects;
        void updateMapView(const QRect& r) override { rects.push_back(r); }
    } log;
    editor.host = &log;
    editor.state.selectedTile = 1;
    Event(CanvasEvent::LeftDown, Cell{2, 2});
    Event(CanvasEvent::Move, Cell{3, 2});
    Event(CanvasEvent::Move, Cell{2, 2}); // the same cell again: held once
    Event(CanvasEvent::LeftUp, Cell{2, 2});
    EXPECT_EQ(editor.history.undoSteps(), 1u);
    // One entry each for (2, 2) and (3, 2), plus the step's vector. The equality leaves no room
    // for a second entry for (2, 2).
    EXPECT_EQ(editor.history.bytes(), 2 * sizeof(CellChange) + sizeof(std::vector<CellChange>));

    // A step of two cells far apart: a Pen click and, during it, a cell set by hand.
    editor.state.selectedTile = 2;
    Event(CanvasEvent::LeftDown, Cell{0, 0});
    editor.doc.tiles.at(250, 250) = 2;
    // Cells are numbered row * width + column, here 250 * 255 + 250 = 64,000, followed by the old
    // and the new tile. Recorded before LeftUp, the change joins the click's step.
    editor.history.record(250 * 255 + 250, 0, 2);
    DrawCell(editor, 250, 250);
    Event(CanvasEvent::LeftUp, Cell{0, 0});
    ASSERT_EQ(editor.history.undoSteps(), 2u);
    log.rects.clear();
    ASSERT_TRUE(UndoEdit(editor, QPoint(-1, -1)));
    EXPECT_EQ(editor.doc.tiles.at(0, 0), 0);
    EXPECT_EQ(editor.doc.tiles.at(250, 250), 0);
    EXPECT_EQ(editor.layer.pixel(250 * 8 + 4, 250 * 8 + 4), TileColour(0));
    // Cells 10 to 239 both ways. One rectangle around both changed cells would cross this area.
    const QRect between(8 * 10, 8 * 10, 8 * 230, 8 * 230);
    for (const QRect& r : log.rects)
        EXPECT_FALSE(r.intersects(between)) << "two far cells repaint only around themselves";

    // A fill of the whole map holds its 65,024 changed cells once each.
    editor.state.currentTool = ToolKind::Fill;
    editor.state.selectedTile = 3;
    Event(CanvasEvent::LeftDown, Cell{100, 100});
    Event(CanvasEvent::LeftUp, Cell{100, 100});
    // The history holds the Pen stroke's 2 cells and the fill's, all but (2, 2) and (3, 2).
    const size_t changes = 2 + (255 * 255 - 2);
    // 255 * 255 - 2 = 65,023 cells filled and 2 drawn make 65,025 changes. The step undone above
    // must be gone, since the upper bound has room for two steps only.
    EXPECT_GE(editor.history.bytes(), changes * sizeof(CellChange));
    EXPECT_LE(editor.history.bytes(),
              changes * sizeof(CellChange) + 2 * sizeof(std::vector<CellChange>));
}

TEST(EditHistory, TheBoundDropsTheOldestSteps) {
    // At most 10,000 steps.
    EditHistory history;
    history.reset(100000, nullptr);
    // Step i changes cell 7 from i to i + 1, so before tells which step it is. Of 10,050 steps
    // 10,000 stay, and the oldest has before 50. endGesture closes each step; without it the
    // changes would run together.
    for (int32_t i = 0; i < 10050; ++i) {
        history.record(7, i, i + 1);
        history.endGesture();
    }
    EXPECT_EQ(history.undoSteps(), EditHistory::kMaxSteps);
    const std::vector<CellChange>* step = nullptr;
    int32_t oldest = -1;
    // undo() returns null when no step is left, so oldest ends with the step undone last. The
    // undone steps are all kept for redo.
    while ((step = history.undo()))
        oldest = (*step)[0].before;
    EXPECT_EQ(oldest, 50) << "the first 50 steps were dropped";
    EXPECT_EQ(history.redoSteps(), EditHistory::kMaxSteps);

    // At most 64 MiB: steps of 100,000 cells, about 1.2 MB each.
    history.reset(100000, nullptr);
    size_t stepBytes = 0;
    for (int32_t i = 0; i < 60; ++i) {
        const size_t before = history.bytes();
        for (uint32_t cell = 0; cell < 100000; ++cell)
            history.record(cell, i, i + 1);
        history.endGesture();
        if (i == 0)
            stepBytes = history.bytes() - before;
    }
    ASSERT_GT(stepBytes, 100000 * sizeof(CellChange) - 1);
    EXPECT_LE(history.bytes(), EditHistory::kMaxBytes);
    // One more step would not fit. At about 1.2 MB each, 55 steps fit in 67,108,864 bytes, so the
    // first 5 of the 60 are dropped and the oldest kept has before 60 - 55 = 5.
    EXPECT_GT(history.bytes() + stepBytes, EditHistory::kMaxBytes) << "as many as fit are kept";
    const size_t kept = history.undoSteps();
    EXPECT_LT(kept, 60u);
    ASSERT_TRUE((step = history.undo()));
    EXPECT_EQ((*step)[0].before, 59) << "the newest is undone first";
    while (history.undo())
        ;
    ASSERT_TRUE((step = history.redo()));
    EXPECT_EQ((*step)[0].before, int32_t(60 - kept)) << "the oldest kept";

    // A new step after an undo drops the redo steps.
    history.reset(100000, nullptr);
    history.record(1, 0, 1);
    history.endGesture();
    // The step on cell 1 becomes a redo step, which the new one on cell 2 has to remove.
    history.undo();
    history.record(2, 0, 1);
    history.endGesture();
    EXPECT_EQ(history.redoSteps(), 0u);
    EXPECT_EQ(history.undoSteps(), 1u);
}

namespace {

class UndoKeysTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        window->activateWindow();
        // Key sequences reach a window's shortcuts only while it is active. A failed ASSERT in
        // SetUp also skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void Keys(QKeySequence keys) {
        QTest::keySequence(window, keys);
        Settle();
    }
    void Undo() { Keys(QKeySequence(Qt::CTRL | Qt::Key_Z)); }
    void Paint(QPoint p, int tile) {
        editor->state.selectedTile = tile;
        // Enter comes first, as the tools ignore presses while the pointer is not inside.
        shell->OnMapCanvasEvent(CanvasEvent::Enter, p);
        shell->OnMapCanvasEvent(CanvasEvent::LeftDown, p);
        shell->OnMapCanvasEvent(CanvasEvent::LeftUp, p);
    }
    void OpenFile(const QString& name) {
        WriteAll(name, MapFileBytes("start", 12, 8, [](int32_t, int32_t) { return 1; }));
        // The answer is queued before the command that asks for it. The file's cells hold tile 1,
        // unlike the 0 of a new map.
        prompter.files.push_back(path(name));
        Menu(CommandId::Open);
    }
};

} // namespace

TEST_F(UndoKeysTest, KeysUndoAndRedoAndSaveFollows) {
    OpenFile("map/start.map");
    ASSERT_EQ(editor->docState, DocumentState::Saved);
    // At 8 pixels a cell, (4, 4) is cell (0, 0) and (12, 4) is cell (1, 0).
    Paint(QPoint(4, 4), 3);
    Paint(QPoint(12, 4), 4);
    EXPECT_TRUE(Enabled(CommandId::Save));
    Undo();
    EXPECT_EQ(editor->doc.tiles.at(1, 0), 1);
    EXPECT_EQ(editor->doc.tiles.at(0, 0), 3);
    EXPECT_TRUE(Enabled(CommandId::Save));
    Undo();
    EXPECT_EQ(editor->doc.tiles.at(0, 0), 1);
    EXPECT_FALSE(Enabled(CommandId::Save)) << "back to the opened cells";
    EXPECT_EQ(editor->layer.pixel(3, 3), TileColour(1));
    Keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(editor->doc.tiles.at(0, 0), 3);
    EXPECT_TRUE(Enabled(CommandId::Save));
    Keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(editor->doc.tiles.at(1, 0), 4);
    // Save writes what is shown; undoing past it makes the map Unsaved again.
    Button(CommandId::Save);
    EXPECT_FALSE(Enabled(CommandId::Save));
    EXPECT_EQ(ReadAll("map/start.map"), MapFileBytes("start", 12, 8, [](int32_t x, int32_t y) {
                  return x == 0 && y == 0 ? 3 : x == 1 && y == 0 ? 4 : 1;
              }));
    // Takes (1, 0) from 4 back to 1, while the file just written has 4.
    Undo();
    EXPECT_TRUE(Enabled(CommandId::Save));
    Keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_FALSE(Enabled(CommandId::Save));
    // No menu item or toolbar button gained a shortcut.
    for (const QAction* action : window->findChildren<QAction*>()) {
        EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();
    }
}

TEST_F(UndoKeysTest, KeysDoNothingDuringAStroke) {
    NewMap();
    Paint(QPoint(4, 4), 3);
    // 20 / 8 is 2, so this paints (2, 0) with tile 3 and leaves the stroke open. The undo that
    // follows would have the step on (0, 0) to take back, and must not.
    shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(20, 4));
    Undo();
    EXPECT_EQ(editor->doc.tiles.at(0, 0), 3);
    EXPECT_EQ(editor->doc.tiles.at(2, 0), 3);
    shell->OnMapCanvasEvent(CanvasEvent::LeftUp, QPoint(20, 4));
    Undo();
    EXPECT_EQ(editor->doc.tiles.at(2, 0), 0);
    EXPECT_EQ(editor->doc.tiles.at(0, 0), 3);
}

TEST_F(UndoKeysTest, NewOpenAndCloseStartTheHistoryAfresh) {
    const auto expectNothingToUndo = [&](const char* after) {
        const std::vector<int32_t> cells = editor->doc.tiles.cells;
        const DocumentState state = editor->docState;
        Undo();
        EXPECT_EQ(editor->doc.tiles.cells, cells) << after;
        EXPECT_EQ(editor->docState, state) << after;
        EXPECT_EQ(editor->history.undoSteps() + editor->history.redoSteps(), 0u) << after;
    };
    NewMap();
    Paint(QPoint(4, 4), 3);
    prompter.files.push_back(path("map/town"));
    Button(CommandId::Save);
    Paint(QPoint(12, 4), 4);
    prompter.answers.push_back(Answer::No);
    OpenFile("map/other.map");
    expectNothingToUndo("Open");

    // New on a saved map asks nothing and closes nothing first.
    Paint(QPoint(4, 4), 5);
    Button(CommandId::Save);
    ASSERT_EQ(editor->docState, DocumentState::Saved);
    NewMap("fresh");
    expectNothingToUndo("New on a saved map");
    Paint(QPoint(4, 4), 5);
    prompter.answers.push_back(Answer::No);
    NewMap("fresher");
    expectNothingToUndo("New on an unsaved map");

    Paint(QPoint(4, 4), 5);
    prompter.answers.push_back(Answer::No);
    Menu(CommandId::Close);
    expectNothingToUndo("Close");

    WriteAll("map/start.map", MapFileBytes("start", 12, 8, [](int32_t, int32_t) { return 2; }));
    shell->OpenCommandLineMap({QStringLiteral("map/start.map")});
    expectNothingToUndo("the command line's map");
}

// Map parameters is one step: Ctrl+Z brings back the old name, size and cells, at the view's
// zoom, and the map is Unsaved; redo does the change again, and the map is Saved again where
// the file holds it. The steps before it still undo.
TEST_F(UndoKeysTest, MapParametersIsOneStepThatTheKeysTakeBackAndDoAgain) {
    OpenFile("map/start.map");
    Paint(QPoint(4, 4), 3);
    dialogs.replies.push_back(MapDialogValues{"village", 14, 9});
    Menu(CommandId::MapParameters);
    ASSERT_EQ(editor->docState, DocumentState::Saved);
    const QByteArray resized = ReadAll("map/start.map");
    ASSERT_EQ(resized, MapFileBytes("village", 14, 9, [](int32_t x, int32_t y) {
                  return x == 0 && y == 0 ? 3 : x < 12 && y < 8 ? 1 : 0;
              }));
    Button(CommandId::Zoom2);
    MapCanvas* canvas = shell->workspace()->mapCanvas();

    const auto expectShape = [&](const QByteArray& name, int width, int height, int corner,
                                 const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(editor->doc.name, name);
        ASSERT_EQ(editor->doc.width, width);
        ASSERT_EQ(editor->doc.height, height);
        ASSERT_EQ(editor->doc.tiles.cells.size(), size_t(width * height));
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(editor->doc.tiles.at(x, y), x == 0 && y == 0  ? corner
                                                      : x < 12 && y < 8 ? 1
                                                                        : 0)
                    << x << ", " << y;
        EXPECT_EQ(editor->layer.size(), QSize(8 * width, 8 * height));
        EXPECT_EQ(canvas->size(), QSize(16 * width, 16 * height)) << "at the zoom chosen";
        EXPECT_EQ(editor->layer.pixel(3, 3), TileColour(corner));
        EXPECT_EQ(editor->state.zoom, 2);
        QTest::qWait(3 * MainWindow::kFrameMs);
        const QRect visible = canvas->visibleRegion().boundingRect();
        EXPECT_EQ(Flushed(canvas, visible), ReferenceOfShownView(*editor).copy(visible));
    };
    Undo();
    expectShape("start", 12, 8, 3, "undoing Map parameters");
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_TRUE(Enabled(CommandId::Save));
    EXPECT_EQ(ReadAll("map/start.map"), resized) << "an undo writes nothing";
    Undo();
    expectShape("start", 12, 8, 1, "undoing the paint before it");
    EXPECT_EQ(editor->docState, DocumentState::Unsaved) << "the file holds the resized map";

    Keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    expectShape("start", 12, 8, 3, "redoing the paint");
    Keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    expectShape("village", 14, 9, 3, "redoing Map parameters");
    EXPECT_EQ(editor->docState, DocumentState::Saved) << "as the file holds it";
    EXPECT_FALSE(Enabled(CommandId::Save));

    // Painting on the map of the new size, and undoing it, after the redo.
    Paint(QPoint(13 * 16 + 4, 8 * 16 + 4), 5);
    EXPECT_EQ(editor->doc.tiles.at(13, 8), 5);
    EXPECT_TRUE(Enabled(CommandId::Save));
    Undo();
    EXPECT_EQ(editor->doc.tiles.at(13, 8), 0);
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    EXPECT_EQ(editor->history.undoSteps(), 2u);
}

// A save that fails reads the last save back, which drops the edits made since; Ctrl+Z brings
// them back, with the size and name they had.
TEST_F(UndoKeysTest, UndoingAMapParametersWhoseSaveFailedBringsBackTheEditsSinceTheLastSave) {
    OpenFile("map/start.map");
    Paint(QPoint(4, 4), 3);
    {
        FileSizeLimit limit(64); // the resized map no longer fits
        dialogs.replies.push_back(MapDialogValues{"renamed", 100, 100});
        Menu(CommandId::MapParameters);
    }
    ASSERT_EQ(editor->docState, DocumentState::Saved);
    ASSERT_EQ(editor->doc.tiles.at(0, 0), 1) << "the file's cells, read back";
    Undo();
    EXPECT_EQ(editor->doc.name, "start");
    EXPECT_EQ(editor->doc.width, 12);
    EXPECT_EQ(editor->doc.tiles.at(0, 0), 3);
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    Undo();
    EXPECT_EQ(editor->doc.tiles.at(0, 0), 1);
    // The history compares cells with the file only on the side of the step where the file
    // was read: here it can't tell, so the map stays Unsaved rather than claim to be saved.
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
}

namespace {

// A command that counts its undos and redos and holds `bytes`.
class CountingCommand : public EditCommand {
  public:
    CountingCommand(int id, size_t bytes, std::vector<int>& log)
        : id_(id), bytes_(bytes), log_(log) {}
    void undo(Editor&) override { log_.push_back(-id_); }
    void redo(Editor&) override { log_.push_back(id_); }
    size_t bytes() const override { return bytes_; }

  private:
    int id_;
    size_t bytes_;
    std::vector<int>& log_;
};

} // namespace

// Commands share the history's bounds and order with the cell steps, and a command ends the
// gesture open before it.
TEST(EditHistory, CommandsAreStepsWithinTheSameBounds) {
    std::vector<int> log;
    EditHistory history;
    history.reset(100, nullptr);
    for (int i = 1; i <= int(EditHistory::kMaxSteps) + 5; ++i)
        history.add(std::make_unique<CountingCommand>(i, 16, log));
    EXPECT_EQ(history.undoSteps(), EditHistory::kMaxSteps);
    const EditStep* step = nullptr;
    Editor editor;
    while ((step = history.undoStep()))
        step->command->undo(editor);
    EXPECT_EQ(log.back(), -6) << "the first five were dropped";

    history.reset(100, nullptr);
    history.record(7, 0, 1);
    history.add(std::make_unique<CountingCommand>(1, EditHistory::kMaxBytes / 2, log));
    EXPECT_EQ(history.undoSteps(), 2u) << "the open gesture is a step of its own";
    history.add(std::make_unique<CountingCommand>(2, EditHistory::kMaxBytes / 2, log));
    EXPECT_LE(history.bytes(), EditHistory::kMaxBytes);
    EXPECT_EQ(history.undoSteps(), 1u) << "the oldest go while the bytes pass the bound";
    ASSERT_TRUE((step = history.undoStep()));
    ASSERT_TRUE(step->command);
    step->command->undo(editor);
    EXPECT_EQ(log.back(), -2);
    EXPECT_EQ(history.undoStep(), nullptr);
    ASSERT_TRUE((step = history.redoStep()));
    step->command->redo(editor);
    EXPECT_EQ(log.back(), 2);
}
