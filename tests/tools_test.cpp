/*
 * Feeds canvas events in pixel coordinates to a small map and checks what the pen, square, fill
 * and right-button pick do to it. Each test starts from the same fixture state, sends presses,
 * moves and releases through one handler, then reads the tile grid, the drawn layer, the saved or
 * unsaved state and the text recorded by the host. Event order matters, because a press opens a
 * stroke that later moves continue and that a release or leaving the map ends. The flood fill is
 * also called directly and compared with a simple search on random maps.
 */
#include "tests/view_fixture.h"
#include "view/picker.h"
#include "view/tools.h"

#include <QRandomGenerator>

namespace {

class ToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        editor.host = &host;
        // The map has 12 columns and 8 rows, so 96 cells, and at zoom 1 it covers pixels 0 to 95
        // across and 0 to 63 down.
        OpenTestMap(editor, 12, 8, 8);
        editor.docState = DocumentState::Saved;
        // Fresh cells hold tile 0, so Count(5) gives the number of cells a tool has changed.
        editor.state.selectedTile = 5;
    }
    // Cell (x, y) at zoom 1: the middle of the cell.
    static QPoint At(int x, int y) { return QPoint(8 * x + 4, 8 * y + 4); }
    // Drops the handler's result; the hover test calls the handler itself because there the result
    // is what matters.
    void Event(CanvasEvent kind, QPoint p) { HandleMapCanvasEvent(editor, kind, p); }
    int Count(int tile) const {
        return int(std::count(editor.doc.tiles.cells.begin(), editor.doc.tiles.cells.end(), tile));
    }

    Editor editor;
    RecordingViewHost host;
};

} // namespace

TEST_F(ToolsTest, PenStrokeStartsContinuesAndEnds) {
    Event(CanvasEvent::Move, At(1, 1));
    EXPECT_EQ(editor.doc.tiles.at(1, 1), 0) << "a move without a button paints nothing";
    EXPECT_EQ(editor.docState, DocumentState::Saved);
    EXPECT_EQ(host.position, "town(1, 1)");

    Event(CanvasEvent::LeftDown, At(1, 1));
    EXPECT_EQ(editor.state.drawing, 1);
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
    EXPECT_TRUE(editor.shown.cursorShown);
    Event(CanvasEvent::Move, At(2, 1));
    Event(CanvasEvent::Move, At(3, 2));
    EXPECT_EQ(host.position, "town(3, 2)");
    Event(CanvasEvent::LeftUp, At(3, 2));
    EXPECT_EQ(editor.state.drawing, 0);
    EXPECT_EQ(editor.state.cursorCell, kNoCursorCell);
    EXPECT_FALSE(editor.shown.cursorShown);
    // The button is up again, so this move must not add a fourth cell to the three counted below.
    Event(CanvasEvent::Move, At(4, 4));
    EXPECT_EQ(Count(5), 3);
    EXPECT_EQ(editor.doc.tiles.at(1, 1), 5);
    EXPECT_EQ(editor.doc.tiles.at(2, 1), 5);
    EXPECT_EQ(editor.doc.tiles.at(3, 2), 5);
    EXPECT_EQ(editor.layer.pixel(8 * 3 + 4, 8 * 2 + 4), TileColour(5));
}

TEST_F(ToolsTest, LeavingTheMapEndsTheStrokeAndComingBackDoesNotResumeIt) {
    Event(CanvasEvent::LeftDown, At(10, 1));
    // 96 / 8 is column 12, while the last column is 11 and ends at pixel 95.
    Event(CanvasEvent::Move, QPoint(96, 12)); // the first pixel right of the map
    EXPECT_EQ(editor.state.drawing, 0);
    Event(CanvasEvent::Move, At(9, 1));
    EXPECT_EQ(editor.doc.tiles.at(9, 1), 0);
    EXPECT_EQ(Count(5), 1);
}

TEST_F(ToolsTest, PositionsAreTruncatedTowardZero) {
    // Less than one cell left of or above the canvas is still column or row 0.
    Event(CanvasEvent::LeftDown, QPoint(-7, -3));
    EXPECT_EQ(editor.doc.tiles.at(0, 0), 5);
    // -8 / 8 is -1, the first column that counts as outside, so the stroke ends here, whereas -7 /
    // 8 still gave 0.
    Event(CanvasEvent::Move, QPoint(-8, 4));
    EXPECT_EQ(editor.state.drawing, 0);

    editor.state.zoom = 2;
    // At zoom 2 a cell is 16 pixels wide: 31 / 16 and 16 / 16 both give 1, and 15 / 16 below gives
    // 0.
    Event(CanvasEvent::Move, QPoint(31, 16));
    EXPECT_EQ(host.position, "town(1, 1)");
    Event(CanvasEvent::Move, QPoint(15, 15));
    EXPECT_EQ(host.position, "town(0, 0)");
}

