// The Square drag, the picker and the PNG rows take paths that touch only what changed; these
// tests hold them to the plain whole-image results.
#include "tests/edit_model.h"
#include "tests/shell_fixture.h"
#include "tests/view_fixture.h"
#include "view/picker.h"
#include "view/picker_canvas.h"
#include "view/png_writer.h"
#include "view/tools.h"

#include <QBuffer>
#include <QRandomGenerator>

namespace {

// Drives the editor and the plain model with the same events at zoom `editor.state.zoom`.
class ModelDriver {
  public:
    ModelDriver(Editor& editor, PlainEdits& model) : editor_(editor), model_(model) {}
    void send(CanvasEvent kind, std::optional<Cell> cell) {
        const int s = 8 * editor_.state.zoom;
        // Off the map: the first pixel right of it, which ends a stroke.
        const QPoint p = cell ? QPoint(cell->x * s + s / 2, cell->y * s + s / 3)
                              : QPoint(s * editor_.doc.width, 5);
        HandleMapCanvasEvent(editor_, kind, p);
        model_.event(kind, cell);
    }
    void choose(ToolKind tool, int32_t tile) {
        editor_.state.currentTool = model_.tool = tool;
        editor_.state.selectedTile = model_.selected = tile;
    }

  private:
    Editor& editor_;
    PlainEdits& model_;
};

class SquareDragTest : public ::testing::Test {
  protected:
    void Open(int width, int height) {
        editor.host = &host;
        OpenTestMap(editor, width, height, 6);
        host.reset();
        RefreshView(editor);
        host.updateMapView(QRect(0, 0, 100000, 100000)); // the canvas's first expose
    }
    // The map, the Square's scratch grids, LayerImage and the screen against the model.
    void ExpectMatches(const PlainEdits& model) {
        ASSERT_EQ(editor.doc.tiles.cells, model.tiles);
        if (model.anchor) {
            ASSERT_EQ(editor.doc.previewTiles.cells, model.shown()) << "preview";
        }
        ASSERT_EQ(editor.layer,
                  PlainLayer(editor.tileset.image, model.width, model.height, model.shown()));
        ASSERT_EQ(host.screen, ReferenceOfShownView(editor));
    }

    Editor editor;
    ScreenHost host{editor};
};

// A view host that records every repaint rectangle asked for in order.
class RectLog : public RecordingViewHost {
  public:
    void updateMapView(const QRect& rect) override { mapRects.push_back(rect); }
    void updatePicker(const QRect& rect) override { pickerRects.push_back(rect); }
    std::vector<QRect> mapRects, pickerRects;
};

} // namespace

// Random strokes, mostly Square drags that grow, shrink, jump across the anchor and leave the
// map, between Pen and Fill strokes and right-button picks that change the map under them.
TEST_F(SquareDragTest, RandomStrokesMatchThePlainModelAndTheWholeView) {
    const int width = 20, height = 14;
    Open(width, height);
    PlainEdits model(width, height);
    ModelDriver driver(editor, model);
    QRandomGenerator random(17);
    Cell last{0, 0};
    const auto near = [&](Cell c) {
        return Cell{std::clamp(c.x + random.bounded(-2, 3), 0, width - 1),
                    std::clamp(c.y + random.bounded(-2, 3), 0, height - 1)};
    };
    const auto anywhere = [&] { return Cell{random.bounded(width), random.bounded(height)}; };
    for (int step = 0; step < 1500; ++step) {
        const int r = random.bounded(100);
        if (r < 3) {
            editor.state.zoom = 1 + random.bounded(3);
            RefreshView(editor);
        } else if (r < 6) {
            editor.state.gridVisible ^= 1;
            RefreshView(editor);
        } else if (!model.drawing) {
            if (r < 12) {
                const Cell c = anywhere();
                driver.send(CanvasEvent::RightDown, c);
                driver.send(CanvasEvent::RightUp, c);
            } else if (r < 16) {
                driver.send(CanvasEvent::Move, anywhere());
            } else {
                const int tool = random.bounded(10);
                driver.choose(tool < 6   ? ToolKind::Square
                              : tool < 8 ? ToolKind::Pen
                                         : ToolKind::Fill,
                              random.bounded(7)); // tile 6 has no block: drawn black
                last = anywhere();
                driver.send(CanvasEvent::LeftDown, last);
            }
        } else if (r < 75) {
            last = random.bounded(4) == 0 ? anywhere() : near(last);
            driver.send(CanvasEvent::Move, last);
        } else if (r < 80) {
            driver.send(CanvasEvent::Move, std::nullopt);
        } else if (r < 85) {
            driver.send(CanvasEvent::RightDown, last); // paints during a stroke
        } else {
            driver.send(CanvasEvent::LeftUp, last);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(model)) << "step " << step;
    }
}

