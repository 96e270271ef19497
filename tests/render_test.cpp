#include "tests/view_fixture.h"

#include <QRandomGenerator>

TEST(ViewRendering, AnyRectangleEqualsTheWholeViewImage) {
    const QImage layer = NoiseImage(96, 64); // a 12 x 8 map
    QRandomGenerator random(11);
    for (int zoom = 1; zoom <= 3; ++zoom) {
        for (bool grid : {false, true}) {
            // No cursor, a middle cell, the last column, the last row and the last cell, a
            // stamp's outline inside the map and one running past its corner.
            for (std::optional<CellBox> cursor :
                 {std::optional<CellBox>(), std::optional<CellBox>(Cell{4, 3}),
                  std::optional<CellBox>(Cell{11, 2}), std::optional<CellBox>(Cell{5, 7}),
                  std::optional<CellBox>(Cell{11, 7}),
                  std::optional<CellBox>(CellBox(Cell{2, 1}, 5, 4)),
                  std::optional<CellBox>(CellBox(Cell{9, 5}, 4, 4))}) {
                const QImage reference = ReferenceView(layer, zoom, grid, cursor);
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << " grid " << grid);
                const auto render = [&](const QRect& rect) {
                    return RenderViewRect(layer, zoom, grid, cursor, rect);
                };
                EXPECT_EQ(render(reference.rect()), reference);
                // Rectangles that start in the view and may run past it: clipped to it.
                ExpectEveryPartIsThatOfTheWhole(reference, render, random, 40, reference.rect(),
                                                QSize(60, 60));
            }
        }
    }
}

TEST(ViewRendering, GridSeparatesCellsWithoutFrame) {
    const QImage layer(96, 64, QImage::Format_RGB32);
    QImage black = layer;
    black.fill(Qt::black);
    for (int zoom : {1, 2}) {
        const QImage view =
            RenderViewRect(black, zoom, true, std::nullopt, QRect(0, 0, 1000, 1000));
        ASSERT_EQ(view.size(), QSize(96 * zoom, 64 * zoom));
        const int s = 8 * zoom;
        for (int x = 0; x < view.width(); ++x) {
            const bool line = x > 0 && x % s == 0;
            EXPECT_EQ(view.pixel(x, 3), line ? qRgb(192, 192, 192) : qRgb(0, 0, 0)) << x;
        }
        for (int y = 0; y < view.height(); ++y) {
            const bool line = y > 0 && y % s == 0;
            EXPECT_EQ(view.pixel(3, y), line ? qRgb(192, 192, 192) : qRgb(0, 0, 0)) << y;
        }
    }
}

TEST(ViewRendering, CursorBoxReachesIntoTheNextCellExceptAtTheEdge) {
    QImage layer(96, 64, QImage::Format_RGB32);
    layer.fill(qRgb(10, 200, 10));
    const QRgb green = qRgb(10, 200, 10), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // Zoom 2, cell (3, 1): the outer box spans 48..64, the right edge on the next cell.
    QImage view = RenderViewRect(layer, 2, false, Cell{3, 1}, QRect(0, 0, 192, 128));
    EXPECT_EQ(view.pixel(64, 20), black);
    EXPECT_EQ(view.pixel(49, 20), white);
    EXPECT_EQ(view.pixel(50, 20), black);
    EXPECT_EQ(view.pixel(51, 20), green);
    EXPECT_EQ(view.pixel(62, 20), black); // inner right edge at X + S - 2
    EXPECT_EQ(view.pixel(63, 20), white);
    // The last column: the outer right edge falls outside and the inner box stays whole.
    view = RenderViewRect(layer, 2, false, Cell{11, 1}, QRect(0, 0, 192, 128));
    EXPECT_EQ(view.pixel(191, 20), white);
    EXPECT_EQ(view.pixel(190, 20), black);
}

TEST(DrawCell, CopiesTheTileAndDrawsMissingTilesBlack) {
    Editor editor;
    OpenTestMap(editor, 12, 8, 4);
    editor.doc.tiles.at(2, 1) = 3;
    editor.doc.tiles.at(3, 1) = 4; // one past the last tile
    editor.doc.tiles.at(4, 1) = -1;
    DrawCell(editor, 2, 1);
    DrawCell(editor, 3, 1);
    DrawCell(editor, 4, 1);
    DrawCell(editor, 12, 0); // outside: ignored
    DrawCell(editor, -1, 0);
    EXPECT_EQ(editor.layer.pixel(16 + 5, 8 + 5), TileColour(3));
    EXPECT_EQ(editor.layer.pixel(16, 8), qRgb(255, 255, 255));
    EXPECT_EQ(editor.layer.pixel(24 + 5, 8 + 5), qRgb(0, 0, 0));
    EXPECT_EQ(editor.layer.pixel(32 + 1, 8 + 1), qRgb(0, 0, 0));
    EXPECT_EQ(editor.layer.pixel(40 + 5, 8 + 5), TileColour(0));
}