TEST_F(ToolsTest, NothingActsWhileThePointerIsNotInside) {
    Event(CanvasEvent::LeftDown, At(1, 1));
    editor.state.mouseInside = 0; // a command came in between
    Event(CanvasEvent::Move, At(2, 1));
    EXPECT_EQ(editor.state.drawing, 0);
    Event(CanvasEvent::LeftDown, At(3, 1));
    // Cell (3, 1) holds tile 0, so a pick that got through would change the selected tile from 5
    // to 0.
    Event(CanvasEvent::RightDown, At(3, 1));
    EXPECT_EQ(Count(5), 1);
    EXPECT_EQ(editor.state.selectedTile, 5);
}

TEST_F(ToolsTest, RightButtonPicksOutsideAStrokeAndPaintsDuringOne) {
    editor.doc.tiles.at(6, 6) = 2;
    host.tileText = "Tile #5";
    Event(CanvasEvent::RightDown, At(6, 6));
    EXPECT_EQ(editor.state.selectedTile, 2);
    EXPECT_TRUE(editor.shown.cursorShown);
    EXPECT_EQ(host.tileText, "Tile #5") << "the picker's status fields stay";
    EXPECT_GT(host.pickerUpdates, 0);
    EXPECT_EQ(editor.docState, DocumentState::Saved);
    const int positions = host.positionWrites;
    Event(CanvasEvent::RightUp, At(6, 6));
    EXPECT_FALSE(editor.shown.cursorShown);
    EXPECT_EQ(host.positionWrites, positions) << "right-button events leave the position text";

    Event(CanvasEvent::LeftDown, At(1, 1));
    // The cell already holds the selected tile 2, so painting and picking look the same here. The
    // press on (7, 7) tells them apart: a pick would select 4 and leave the cell alone, a paint
    // turns it into 2.
    Event(CanvasEvent::RightDown, At(6, 6));
    EXPECT_EQ(editor.doc.tiles.at(6, 6), 2);
    EXPECT_EQ(editor.state.selectedTile, 2);
    editor.doc.tiles.at(7, 7) = 4;
    Event(CanvasEvent::RightDown, At(7, 7));
    EXPECT_EQ(editor.doc.tiles.at(7, 7), 2) << "a right press during a stroke paints";
}

TEST_F(ToolsTest, PenOnTheSameTileStillMakesTheMapUnsaved) {
    editor.state.selectedTile = 0;
    Event(CanvasEvent::LeftDown, At(1, 1));
    Event(CanvasEvent::LeftUp, At(1, 1));
    EXPECT_EQ(Count(0), 96);
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
}

TEST_F(ToolsTest, SquareShrinksBackAndCommitsOnlyTheLastRectangle) {
    editor.state.currentTool = ToolKind::Square;
    editor.doc.tiles.at(8, 7) = 3;
    // Writing to the grid does not touch the layer, so the cell is drawn by hand to give the
    // shrinking preview a colour to go back to.
    DrawCell(editor, 8, 7);
    Event(CanvasEvent::LeftDown, At(5, 5));
    EXPECT_EQ(editor.doc.tiles.at(5, 5), 0) << "the map holds no preview between events";
    EXPECT_EQ(editor.doc.previewTiles.at(5, 5), 5);
    // The rectangle now spans columns 5 to 8 and rows 5 to 7, 12 cells; the move back to (6, 6)
    // cuts it to 2 by 2, the 4 cells counted after the release.
    Event(CanvasEvent::Move, At(8, 7));
    EXPECT_EQ(editor.layer.pixel(8 * 8 + 4, 8 * 7 + 4), TileColour(5)) << "preview is shown";
    Event(CanvasEvent::Move, At(6, 6));
    EXPECT_EQ(editor.layer.pixel(8 * 8 + 4, 8 * 7 + 4), TileColour(3)) << "own tile again";
    EXPECT_EQ(editor.layer.pixel(8 * 7 + 4, 8 * 5 + 4), TileColour(0));
    Event(CanvasEvent::LeftUp, At(6, 6));
    EXPECT_EQ(Count(5), 4);
    for (int x = 5; x <= 6; ++x)
        for (int y = 5; y <= 6; ++y)
            EXPECT_EQ(editor.doc.tiles.at(x, y), 5);
    EXPECT_EQ(editor.doc.tiles.at(8, 7), 3);
    EXPECT_EQ(editor.state.squareAnchor, kNoSquareAnchor);
}

