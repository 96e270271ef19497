#include "tests/edit_model.h"
#include "tests/stamp_model.h"
#include "tests/view_fixture.h"
#include "view/history.h"
#include "view/picker.h"
#include "view/tools.h"

#include <QRandomGenerator>
#include <array>

namespace {

class StampTest : public ::testing::Test {
  protected:
    void Open(int width, int height, int zoom = 1) {
        editor.host = &host;
        OpenTestMap(editor, width, height, 6);
        editor.docState = DocumentState::Saved;
        ResetHistory(editor);
        editor.state.zoom = zoom;
        DrawTilePicker(editor);
        host.reset();
        RefreshView(editor);
        host.updateMapView(QRect(0, 0, 100000, 100000)); // the canvas's first expose
    }
    QPoint At(Cell c) const {
        const int s = 8 * editor.state.zoom;
        return QPoint(c.x * s + s / 3, c.y * s + s - 1);
    }
    void Event(CanvasEvent kind, Cell c) { HandleMapCanvasEvent(editor, kind, At(c)); }
    // Fills a rectangle of the map by hand, as a map read from a file would hold it.
    void Put(Cell topLeft, std::vector<std::vector<int32_t>> rows) {
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                editor.doc.tiles.at(topLeft.x + int(x), topLeft.y + int(y)) = rows[y][x];
        DrawAllCells(editor);
    }
    // A right drag from `from` to `to`.
    void Capture(Cell from, Cell to) {
        Event(CanvasEvent::RightDown, from);
        Event(CanvasEvent::Move, to);
        Event(CanvasEvent::RightUp, to);
    }
    void Click(Cell c) {
        Event(CanvasEvent::LeftDown, c);
        Event(CanvasEvent::LeftUp, c);
    }
    int32_t Tile(int x, int y) const { return editor.doc.tiles.at(x, y); }

    Editor editor;
    ScreenHost host{editor};
};

} // namespace

