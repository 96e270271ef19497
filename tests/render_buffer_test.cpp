// One image for all the map canvas's paints: rendering into a reused, larger image gives the
// pixels of the view, and the canvas keeps its image from paint to paint.
#include "tests/shell_fixture.h"
#include "tests/view_fixture.h"
#include "view/map_canvas.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

QImage NoiseLayer(int width, int height, quint32 seed) {
    QImage layer(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            layer.setPixel(x, y, 0xff000000 | (random.generate() & 0xffffff));
    return layer;
}

} // namespace

// One buffer, reused for rectangles of every size and place, with the grid and cursor boxes
// anywhere: the part rendered is the view's pixels, whatever the buffer held before, and
// nothing is drawn outside it.
TEST(RenderIntoBuffer, EveryRectangleEqualsTheViewWhateverTheBufferHeld) {
    const QImage layer = NoiseLayer(96, 64, 3);
    QImage buffer(150, 120, QImage::Format_RGB32);
    buffer.fill(0xff123456);
    QRandomGenerator random(5);
    for (int zoom = 1; zoom <= 3; ++zoom) {
        for (const bool grid : {false, true}) {
            for (const std::optional<Cell> cursor :
                 {std::optional<Cell>(), std::optional<Cell>(Cell{0, 0}),
                  std::optional<Cell>(Cell{11, 7}), std::optional<Cell>(Cell{6, 3})}) {
                const QImage reference = ReferenceView(layer, zoom, grid, cursor);
                for (int i = 0; i < 30; ++i) {
                    const QRect rect(random.bounded(reference.width()),
                                     random.bounded(reference.height()), 1 + random.bounded(150),
                                     1 + random.bounded(120));
                    const QRect clipped = rect & reference.rect();
                    const QImage before = buffer;
                    const QRect drawn = RenderViewRectInto(buffer, layer, zoom, grid, cursor, rect);
                    SCOPED_TRACE(testing::Message()
                                 << "zoom " << zoom << " grid " << grid << " rect " << rect.x()
                                 << "," << rect.y() << " " << rect.width() << "x" << rect.height());
                    ASSERT_EQ(drawn, clipped);
                    ASSERT_EQ(buffer.copy(QRect(QPoint(0, 0), clipped.size())),
                              reference.copy(clipped));
                    // Beyond the part rendered the buffer is as it was.
                    for (int y = 0; y < buffer.height(); ++y) {
                        for (int x = 0; x < buffer.width(); ++x) {
                            if (x >= clipped.width() || y >= clipped.height()) {
                                ASSERT_EQ(buffer.pixel(x, y), before.pixel(x, y)) << x << "," << y;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(RenderIntoBuffer, NothingIsRenderedIntoATooSmallOrForeignBuffer) {
    const QImage layer = NoiseLayer(96, 64, 4);
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(Qt::red);
    EXPECT_TRUE(
        RenderViewRectInto(small, layer, 1, true, Cell{0, 0}, QRect(0, 0, 11, 5)).isEmpty());
    EXPECT_EQ(small.pixel(0, 0), qRgb(255, 0, 0));
    QImage other(50, 50, QImage::Format_ARGB32);
    EXPECT_TRUE(
        RenderViewRectInto(other, layer, 1, false, std::nullopt, QRect(0, 0, 5, 5)).isEmpty());
    // Outside the view: nothing to render.
    EXPECT_TRUE(
        RenderViewRectInto(small, layer, 1, false, std::nullopt, QRect(96, 0, 5, 5)).isEmpty());
}

namespace {

class CanvasBufferTest : public ShellTest {};

} // namespace

// The canvas paints a whole viewport, then strokes and scrolls: its render image is made once
// at the viewport's size and kept while paints come, and let go at rest; what it shows is the
// view.
TEST_F(CanvasBufferTest, TheCanvasKeepsOneImageOfTheViewportAcrossPaints) {
    NewMap("town", 255, 255);
    Button(CommandId::Zoom3);
    Settle();
    QTest::qWait(3 * MainWindow::kFrameMs);
    MapCanvas* canvas = shell->workspace()->mapCanvas();
    QScrollArea* area = shell->workspace()->mapArea();
    const QSize viewport = area->viewport()->size();
    ASSERT_FALSE(canvas->renderBuffer().isNull());
    EXPECT_EQ(canvas->renderBuffer().size(), viewport);
    // The image's serial number: a new image has another, even where its memory is reused.
    const qint64 image = canvas->renderBuffer().cacheKey() >> 32;

    editor->state.selectedTile = 3;
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(5, 5));
    shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(5, 5));
    for (int i = 1; i < 30; ++i) {
        shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(i * 24 + 5, i * 12 + 5));
        QTest::qWait(MainWindow::kFrameMs + 2);
    }
    shell->OnMapCanvasEvent(CanvasEvent::LeftUp, QPoint(29 * 24 + 5, 29 * 12 + 5));
    area->horizontalScrollBar()->setValue(700);
    area->verticalScrollBar()->setValue(333);
    QTest::qWait(3 * MainWindow::kFrameMs);
    EXPECT_EQ(canvas->renderBuffer().cacheKey() >> 32, image) << "a new image was made";
    EXPECT_EQ(canvas->renderBuffer().size(), viewport);

    // What the window shows of the canvas is the view.
    const QRect visible = canvas->visibleRegion().boundingRect();
    EXPECT_EQ(Flushed(canvas, visible), ReferenceOfShownView(*editor).copy(visible));

    // At rest the image is let go; the next paint makes it again and shows the view.
    QTest::qWait(MapCanvas::kKeepBufferMs + 300);
    EXPECT_TRUE(canvas->renderBuffer().isNull()) << "the editor at rest keeps its render image";
    // A first paint of one cell makes it at the viewport's size at once, in a mapping of its
    // own, outside the heap.
    canvas->update(
        QRect(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value(), 24, 24));
    QTest::qWait(3 * MainWindow::kFrameMs);
    EXPECT_EQ(canvas->renderBuffer().size(), viewport);
#if defined(Q_OS_LINUX)
    // Its pixels start a page, where the allocator's blocks start 16 bytes into theirs, and
    // lie outside the heap.
    const auto start = quintptr(canvas->renderBuffer().constBits());
    EXPECT_EQ(start % 4096, 0u) << "the render image's pixels are not a mapping of their own";
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        if (range.size() == 2 && fields.value(5) == "[heap]") {
            EXPECT_FALSE(start >= range[0].toULongLong(nullptr, 16) &&
                         start < range[1].toULongLong(nullptr, 16))
                << "the render image's pixels lie in the heap";
        }
    }
#endif
    area->verticalScrollBar()->setValue(900);
    QTest::qWait(3 * MainWindow::kFrameMs);
    EXPECT_EQ(canvas->renderBuffer().size(), viewport);
    const QRect shown = canvas->visibleRegion().boundingRect();
    EXPECT_EQ(Flushed(canvas, shown), ReferenceOfShownView(*editor).copy(shown));
}

// A drag that reaches many cells within one frame: the canvas holds what they changed, at most
// kMarks rectangles, and the frame's paint shows all of it; a paint that comes first for
// another reason takes nothing away.
TEST_F(CanvasBufferTest, ChangesMarkedWithinAFrameAreAllPainted) {
    NewMap("town", 255, 255);
    Button(CommandId::Zoom3);
    Settle();
    QTest::qWait(3 * MainWindow::kFrameMs);
    MapCanvas* canvas = shell->workspace()->mapCanvas();
    const QRect visible = canvas->visibleRegion().boundingRect();
    ASSERT_GE(visible.width(), 20 * 24);
    ASSERT_GE(visible.height(), 12 * 24);
    const auto painted = [&] {
        QTest::qWait(3 * MainWindow::kFrameMs);
        EXPECT_EQ(canvas->heldMarks(), 0);
        return Flushed(canvas, visible) == ReferenceOfShownView(*editor).copy(visible);
    };
    // Strokes far apart, one event after another: more pieces than the canvas holds.
    editor->state.selectedTile = 3;
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(5, 5));
    for (int stroke = 0; stroke < 12; ++stroke) {
        const QPoint start(stroke % 4 * 5 * 24 + 5, stroke / 4 * 4 * 24 + 5);
        shell->OnMapCanvasEvent(CanvasEvent::LeftDown, start);
        shell->OnMapCanvasEvent(CanvasEvent::Move, start + QPoint(24, 24));
        shell->OnMapCanvasEvent(CanvasEvent::LeftUp, start + QPoint(24, 24));
        shell->OnMapCanvasEvent(CanvasEvent::LeftClick, start + QPoint(24, 24));
    }
    EXPECT_EQ(canvas->heldMarks(), MapCanvas::kMarks);
    EXPECT_TRUE(painted()) << "a change held within the frame was not painted";

    // A paint of one corner before the window's request: what was held comes with the next.
    editor->state.selectedTile = 5;
    for (int i = 0; i < 6; ++i) {
        const QPoint p(i * 3 * 24 + 5, 10 * 24 + 5);
        shell->OnMapCanvasEvent(CanvasEvent::LeftDown, p);
        shell->OnMapCanvasEvent(CanvasEvent::LeftUp, p);
        shell->OnMapCanvasEvent(CanvasEvent::LeftClick, p);
    }
    ASSERT_GT(canvas->heldMarks(), 0);
    canvas->repaint(QRect(0, 0, 24, 24));
    EXPECT_EQ(canvas->heldMarks(), 0);
    EXPECT_TRUE(painted()) << "a change held over an early paint was not painted";
}
