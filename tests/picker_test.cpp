/*
 * Clicks go through the picker's event handler, and the tests then check the selected tile, the
 * status text and image captured by the recording host, and the rendered pixels. The fixture opens
 * a 12 x 8 map with 16 tiles for each test; a picker row is 24 pixels high, so row y / 24 is the
 * tile.
 */
#include "tests/view_fixture.h"
#include "view/picker.h"

namespace {

class PickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        editor.host = &host;
        OpenTestMap(editor, 12, 8, 16);
    }
    void Click(QPoint p) { HandlePickerEvent(editor, CanvasEvent::LeftClick, p); }
    // The whole picture the picker shows.
    QImage Picture() const {
        // Renders afresh from the editor's current state, so pixel checks do not depend on which
        // rectangles were repainted.
        return RenderShownPicker(editor, QRect(QPoint(0, 0), PickerSize(editor.tileset)));
    }
    Editor editor;
    RecordingViewHost host;
};

} // namespace

TEST_F(PickerTest, TheRowDecidesOnReleaseWhateverTheX) {
    struct Case {
        QPoint at;
        // Both edges of a row are covered: y 47 is still tile 1 and y 72 is already tile 3, while
        // x 400 lies far right of the 24-pixel picture.
        int tile;
    } cases[] = {{{0, 0}, 0},  {{23, 23}, 0}, {{5, 24}, 1},
                 {{0, 47}, 1}, {{17, 71}, 2}, {{400, 72}, 3}};
    for (const Case& c : cases) {
        // The press lands on tile 9, which no case expects, so a selection made by the press would
        // show.
        HandlePickerEvent(editor, CanvasEvent::LeftDown, QPoint(0, 24 * 9));
        HandlePickerEvent(editor, CanvasEvent::LeftUp, c.at);
        EXPECT_NE(editor.state.selectedTile, 9) << "pressing selects nothing";
        Click(c.at);
        EXPECT_EQ(editor.state.selectedTile, c.tile) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(host.tileText, QStringLiteral("Tile #%1").arg(c.tile));
    }
}

TEST_F(PickerTest, ClicksOffTheTilesOrWhileOutsideSelectNothing) {
    Click(QPoint(3, 24 * 5));
    ASSERT_EQ(editor.state.selectedTile, 5);
    Click(QPoint(3, 24 * 16)); // below the last tile
    // More than one row above: -30 / 24 truncates to -1, whereas -1 to -23 would give 0, a real
    // tile.
    Click(QPoint(3, -30));     // a release dragged above the picker
    EXPECT_EQ(editor.state.selectedTile, 5);
    editor.state.mouseInside = 0;
    // Row 1 would be valid here, so only the cleared mouseInside can stop the selection.
    Click(QPoint(3, 30));
    EXPECT_EQ(editor.state.selectedTile, 5);
    EXPECT_EQ(host.tileText, "Tile #5");
}

TEST_F(PickerTest, StatusShowsTheTileTwiceItsSizeInItsOwnCopy) {
    Click(QPoint(3, 24 * 12 + 3));
    ASSERT_EQ(host.tileImage.size(), QSize(16, 16));
    EXPECT_EQ(host.tileImage.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(host.tileImage.pixel(1, 1), qRgb(255, 255, 255)) << "each pixel is a 2 x 2 block";
    // Comes from tile pixel (1, 1), the first one off the white corner.
    EXPECT_EQ(host.tileImage.pixel(2, 2), TileColour(12));
    const QImage shown = host.tileImage;
    editor.doc.tiles.at(0, 0) = 3;
    DrawCell(editor, 0, 0);
    EXPECT_EQ(host.tileImage, shown);
}

TEST_F(PickerTest, PictureIsTheTilesetTimesThreeWithTheBoxInsideTheTile) {
    Click(QPoint(0, 24 * 2));
    const QImage p = Picture();
    ASSERT_EQ(p.size(), QSize(24, 16 * 24));
    // Top of tile 2's row, 2 * 24.
    const int t = 48;
    EXPECT_EQ(p.pixel(0, t), qRgb(0, 0, 0));
    EXPECT_EQ(p.pixel(23, t + 23), qRgb(0, 0, 0));
    EXPECT_EQ(p.pixel(1, t + 5), qRgb(255, 255, 255));
    EXPECT_EQ(p.pixel(22, t + 5), qRgb(255, 255, 255));
    EXPECT_EQ(p.pixel(2, t + 5), qRgb(0, 0, 0));
    EXPECT_EQ(p.pixel(3, t + 5), TileColour(2));
    EXPECT_EQ(p.pixel(20, t + 20), TileColour(2));
    // The neighbouring tiles are untouched: the box is not larger than the tile.
    EXPECT_EQ(p.pixel(10, t - 1), TileColour(1));
    EXPECT_EQ(p.pixel(10, t + 24), TileColour(3));
    // The top-left white pixel of each tile becomes a 3 x 3 block.
    EXPECT_EQ(p.pixel(2, 24 * 5 + 2), qRgb(255, 255, 255));
    EXPECT_EQ(p.pixel(3, 24 * 5 + 3), TileColour(5));
}

TEST_F(PickerTest, WideTilesetShowsWholeButTheBoxStaysLeft) {
    // Tiles 16 pixels wide give a picture 48 wide, while the box keeps to the left 24.
    editor.tileset.image = MakeTilesetImage(4, 16);
    Click(QPoint(40, 24));
    EXPECT_EQ(editor.state.selectedTile, 1);
    const QImage p = Picture();
    ASSERT_EQ(p.width(), 48);
    EXPECT_EQ(p.pixel(23, 30), qRgb(0, 0, 0));
    EXPECT_EQ(p.pixel(24, 24), TileColour(1));
}