// Several hundred gestures of every tool with and without a stamp, right-button captures and
// picks, picker clicks, undos and redos against the plain models, with the map, LayerImage,
// the screen, the cursor box, the picker's box, the status fields and the picker's scrolling
// checked after every event.
TEST_F(StampTest, RandomGesturesMatchThePlainModels) {
    const int width = 15, height = 11;
    Open(width, height);
    PlainStampEdits model(width, height);
    PlainHistory history(model.tiles);
    QRandomGenerator random(2024);
    Cell last{0, 0};
    const auto anywhere = [&] { return Cell{random.bounded(width), random.bounded(height)}; };
    const auto near = [&](Cell c) {
        return Cell{std::clamp(c.x + random.bounded(-3, 4), 0, width - 1),
                    std::clamp(c.y + random.bounded(-3, 4), 0, height - 1)};
    };
    const auto send = [&](CanvasEvent kind, std::optional<Cell> c) {
        // Off the map: the first pixel below it, which ends a stroke or a capture.
        const QPoint p = c ? At(*c) : QPoint(3, 8 * editor.state.zoom * height);
        HandleMapCanvasEvent(editor, kind, p);
        model.event(kind, c);
        if (c)
            last = *c;
    };
    int stamps = 0, stampStrokes = 0, undos = 0, redos = 0, picks = 0;
    for (int step = 0; step < 1500; ++step) {
        const int r = random.bounded(100);
        if (model.capturing()) {
            if (r < 60)
                send(CanvasEvent::Move, random.bounded(5) ? near(last) : anywhere());
            else if (r < 80)
                send(CanvasEvent::RightUp, last);
            else if (r < 88)
                send(CanvasEvent::Move, std::nullopt);
            else
                send(CanvasEvent::LeftDown, last); // takes the rectangle, then paints
        } else if (model.drawing) {
            if (r < 62)
                send(CanvasEvent::Move, random.bounded(6) ? near(last) : anywhere());
            else if (r < 70)
                send(CanvasEvent::RightDown, last); // paints during a stroke
            else if (r < 74)
                send(CanvasEvent::RightUp, last);
            else if (r < 78)
                send(CanvasEvent::Move, std::nullopt);
            else
                send(CanvasEvent::LeftUp, last);
        } else if (r < 18) {
            send(CanvasEvent::RightDown, anywhere());
        } else if (r < 22) {
            const int32_t t = random.bounded(7); // tile 6 has no block: drawn black
            HandlePickerEvent(editor, CanvasEvent::LeftClick, QPoint(5, 24 * t + 3));
            if (t < 6)
                model.pickerClick(t); // below the last tile a click selects nothing
        } else if (r < 26) {
            send(CanvasEvent::Move, anywhere());
        } else if (r < 30) {
            editor.state.zoom = 1 + random.bounded(3);
            editor.state.gridVisible = random.bounded(2);
            RefreshView(editor);
        } else if (r < 52) {
            const bool redo = r >= 40;
            const bool acted = redo ? RedoEdit(editor, At(last)) : UndoEdit(editor, At(last));
            ASSERT_EQ(acted, redo ? history.redo(model.tiles) : history.undo(model.tiles))
                << "step " << step;
            (redo ? redos : undos) += acted;
        } else {
            const ToolKind tool = std::array{ToolKind::Pen, ToolKind::Square,
                                             ToolKind::Fill}[size_t(random.bounded(3))];
            editor.state.currentTool = model.tool = tool;
            stampStrokes += model.stamp.has_value();
            send(CanvasEvent::LeftDown, anywhere());
        }
        if (!model.drawing)
            history.edited(model.tiles); // a gesture is one step
        stamps += model.stamp && !model.capturing() && model.drawing;
        picks = int(model.scrolledTo.size());

        ASSERT_EQ(editor.doc.tiles.cells, model.tiles) << "step " << step;
        ASSERT_EQ(editor.layer, PlainLayer(editor.tileset.image, width, height, model.shown()))
            << "step " << step;
        ASSERT_EQ(host.screen, ReferenceOfShownView(editor)) << "step " << step;
        ASSERT_EQ(editor.shown.cursorShown, model.cursor.has_value()) << "step " << step;
        if (model.cursor) {
            ASSERT_EQ(editor.shown.cursorBox, *model.cursor) << "step " << step;
        }
        ASSERT_EQ(editor.state.selectedTile, model.selected) << "step " << step;
        ASSERT_EQ(editor.picker.boxTile, model.selected) << "step " << step;
        ASSERT_EQ(editor.stamping.stamp.held(), model.stamp.has_value()) << "step " << step;
        if (model.stamp) {
            ASSERT_EQ(editor.stamping.stamp.columns, model.stamp->columns);
            ASSERT_EQ(editor.stamping.stamp.tiles, model.stamp->tiles) << "step " << step;
        }
        ASSERT_EQ(host.tileText,
                  model.statusTile ? QStringLiteral("Tile #%1").arg(*model.statusTile) : QString())
            << "step " << step;
        ASSERT_EQ(host.pickerScrolls.size(), model.scrolledTo.size()) << "step " << step;
        if (!model.scrolledTo.empty()) {
            ASSERT_EQ(host.pickerScrolls.back(),
                      TileSquare(editor.tileset, model.scrolledTo.back()));
        }
    }
    // The sequence went through every case.
    EXPECT_GT(stampStrokes, 50);
    EXPECT_GT(stamps, 150);
    EXPECT_GT(picks, 15);
    EXPECT_GT(undos, 20);
    EXPECT_GT(redos, 5);
}

TEST_F(StampTest, CaptureTakesTheRectangleWhicheverWayTheDragGoes) {
    Open(12, 8, 2);
    Put(Cell{2, 2}, {{1, 2, 3}, {4, 5, 0}});
    editor.state.selectedTile = 3;
    host.tileText = "Tile #3";
    // From the bottom-right corner up to the top-left: the same rectangle.
    Event(CanvasEvent::RightDown, Cell{4, 3});
    EXPECT_EQ(editor.state.selectedTile, 0) << "the press picks as a right click does";
    Event(CanvasEvent::Move, Cell{2, 2});
    EXPECT_EQ(editor.state.selectedTile, 3) << "a drag takes the pick back";
    EXPECT_EQ(editor.picker.boxTile, 3) << "the picker's box stays where it was";
    EXPECT_EQ(editor.shown.cursorBox, CellBox(Cell{2, 2}, 3, 2)) << "the rectangle is outlined";
    EXPECT_EQ(host.screen, ReferenceView(editor.layer, 2, false, CellBox(Cell{2, 2}, 3, 2)));
    EXPECT_EQ(host.tileText, "Tile #3") << "the status fields wait for the release";
    Event(CanvasEvent::RightUp, Cell{2, 2});
    ASSERT_TRUE(editor.stamping.stamp.held());
    EXPECT_EQ(editor.stamping.stamp.columns, 3);
    EXPECT_EQ(editor.stamping.stamp.rows, 2);
    EXPECT_EQ(editor.stamping.stamp.tiles, (std::vector<int32_t>{1, 4, 2, 5, 3, 0}));
    EXPECT_EQ(host.tileText, "Tile #1") << "the stamp's top-left tile";
    EXPECT_EQ(host.tileImage.pixel(4, 4), TileColour(1));
    EXPECT_FALSE(editor.shown.cursorShown);
    EXPECT_TRUE(host.pickerScrolls.empty()) << "a capture does not scroll the picker";
    EXPECT_EQ(editor.docState, DocumentState::Saved) << "capturing changes no cell";
    EXPECT_EQ(editor.history.undoSteps(), 0u);

    // Back on the cell pressed before the release it is a one-cell pick after all.
    Event(CanvasEvent::RightDown, Cell{3, 2});
    Event(CanvasEvent::Move, Cell{5, 5});
    Event(CanvasEvent::Move, Cell{3, 2});
    EXPECT_EQ(editor.shown.cursorBox, CellBox(Cell{3, 2}));
    Event(CanvasEvent::RightUp, Cell{3, 2});
    EXPECT_FALSE(editor.stamping.stamp.held());
    EXPECT_EQ(editor.state.selectedTile, 2);
    EXPECT_EQ(host.tileText, "Tile #1") << "a right pick leaves the status fields";
}