TEST_F(ToolsTest, SquareClickSetsOneCellAndLeavingTheMapCommitsTheRectangleShown) {
    editor.state.currentTool = ToolKind::Square;
    Event(CanvasEvent::LeftDown, At(2, 2));
    Event(CanvasEvent::LeftUp, At(2, 2));
    EXPECT_EQ(Count(5), 1);
    EXPECT_EQ(editor.doc.tiles.at(2, 2), 5);

    Event(CanvasEvent::LeftDown, At(9, 5));
    Event(CanvasEvent::Move, At(11, 7));
    // 97 / 8 is column 12, outside the map, so the rectangle last shown, columns 9 to 11 by rows 5
    // to 7, is committed without a release.
    Event(CanvasEvent::Move, QPoint(97, 60)); // off the right edge
    EXPECT_EQ(Count(5), 1 + 9);
    EXPECT_EQ(editor.doc.tiles.at(11, 7), 5);
}

TEST_F(ToolsTest, FillChangesOnlyTheJoinedRegion) {
    editor.state.currentTool = ToolKind::Fill;
    // A wall on column 9 from row 0 to 7 cuts off the last columns, except for row 7.
    for (int y = 0; y < 7; ++y)
        editor.doc.tiles.at(9, y) = 1;
    editor.doc.tiles.at(10, 0) = 1; // with (11, 1) these close off the corner (11, 0)
    editor.doc.tiles.at(11, 1) = 1;
    Event(CanvasEvent::LeftDown, At(11, 0)); // the corner pocket: (11,0) alone
    Event(CanvasEvent::LeftUp, At(11, 0));
    // Cell (10, 1) touches the pocket only at a corner and also holds tile 0, so joining across
    // diagonals would let the fill leak out and raise this count.
    EXPECT_EQ(Count(5), 1);
    EXPECT_EQ(editor.doc.tiles.at(11, 0), 5);

    Event(CanvasEvent::LeftDown, At(0, 0));
    Event(CanvasEvent::LeftUp, At(0, 0));
    // Everything with tile 0 is joined through row 7, the last row, around the wall.
    EXPECT_EQ(Count(0), 0);
    // Seven wall cells in column 9 plus the two that close the corner.
    EXPECT_EQ(Count(1), 9);
    EXPECT_EQ(Count(5), 96 - 9);
    EXPECT_EQ(editor.layer.pixel(8 * 11 + 4, 8 * 7 + 4), TileColour(5));
}

TEST_F(ToolsTest, FillOfTheLargestMapNeedsNoRecursion) {
    OpenTestMap(editor, 255, 255, 4);
    editor.state.currentTool = ToolKind::Fill;
    editor.state.selectedTile = 1;
    Event(CanvasEvent::LeftDown, At(254, 254));
    Event(CanvasEvent::LeftUp, At(254, 254));
    // 255 * 255 cells, all in one region, so a fill recursing once per cell could go that deep.
    EXPECT_EQ(Count(1), 65025);
    // A fill with the tile the cell already holds changes nothing but still counts as an edit.
    editor.docState = DocumentState::Saved;
    Event(CanvasEvent::LeftDown, At(3, 3));
    EXPECT_EQ(Count(1), 65025);
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
}

TEST_F(ToolsTest, FillWithTheButtonHeldFillsAgainFromEveryCellReached) {
    editor.state.currentTool = ToolKind::Fill;
    for (int y = 0; y < 8; ++y)
        editor.doc.tiles.at(6, y) = 2;
    Event(CanvasEvent::LeftDown, At(1, 1));
    // Columns 0 to 5 by 8 rows; the wall in column 6 stops the fill.
    EXPECT_EQ(Count(5), 48);
    // The region is chosen anew by the tile under the pointer, so this step turns the 8 wall cells
    // into 5, and the next one the 40 cells to the right: 48 + 8 + 40 = 96.
    Event(CanvasEvent::Move, At(6, 3)); // onto the wall of tile 2
    EXPECT_EQ(Count(2), 0);
    Event(CanvasEvent::Move, At(8, 3)); // the right part: tile 0, now joined to nothing else
    EXPECT_EQ(Count(5), 96);
}

