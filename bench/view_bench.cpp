// The cost of editing events, whole-map operations and screenshots on the largest map.
#include "view/editor.h"
#include "view/png_writer.h"
#include "view/render.h"
#include "view/tools.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

namespace {

// Repaints what the tools invalidate, clipped to a 1000 x 700 viewport, as the canvas does.
class ViewportHost : public ViewHost {
  public:
    ViewportHost(const Editor& editor, QRect viewport) : editor_(editor), viewport_(viewport) {}
    void updateMapView(const QRect& rect) override {
        const QRect exposed = rect & viewport_;
        if (!exposed.isEmpty())
            benchmark::DoNotOptimize(RenderShownView(editor_, exposed));
    }
    void updatePicker() override {}
    void setStatusTileText(const QString&) override {}
    void setStatusTileImage(const QImage&) override {}
    void setStatusPosition(const QString& text) override { benchmark::DoNotOptimize(text); }

  private:
    const Editor& editor_;
    QRect viewport_;
};

QImage Tileset() {
    QImage image(8, 8 * 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgb(y * 7 & 255, x * 30, 100));
    return image;
}

void OpenMap(Editor& editor, int width, int height, int zoom) {
    editor.tileset.image = Tileset();
    ResetMapDocument(editor.doc, "bench", width, height);
    editor.docState = DocumentState::Unsaved;
    editor.state.zoom = zoom;
    editor.state.mouseInside = 1;
    editor.state.selectedTile = 3;
    OpenMapInView(editor);
}

// Cell (x, y) at the editor's zoom.
QPoint At(const Editor& editor, int x, int y) {
    const int s = 8 * editor.state.zoom;
    return QPoint(x * s + s / 2, y * s + s / 2);
}

void PenEvent(benchmark::State& state, int width, int height) {
    Editor editor;
    OpenMap(editor, width, height, 3);
    // The viewport around the middle of the map.
    const QPoint middle = At(editor, editor.doc.width / 2, editor.doc.height / 2);
    ViewportHost host(editor, QRect(middle - QPoint(500, 350), QSize(1000, 700)));
    editor.host = &host;
    const int cx = editor.doc.width / 2, cy = editor.doc.height / 2;
    HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, At(editor, cx, cy));
    int i = 0;
    for (auto _ : state) {
        // A move to a neighbouring cell with the button held paints it.
        HandleMapCanvasEvent(editor, CanvasEvent::Move,
                             At(editor, cx + (i & 3) - 1, cy + (i >> 2 & 1)));
        ++i;
    }
}

void BM_PenEvent_255x255_Zoom3(benchmark::State& state) {
    PenEvent(state, 255, 255);
}
void BM_PenEvent_12x8_Zoom3(benchmark::State& state) {
    PenEvent(state, 12, 8);
}

// A drag event of a Square stroke whose rectangle spans `span` x `span` cells.
void BM_SquareDragEvent_255x255_Zoom3(benchmark::State& state) {
    const int span = int(state.range(0));
    Editor editor;
    OpenMap(editor, 255, 255, 3);
    editor.state.currentTool = ToolKind::Square;
    const QPoint end = At(editor, 10 + span - 1, 10 + span - 1);
    ViewportHost host(editor, QRect(end - QPoint(500, 350), QSize(1000, 700)));
    editor.host = &host;
    HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, At(editor, 10, 10));
    int i = 0;
    for (auto _ : state) {
        HandleMapCanvasEvent(editor, CanvasEvent::Move, At(editor, 9 + span - (i & 1), 9 + span));
        ++i;
    }
}

void BM_FullViewportRepaint_Zoom3(benchmark::State& state) {
    Editor editor;
    OpenMap(editor, 255, 255, 3);
    editor.state.gridVisible = 1;
    RefreshView(editor);
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderShownView(editor, QRect(2000, 2000, 1000, 700)));
}

void BM_FillWholeNewMap_255x255(benchmark::State& state) {
    Editor editor;
    OpenMap(editor, 255, 255, 3);
    editor.state.currentTool = ToolKind::Fill;
    ViewportHost host(editor, QRect(0, 0, 1000, 700));
    editor.host = &host;
    int i = 0;
    for (auto _ : state) {
        // Every fill turns the whole map from one tile into the other.
        editor.state.selectedTile = (i & 1) ? 0 : 1;
        HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, At(editor, 100, 100));
        HandleMapCanvasEvent(editor, CanvasEvent::LeftUp, At(editor, 100, 100));
        ++i;
    }
    state.counters["cells"] = 65025;
}

void BM_DrawAllCells_255x255(benchmark::State& state) {
    Editor editor;
    OpenMap(editor, 255, 255, 1);
    for (auto _ : state)
        DrawAllCells(editor);
}

void BM_Screenshot_255x255(benchmark::State& state) {
    Editor editor;
    OpenMap(editor, 255, 255, 1);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        benchmark::DoNotOptimize(WritePng(buffer, editor.layer));
    }
}

} // namespace

BENCHMARK(BM_PenEvent_255x255_Zoom3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PenEvent_12x8_Zoom3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareDragEvent_255x255_Zoom3)
    ->Arg(10)
    ->Arg(100)
    ->Arg(245)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullViewportRepaint_Zoom3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillWholeNewMap_255x255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawAllCells_255x255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screenshot_255x255)->Unit(benchmark::kMillisecond);