// Pen, Square and Fill with the stamp
//     1 2 3
//     4 5 0
TEST_F(StampTest, ToolsPaintTheStampClippedToTheMap) {
    Open(12, 8);
    Put(Cell{0, 0}, {{1, 2, 3}, {4, 5, 0}});
    Capture(Cell{0, 0}, Cell{2, 1});
    ASSERT_TRUE(editor.stamping.stamp.held());

    // The Pen: top-left cell at the pointer, cut at the right and bottom edges; the cursor box
    // shows the stamp's outline, its parts beyond the map not drawn.
    Event(CanvasEvent::LeftDown, Cell{10, 7});
    EXPECT_EQ(editor.shown.cursorBox, CellBox(Cell{10, 7}, 3, 2));
    EXPECT_EQ(host.screen, ReferenceView(editor.layer, 1, false, CellBox(Cell{10, 7}, 3, 2)));
    Event(CanvasEvent::LeftUp, Cell{10, 7});
    EXPECT_EQ(Tile(10, 7), 1);
    EXPECT_EQ(Tile(11, 7), 2);
    EXPECT_EQ(Tile(9, 7), 0);
    EXPECT_EQ(editor.history.undoSteps(), 1u);
    // A stroke stamps at every cell it reaches, one step for all of it.
    Event(CanvasEvent::LeftDown, Cell{4, 3});
    Event(CanvasEvent::Move, Cell{5, 3});
    Event(CanvasEvent::Move, Cell{5, 3});
    Event(CanvasEvent::LeftUp, Cell{5, 3});
    EXPECT_EQ(Tile(4, 3), 1);
    EXPECT_EQ(Tile(5, 3), 1);
    EXPECT_EQ(Tile(6, 3), 2);
    EXPECT_EQ(Tile(7, 3), 3);
    EXPECT_EQ(Tile(4, 4), 4);
    EXPECT_EQ(Tile(7, 4), 0);
    EXPECT_EQ(editor.history.undoSteps(), 2u);
    ASSERT_TRUE(UndoEdit(editor, QPoint(-1, -1)));
    for (int x = 4; x < 8; ++x)
        EXPECT_EQ(Tile(x, 3), 0) << "the whole stroke is undone at once";
    ASSERT_TRUE(UndoEdit(editor, QPoint(-1, -1)));
    EXPECT_EQ(Tile(10, 7), 0);
    ASSERT_TRUE(RedoEdit(editor, QPoint(-1, -1)));
    EXPECT_EQ(Tile(11, 7), 2);
    ASSERT_TRUE(UndoEdit(editor, QPoint(-1, -1)));

    // The Square repeats the stamp from its anchor, here the bottom-right corner of a drag
    // up and to the left.
    editor.state.currentTool = ToolKind::Square;
    Event(CanvasEvent::LeftDown, Cell{7, 6});
    Event(CanvasEvent::Move, Cell{3, 4});
    EXPECT_EQ(Tile(7, 6), 0) << "the rectangle waits for the end of the stroke";
    EXPECT_EQ(editor.layer.pixel(8 * 7 + 1, 8 * 6 + 1), TileColour(1)) << "but shows";
    Event(CanvasEvent::LeftUp, Cell{3, 4});
    const int32_t expected[3][5] = {{3, 1, 2, 3, 1}, {0, 4, 5, 0, 4}, {3, 1, 2, 3, 1}};
    for (int y = 4; y <= 6; ++y)
        for (int x = 3; x <= 7; ++x)
            EXPECT_EQ(Tile(x, y), expected[y - 4][x - 3]) << x << "," << y;
    EXPECT_EQ(Tile(2, 4), 0);
    ASSERT_TRUE(UndoEdit(editor, QPoint(-1, -1)));
    EXPECT_EQ(Tile(5, 5), 0);

    // The Fill repeats it from the map's origin over the region of the cell's tile only.
    editor.state.currentTool = ToolKind::Fill;
    Put(Cell{0, 3}, {{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}});
    Click(Cell{6, 6});
    EXPECT_EQ(Tile(0, 5), 4) << "row 5 is the stamp's second row";
    EXPECT_EQ(Tile(5, 7), 0) << "column 5 is the stamp's third column";
    EXPECT_EQ(Tile(4, 6), 2);
    EXPECT_EQ(Tile(3, 3), 5) << "the row of another tile bounds the region";
    EXPECT_EQ(Tile(0, 0), 1) << "and keeps the stamp's own cells";
    EXPECT_EQ(editor.history.undoSteps(), 1u);
    EXPECT_EQ(editor.layer, PlainLayer(editor.tileset.image, 12, 8, editor.doc.tiles.cells));
}

