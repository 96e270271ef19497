// Cells drawn a row at a time: runs of cells, cells marked in any order, and the flood fill
// that draws what it changed that way, each against drawing cell by cell.
#include "tests/view_fixture.h"
#include "view/tools.h"

#include <QRandomGenerator>
#include <deque>
#include <set>

namespace {

// A tileset of `count` tiles whose every pixel differs, with alpha when asked (premultiplied,
// as the loader keeps it).
QImage NoisyTiles(int count, bool alpha, quint32 seed) {
    QImage image(8, 8 * count, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < 8; ++x) {
            const int a = alpha ? int(random.bounded(256)) : 255;
            image.setPixelColor(
                x, y, QColor(random.bounded(256), random.bounded(256), random.bounded(256), a));
        }
    }
    return image;
}

// Two editors on the same map, one drawn cell by cell and one by the way under test.
struct Pair {
    Editor byCell;
    Editor byRow;

    Pair(int width, int height, bool alpha, quint32 seed) {
        for (Editor* e : {&byCell, &byRow}) {
            e->tileset.image = NoisyTiles(12, alpha, seed);
            e->tileset.hasAlpha = alpha;
            ResetMapDocument(e->doc, "town", width, height);
            e->docState = DocumentState::Unsaved;
            e->state.zoom = 1;
            OpenMapInView(*e);
        }
        // Tiles in runs of random lengths, some without a block in the tileset.
        QRandomGenerator random(seed + 1);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width;) {
                const int32_t t = int32_t(random.bounded(15)) - 1; // -1 and 12, 13: no block
                const int32_t length = 1 + int32_t(random.bounded(random.bounded(2) ? 60 : 4));
                for (int32_t i = 0; i < length && x < width; ++i, ++x)
                    for (Editor* e : {&byCell, &byRow})
                        e->doc.tiles.at(x, y) = t;
            }
        }
    }
};

} // namespace

// Runs of every length, clipped at both ends of the row and of the map, over tilesets with and
// without alpha: the same pixels and the same part marked changed as drawing each cell.
TEST(CellRuns, ARunDrawsWhatItsCellsDrawOneByOne) {
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha" : "opaque");
        Pair pair(150, 20, alpha, alpha ? 7 : 8);
        QRandomGenerator random(3);
        for (int i = 0; i < 200; ++i) {
            const int32_t y = int32_t(random.bounded(24)) - 2;
            const int32_t x0 = int32_t(random.bounded(170)) - 10;
            const int32_t x1 = x0 + int32_t(random.bounded(i % 4 == 0 ? 170 : 40)) - 3;
            pair.byCell.shown.pendingLayerRect = QRect();
            pair.byRow.shown.pendingLayerRect = QRect();
            {
                CellPainter cells(pair.byCell);
                for (int32_t x = x0; x <= x1; ++x)
                    cells.draw(x, y);
                CellPainter rows(pair.byRow);
                rows.drawRun(y, x0, x1);
            }
            ASSERT_EQ(pair.byRow.layer, pair.byCell.layer)
                << "row " << y << " " << x0 << ".." << x1;
            ASSERT_EQ(pair.byRow.shown.pendingLayerRect, pair.byCell.shown.pendingLayerRect);
        }
    }
}

// Cells marked in a random order, some twice, some outside the rectangle: each cell inside is
// drawn exactly once (a second blend of a tile with alpha would show) and no other is.
TEST(CellRuns, MarkedCellsAreDrawnOnceEachAndNoOthers) {
    Pair pair(60, 40, true, 11);
    QRandomGenerator random(5);
    const QRect area(5, 3, 40, 30); // cells 5..44, 3..32
    MarkedCells marked(area.left(), area.top(), area.right(), area.bottom());
    std::set<std::pair<int32_t, int32_t>> inside;
    for (int i = 0; i < 900; ++i) {
        const int32_t x = int32_t(random.bounded(60)), y = int32_t(random.bounded(40));
        marked.mark(x, y);
        if (i % 3 == 0)
            marked.mark(x, y);
        if (area.contains(x, y))
            inside.insert({x, y});
    }
    {
        CellPainter cells(pair.byCell);
        for (const auto& [x, y] : inside)
            cells.draw(x, y);
        CellPainter rows(pair.byRow);
        marked.draw(rows);
    }
    EXPECT_EQ(pair.byRow.layer, pair.byCell.layer);
}

namespace {

// The fill as the rule states it: from (x, y), every edge-joined cell holding the target.
std::set<uint32_t> ReferenceFill(const Grid& grid, int32_t x, int32_t y, int32_t target) {
    std::set<uint32_t> region;
    std::deque<Cell> queue{{x, y}};
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        if (c.x < 0 || c.y < 0 || c.x >= grid.columns || c.y >= grid.rows ||
            grid.at(c.x, c.y) != target)
            continue;
        const uint32_t index = uint32_t(c.x) * uint32_t(grid.rows) + uint32_t(c.y);
        if (!region.insert(index).second)
            continue;
        queue.push_back({c.x + 1, c.y});
        queue.push_back({c.x - 1, c.y});
        queue.push_back({c.x, c.y + 1});
        queue.push_back({c.x, c.y - 1});
    }
    return region;
}

} // namespace

// Maps of few tiles, whose regions wind and have holes, filled from many cells: the cells
// changed are exactly the region, the picture is as if each were drawn, and the undo step
// holds each changed cell once with its tile before and after.
TEST(CellRuns, AFillChangesAndDrawsExactlyTheRegion) {
    QRandomGenerator random(9);
    for (int round = 0; round < 40; ++round) {
        const int width = 1 + int(random.bounded(70)), height = 1 + int(random.bounded(50));
        Pair pair(width, height, round % 2 == 1, quint32(round));
        for (Editor* e : {&pair.byCell, &pair.byRow}) {
            // Few tiles, so regions are large and ragged.
            QRandomGenerator tiles(quint32(round) * 13);
            for (int32_t& t : e->doc.tiles.cells)
                t = int32_t(tiles.bounded(round % 3 == 0 ? 2 : 3));
            DrawAllCells(*e);
            ResetHistory(*e);
        }
        const int32_t x = int32_t(random.bounded(width)), y = int32_t(random.bounded(height));
        const int32_t target = pair.byRow.doc.tiles.at(x, y);
        const int32_t fresh = target == 5 ? 6 : 5;
        SCOPED_TRACE(testing::Message() << width << "x" << height << " from " << x << "," << y);
        const std::set<uint32_t> region = ReferenceFill(pair.byCell.doc.tiles, x, y, target);
        {
            CellPainter cells(pair.byCell);
            for (uint32_t index : region) {
                pair.byCell.doc.tiles.cells[index] = fresh;
                cells.draw(int32_t(index / uint32_t(height)), int32_t(index % uint32_t(height)));
            }
        }
        FloodFill(pair.byRow, x, y, fresh, target);
        ASSERT_EQ(pair.byRow.doc.tiles.cells, pair.byCell.doc.tiles.cells);
        ASSERT_EQ(pair.byRow.layer, pair.byCell.layer);
        pair.byRow.history.endGesture();
        const std::vector<CellChange>* step = pair.byRow.history.undo();
        ASSERT_NE(step, nullptr);
        std::set<uint32_t> recorded;
        for (const CellChange& c : *step) {
            EXPECT_EQ(c.before, target);
            EXPECT_EQ(c.after, fresh);
            EXPECT_TRUE(recorded.insert(c.index).second) << "cell " << c.index << " twice";
        }
        EXPECT_EQ(recorded, region);
    }
}