// A drag event repaints the cells that left or joined the rectangle and the cursor boxes, not
// the cells that stay inside it.
TEST(SquareDragRepaint, OnlyTheBandsThatChangeAreRepainted) {
    Editor editor;
    RectLog host;
    editor.host = &host;
    OpenTestMap(editor, 40, 40, 6);
    editor.state.currentTool = ToolKind::Square;
    editor.state.selectedTile = 3;
    const auto at = [](int x, int y) { return QPoint(8 * x + 4, 8 * y + 4); };
    HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, at(5, 5));
    HandleMapCanvasEvent(editor, CanvasEvent::Move, at(30, 30));
    const QRect inside(8 * 5, 8 * 5, 8 * 25, 8 * 25); // cells 5 to 29, inside both rectangles
    for (const QPoint to : {at(31, 31), at(30, 30), at(31, 29), at(30, 30)}) {
        host.mapRects.clear();
        HandleMapCanvasEvent(editor, CanvasEvent::Move, to);
        ASSERT_FALSE(host.mapRects.empty());
        for (const QRect& r : host.mapRects)
            EXPECT_FALSE(r.intersects(inside))
                << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
    HandleMapCanvasEvent(editor, CanvasEvent::LeftUp, at(30, 30));
    EXPECT_EQ(std::count(editor.doc.tiles.cells.begin(), editor.doc.tiles.cells.end(), 3), 26 * 26);
}

namespace {

// Keeps a picker screen the way PickerCanvas does: every repaint renders that part.
class PickerScreen : public RectLog {
  public:
    explicit PickerScreen(const Editor& editor) : editor_(editor) {}
    void updatePicker(const QRect& rect) override {
        RectLog::updatePicker(rect);
        if (screen.size() != PickerSize(editor_.tileset)) {
            screen = QImage(PickerSize(editor_.tileset), QImage::Format_RGB32);
            screen.fill(Qt::black);
        }
        const QImage part = RenderShownPicker(editor_, rect);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                screen.setPixel(rect.x() + x, rect.y() + y, part.pixel(x, y));
    }
    QImage screen;

  private:
    const Editor& editor_;
};

} // namespace

TEST(PickerScreen, RandomClicksAndPicksShowThePlainPicture) {
    const struct {
        const char* name;
        QImage tileset;
    } tilesets[] = {
        {"16 tiles", MakeTilesetImage(16)},
        {"wide", MakeTilesetImage(5, 16)},
        {"narrow", MakeTilesetImage(5, 4)},
        {"partial last tile", MakeTilesetImage(6).copy(0, 0, 8, 8 * 5 + 4)},
    };
    QRandomGenerator random(23);
    for (const auto& c : tilesets) {
        SCOPED_TRACE(c.name);
        Editor editor;
        PickerScreen host(editor);
        editor.host = &host;
        OpenTestMap(editor, 12, 8, 4);
        editor.tileset.image = c.tileset;
        const int tiles = TileCount(editor.tileset);
        for (int i = 0; i < 12 * 8; ++i)
            editor.doc.tiles.cells[size_t(i)] = random.bounded(tiles + 1);
        DrawTilePicker(editor);
        ASSERT_EQ(host.screen, ReferencePicker(c.tileset, editor.state.selectedTile));
        for (int step = 0; step < 200; ++step) {
            const int32_t before = editor.state.selectedTile;
            host.pickerRects.clear();
            if (random.bounded(3) == 0) {
                // A right-button pick on the map moves the box too, also onto no tile.
                const QPoint p(8 * random.bounded(12) + 2, 8 * random.bounded(8) + 2);
                HandleMapCanvasEvent(editor, CanvasEvent::RightDown, p);
                HandleMapCanvasEvent(editor, CanvasEvent::RightUp, p);
            } else {
                const QPoint p(random.bounded(60), random.bounded(-30, 24 * (tiles + 1)));
                HandlePickerEvent(editor, CanvasEvent::LeftClick, p);
            }
            ASSERT_EQ(host.screen, ReferencePicker(c.tileset, editor.state.selectedTile))
                << "step " << step;
            // Only the old and the new box are repainted.
            for (const QRect& r : host.pickerRects) {
                const QRect oldBox(0, 24 * before, 24, 24);
                const QRect newBox(0, 24 * editor.state.selectedTile, 24, 24);
                ASSERT_TRUE(r == oldBox || r == newBox) << "step " << step;
            }
        }
    }
}