// The fill against a plain breadth-first reference on random maps of few tiles, where regions
// wind around each other and touch every edge.
TEST_F(ToolsTest, FillMatchesAPlainRegionSearch) {
    // The fixed seed gives the same maps on each run, so a failing round can be repeated.
    QRandomGenerator random(5);
    for (int round = 0; round < 200; ++round) {
        // bounded(10) yields 0 to 9, so widths run from 12 to 21 and heights from 8 to 17.
        const int width = 12 + random.bounded(10), height = 8 + random.bounded(10);
        OpenTestMap(editor, width, height, 4);
        for (int32_t& cell : editor.doc.tiles.cells)
            cell = random.bounded(3);
        // A copy taken before the fill, since both the target tile and the reference must come
        // from the untouched map.
        const Grid before = editor.doc.tiles;
        const int sx = random.bounded(width), sy = random.bounded(height);
        const int32_t target = before.at(sx, sy);
        Grid expected = before;
        std::vector<Cell> queue{{sx, sy}};
        // Tiles on the map are 0 to 2, so 3 serves both as the fill and as the visited mark.
        // Marking a cell when it is queued keeps it from being queued twice.
        expected.at(sx, sy) = 3;
        for (size_t i = 0; i < queue.size(); ++i) {
            // Copied, not referenced: push_back below may move the vector's storage. The loop uses
            // an index for the same reason.
            const Cell c = queue[i];
            for (const Cell n :
                 {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}}) {
                if (n.x >= 0 && n.y >= 0 && n.x < width && n.y < height &&
                    expected.at(n.x, n.y) == target) {
                    expected.at(n.x, n.y) = 3;
                    queue.push_back(n);
                }
            }
        }
        FloodFill(editor, sx, sy, 3, target);
        ASSERT_EQ(editor.doc.tiles.cells, expected.cells) << "round " << round;
        // The queue now lists the cells of the region, so this checks that the fill also redrew
        // them and not just changed the grid.
        for (const Cell c : queue)
            ASSERT_EQ(editor.layer.pixel(8 * c.x + 4, 8 * c.y + 4), TileColour(3));
    }
}

TEST_F(ToolsTest, AHoverMoveInsideTheShownCellWritesNoTextAndAsksNoRepaint) {
    EXPECT_TRUE(HandleMapCanvasEvent(editor, CanvasEvent::Move, At(1, 1)));
    EXPECT_EQ(host.position, "town(1, 1)");
    const int writes = host.positionWrites;
    // Cleared so that a repaint request from the moves below would show up as a non-empty
    // rectangle.
    host.updatedView = QRect();
    for (const QPoint p : {QPoint(8, 8), QPoint(15, 15), QPoint(8, 15), QPoint(12, 9)})
        EXPECT_FALSE(HandleMapCanvasEvent(editor, CanvasEvent::Move, p)) << p.x() << "," << p.y();
    EXPECT_EQ(host.positionWrites, writes);
    EXPECT_TRUE(host.updatedView.isEmpty());

    EXPECT_TRUE(HandleMapCanvasEvent(editor, CanvasEvent::Move, At(2, 1)));
    EXPECT_EQ(host.position, "town(2, 1)");

    // The text is written again whenever the bar may show another: a new name, the pointer
    // back inside after a command, a new status bar.
    editor.doc.name = "city";
    EXPECT_TRUE(HandleMapCanvasEvent(editor, CanvasEvent::Move, At(2, 1)));
    EXPECT_EQ(host.position, "city(2, 1)");
    editor.state.mouseInside = false;
    Event(CanvasEvent::Move, At(2, 1));
    editor.state.mouseInside = true;
    // The text would come out the same as before, so it is emptied first; only a real write can
    // bring it back. The same is done before ForgetShownPosition.
    host.position.clear();
    Event(CanvasEvent::Enter, At(2, 1));
    Event(CanvasEvent::Move, At(2, 1));
    EXPECT_EQ(host.position, "city(2, 1)");
    host.position.clear();
    ForgetShownPosition(editor);
    Event(CanvasEvent::Move, At(2, 1));
    EXPECT_EQ(host.position, "city(2, 1)");

    // A stroke's moves inside one cell still reach the tool.
    Event(CanvasEvent::LeftDown, At(2, 1));
    // Pixel (21, 13) is still in cell (2, 1), which spans 16 to 23 across and 8 to 15 down. A
    // hover move there would return false, but with a stroke open the shortcut must not apply.
    EXPECT_TRUE(HandleMapCanvasEvent(editor, CanvasEvent::Move, At(2, 1) + QPoint(1, 1)));
    EXPECT_EQ(editor.doc.tiles.at(2, 1), 5);
}