TEST_F(StampTest, FillDragOverItsOwnRegionDoesNotSpreadIt) {
    Open(12, 8);
    // A stamp holding tile 2, over a map with a field of 0 and a band of 2 beside it.
    Put(Cell{0, 0}, {{0, 2}});
    Put(Cell{10, 0}, {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}});
    Capture(Cell{0, 0}, Cell{1, 0});
    editor.state.currentTool = ToolKind::Fill;
    Event(CanvasEvent::LeftDown, Cell{4, 4});
    const std::vector<int32_t> filled = editor.doc.tiles.cells;
    EXPECT_EQ(Tile(9, 4), 2) << "column 9 is the stamp's second column";
    // Dragging onto a stamped cell that now holds 2, joined to the band of 2: no new fill.
    Event(CanvasEvent::Move, Cell{9, 4});
    Event(CanvasEvent::Move, Cell{3, 4});
    EXPECT_EQ(editor.doc.tiles.cells, filled);
    Event(CanvasEvent::LeftUp, Cell{3, 4});
    // A new stroke does fill from there: the band and the stamped 2s are one region now.
    Click(Cell{9, 4});
    EXPECT_EQ(Tile(10, 0), 0) << "column 10 is the stamp's first column";
    EXPECT_EQ(Tile(11, 0), 2);
}

TEST_F(StampTest, OneCellRightPickAndPickerClickGoBackToOneTile) {
    Open(12, 8);
    Put(Cell{0, 0}, {{1, 2}, {3, 4}});
    editor.tileset.image = MakeTilesetImage(200);
    editor.doc.tiles.at(8, 6) = 150;
    host.tileText = "Tile #7";
    Capture(Cell{0, 0}, Cell{1, 1});
    ASSERT_TRUE(editor.stamping.stamp.held());
    ASSERT_EQ(host.tileText, "Tile #1");

    // A right click on one cell: the pick of one tile, as ever, with the box scrolled into view
    // and the status fields as they were.
    Event(CanvasEvent::RightDown, Cell{8, 6});
    EXPECT_FALSE(editor.stamping.stamp.held());
    EXPECT_EQ(editor.state.selectedTile, 150);
    EXPECT_EQ(editor.picker.boxTile, 150);
    EXPECT_EQ(editor.shown.cursorBox, CellBox(Cell{8, 6}));
    EXPECT_TRUE(editor.shown.cursorShown);
    Event(CanvasEvent::RightUp, Cell{8, 6});
    EXPECT_FALSE(editor.shown.cursorShown);
    ASSERT_EQ(host.pickerScrolls.size(), 1u);
    EXPECT_EQ(host.pickerScrolls[0], QRect(0, 24 * 150, 24, 24));
    EXPECT_EQ(host.tileText, "Tile #1");
    Click(Cell{2, 2});
    EXPECT_EQ(Tile(2, 2), 150);
    EXPECT_EQ(Tile(3, 2), 0);

    // A click in the picker drops a stamp too.
    Capture(Cell{0, 0}, Cell{1, 1});
    ASSERT_TRUE(editor.stamping.stamp.held());
    HandlePickerEvent(editor, CanvasEvent::LeftClick, QPoint(3, 24 * 9 + 1));
    EXPECT_FALSE(editor.stamping.stamp.held());
    EXPECT_EQ(host.tileText, "Tile #9");
    Click(Cell{5, 5});
    EXPECT_EQ(Tile(5, 5), 9);
    EXPECT_EQ(Tile(6, 5), 0);
}