TEST(DrawCell, PartialLastTileIsDrawnBlack) {
    Editor editor;
    OpenTestMap(editor, 12, 8, 2);
    editor.tileset.image = MakeTilesetImage(3).copy(0, 0, 8, 20); // tile 2 is 4 rows high
    editor.doc.tiles.at(0, 0) = 2;
    DrawCell(editor, 0, 0);
    EXPECT_EQ(editor.layer.pixel(3, 3), qRgb(0, 0, 0));
}

TEST(DrawCell, TilesetWithAlphaBlendsOverTheCell) {
    Editor editor;
    OpenTestMap(editor, 12, 8, 2);
    QImage tiles(8, 16, QImage::Format_ARGB32);
    tiles.fill(qRgba(255, 0, 0, 255));
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            tiles.setPixel(x, y, x < 4 ? qRgba(0, 0, 255, 0) : qRgba(0, 0, 255, 128));
    editor.tileset.image = tiles.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    editor.tileset.hasAlpha = true;
    DrawCell(editor, 0, 0); // tile 0: opaque red
    editor.doc.tiles.at(0, 0) = 1;
    DrawCell(editor, 0, 0); // tile 1: clear left half, half-transparent blue right half
    EXPECT_EQ(editor.layer.pixel(1, 1), qRgb(255, 0, 0));
    const QRgb mixed = editor.layer.pixel(6, 1);
    EXPECT_NEAR(qRed(mixed), 127, 2);
    EXPECT_NEAR(qBlue(mixed), 128, 2);
}

// The canvas repaints only what changed; whatever it shows must still be the whole view.
TEST(ViewRefresh, ScreenAlwaysEqualsTheViewImage) {
    Editor editor;
    ScreenHost host(editor);
    editor.host = &host;
    OpenTestMap(editor, 14, 9, 6);
    host.reset();
    RefreshView(editor);
    host.updateMapView(QRect(0, 0, 10000, 10000)); // first expose of the canvas

    const auto expectShown = [&](const char* step) {
        const QImage reference =
            ReferenceView(editor.layer, editor.state.zoom, editor.state.gridVisible != 0,
                          editor.shown.cursorShown ? std::optional<CellBox>(editor.shown.cursorBox)
                                                   : std::nullopt);
        EXPECT_EQ(host.screen, reference) << step;
    };
    QRandomGenerator random(3);
    for (int step = 0; step < 300; ++step) {
        const int action = random.bounded(6);
        if (action == 0) {
            editor.state.zoom = 1 + random.bounded(3);
            RefreshView(editor);
        } else if (action == 1) {
            editor.state.gridVisible ^= 1;
            RefreshView(editor);
        } else {
            const int x = random.bounded(14), y = random.bounded(9);
            editor.doc.tiles.at(x, y) = random.bounded(6);
            DrawCell(editor, x, y);
            editor.state.cursorCell = Cell{random.bounded(14), random.bounded(9)};
            if (action == 2)
                RefreshView(editor);
            else
                RefreshViewWithCursor(editor);
        }
        expectShown("after a random step");
        if (HasFailure())
            break;
    }
}

TEST(ViewRendering, DrawAllCellsAtAnUnchangedZoomRepaintsWhatItDrew) {
    // The Map parameters dialog and a second map at the same size redraw every cell while
    // the canvas keeps its zoom and grid: only the repaint requests bring the new cells on.
    for (const bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "no grid");
        Editor editor;
        ScreenHost host(editor);
        editor.host = &host;
        OpenTestMap(editor, 12, 8, 6);
        editor.state.zoom = 2;
        editor.state.gridVisible = grid ? 1 : 0;
        RefreshView(editor);
        host.reset();
        host.updateMapView(QRect(QPoint(0, 0), host.screen.size())); // the canvas as it is now
        for (int32_t x = 0; x < 12; ++x)
            for (int32_t y = 0; y < 8; ++y)
                editor.doc.tiles.at(x, y) = (x * 3 + y) % 6;
        host.updatedView = QRect();
        DrawAllCells(editor);
        EXPECT_EQ(host.updatedView, QRect(0, 0, 192, 128));
        EXPECT_EQ(host.screen, ReferenceView(editor.layer, 2, grid, std::nullopt));
        EXPECT_EQ(host.screen.pixel(8 * 2 * 5 + 4, 8 * 2 * 1 + 4), TileColour((5 * 3 + 1) % 6));
    }
}