TEST(PickerScreen, RenderingAnyPartEqualsTheWholePicture) {
    Tileset tileset;
    tileset.image = MakeTilesetImage(7, 12);
    const QImage reference = ReferencePicker(tileset.image, 4);
    QRandomGenerator random(29);
    // Rectangles from beyond the top-left corner to past the bottom-right one.
    ExpectEveryPartIsThatOfTheWhole(
        reference, [&](const QRect& rect) { return RenderPickerRect(tileset, 4, rect); }, random,
        200, QRect(-10, -10, 46, 178), QSize(40, 80));
    // A tileset that is not 32-bit has only the rows behind the part converted.
    tileset.image = tileset.image.convertToFormat(QImage::Format_RGB888);
    const QRect rect(3, 50, 30, 61);
    EXPECT_EQ(RenderPickerRect(tileset, 4, rect).convertToFormat(QImage::Format_RGB32),
              reference.copy(rect & reference.rect()));
}

TEST_F(ShellTest, PickerCanvasShowsThePlainPictureAfterClicks) {
    NewMap();
    QWidget* canvas = shell->workspace()->pickerCanvas();
    const QImage tileset = MakeTilesetImage(8);
    shell->OnPickerEvent(CanvasEvent::Enter, QPoint(5, 5));
    for (const int tile : {3, 7, 0, 5}) {
        shell->OnPickerEvent(CanvasEvent::LeftUp, QPoint(10, 24 * tile + 12));
        shell->OnPickerEvent(CanvasEvent::LeftClick, QPoint(10, 24 * tile + 12));
        ASSERT_EQ(editor->state.selectedTile, tile);
        const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, ReferencePicker(tileset, tile)) << "tile " << tile;
    }
}

// The rows go to libpng one at a time; images that are not 32-bit RGB are converted a band
// at a time and must give the pixels the toolkit's conversion of the whole image gives.
TEST(PngRows, EveryFormatAndBandBoundaryGivesTheWholeConversion) {
    QRandomGenerator random(31);
    for (const int height : {1, 15, 16, 17, 40}) {
        QImage argb(13, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 13; ++x)
                argb.setPixel(x, y, random.generate());
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
              QImage::Format_RGB888, QImage::Format_RGB16, QImage::Format_Indexed8}) {
            const QImage image = argb.convertToFormat(format);
            SCOPED_TRACE(testing::Message() << "height " << height << " format " << format);
            QBuffer buffer;
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
            ASSERT_TRUE(WritePng(buffer, image));
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(buffer.data(), "PNG"));
            EXPECT_EQ(
                decoded.convertToFormat(QImage::Format_RGB32),
                image.convertToFormat(QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32));
        }
    }
}

// A tool command in the middle of a Square drag leaves its anchor behind (the stroke then ends
// under another tool and commits nothing). On a smaller map opened afterwards, the next Square
// stroke must touch only cells inside the map.
TEST(SquareDragRepaint, AnAnchorLeftFromALargerMapTouchesOnlyCellsOfTheMap) {
    Editor editor;
    RecordingViewHost host;
    editor.host = &host;
    OpenTestMap(editor, 40, 30, 6);
    editor.state.currentTool = ToolKind::Square;
    editor.state.selectedTile = 2;
    HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, QPoint(8 * 35 + 4, 8 * 25 + 4));
    editor.state.currentTool = ToolKind::Pen; // chosen while the button is held
    HandleMapCanvasEvent(editor, CanvasEvent::LeftUp, QPoint(8 * 35 + 4, 8 * 25 + 4));
    ASSERT_NE(editor.state.squareAnchor, kNoSquareAnchor);

    OpenTestMap(editor, 12, 8, 6);
    editor.state.currentTool = ToolKind::Square;
    HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, QPoint(8 * 3 + 4, 8 * 2 + 4));
    HandleMapCanvasEvent(editor, CanvasEvent::LeftUp, QPoint(8 * 3 + 4, 8 * 2 + 4));
    ASSERT_EQ(editor.doc.tiles.cells.size(), 96u);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(editor.doc.tiles.at(x, y), x >= 3 && y >= 2 ? 2 : 0) << x << "," << y;
}