TEST_F(StampTest, RightPressDuringAStrokeStillPaintsAndLeftPressDuringACaptureTakesIt) {
    Open(12, 8);
    Put(Cell{0, 0}, {{1, 2}, {3, 4}});
    editor.state.selectedTile = 5;
    // A right press and a right drag during a left stroke paint: no pick, no capture.
    Event(CanvasEvent::LeftDown, Cell{6, 6});
    Event(CanvasEvent::RightDown, Cell{0, 0});
    Event(CanvasEvent::Move, Cell{1, 0});
    Event(CanvasEvent::RightUp, Cell{1, 0});
    EXPECT_EQ(Tile(0, 0), 5);
    EXPECT_EQ(Tile(1, 0), 5);
    EXPECT_FALSE(editor.stamping.stamp.held());
    Event(CanvasEvent::LeftUp, Cell{1, 0});
    EXPECT_EQ(editor.state.selectedTile, 5);

    // A left press while the right button drags takes the rectangle shown and paints with it.
    Event(CanvasEvent::RightDown, Cell{0, 1});
    Event(CanvasEvent::Move, Cell{1, 1});
    Event(CanvasEvent::LeftDown, Cell{8, 2});
    ASSERT_TRUE(editor.stamping.stamp.held());
    EXPECT_EQ(Tile(8, 2), 3);
    EXPECT_EQ(Tile(9, 2), 4);
    // Leaving the map ends a capture like a stroke: the rectangle shown is taken.
    Event(CanvasEvent::LeftUp, Cell{8, 2});
    Event(CanvasEvent::RightDown, Cell{0, 0});
    Event(CanvasEvent::Move, Cell{0, 1});
    HandleMapCanvasEvent(editor, CanvasEvent::Move, QPoint(-9, 5));
    ASSERT_TRUE(editor.stamping.stamp.held());
    EXPECT_EQ(editor.stamping.stamp.tiles, (std::vector<int32_t>{5, 3}));
    EXPECT_FALSE(editor.stamping.capture.running);
}

// With a stamp, a stroke repaints the cells it painted and the bands under the outlines that
// move, never the inside of the stamp's outline over cells that did not change.
TEST_F(StampTest, RepaintsOnlyThePaintedCellsAndTheOutlinesBands) {
    struct Log : RecordingViewHost {
        std::vector<QRect> rects;
        void updateMapView(const QRect& r) override { rects.push_back(r); }
        qint64 area() const {
            qint64 sum = 0;
            for (const QRect& r : rects)
                sum += qint64(r.width()) * r.height();
            return sum;
        }
    } log;
    Open(120, 80, 3);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            editor.doc.tiles.at(x, y) = (x + y) % 5;
    DrawAllCells(editor);
    Capture(Cell{0, 0}, Cell{15, 15});
    ASSERT_EQ(editor.stamping.stamp.columns, 16);
    editor.host = &log;
    const int side = 16 * 24; // the stamp at zoom 3
    for (const ToolKind tool : {ToolKind::Square, ToolKind::Fill}) {
        editor.state.currentTool = tool;
        Event(CanvasEvent::LeftDown, Cell{60, 40});
        log.rects.clear();
        Event(CanvasEvent::Move, Cell{61, 40});
        // The Square's one cell and the Fill's nothing, and two outlines 3 pixels deep.
        EXPECT_LE(log.area(), 2 * 4 * 3 * (side + 25) + 24 * 24) << int(tool);
        Event(CanvasEvent::LeftUp, Cell{61, 40});
        ASSERT_TRUE(UndoEdit(editor, QPoint(-1, -1)));
    }
    editor.state.currentTool = ToolKind::Pen;
    Event(CanvasEvent::LeftDown, Cell{60, 40});
    log.rects.clear();
    Event(CanvasEvent::Move, Cell{61, 40});
    EXPECT_LE(log.area(), qint64(side + 24 + 1) * (side + 1)) << "the stamp and its old outline";
    EXPECT_GE(log.area(), qint64(side) * side);
}
