// The cost of editing events, whole-map operations and screenshots on the largest map.
#include "image/png_writer.h"
#include "view/editor.h"
#include "view/history.h"
#include "view/picker.h"
#include "view/render.h"
#include "view/tileset_reload.h"
#include "view/tools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>

namespace {

// Repaints what the tools invalidate, clipped to a 1000 x 700 viewport, as the canvas does:
// into one image of the viewport's size.
class ViewportHost : public ViewHost {
  public:
    ViewportHost(const Editor& editor, QRect viewport)
        : editor_(editor), viewport_(viewport), buffer_(viewport.size(), QImage::Format_RGB32) {}
    void updateMapView(const QRect& rect) override {
        const QRect exposed = rect & viewport_;
        if (!exposed.isEmpty())
            benchmark::DoNotOptimize(RenderShownViewInto(buffer_, editor_, exposed));
    }
    // The picker's viewport: the 42-pixel-wide column of its scroll area, 700 pixels high.
    void setPickerViewport(QRect viewport) { pickerViewport_ = viewport; }
    void updatePicker(const QRect& rect) override {
        const QRect exposed = rect & pickerViewport_;
        if (!exposed.isEmpty())
            benchmark::DoNotOptimize(RenderShownPicker(editor_, exposed));
    }
    void setStatusTileText(const QString&) override {}
    void setStatusTileImage(const QImage&) override {}
    void setStatusPosition(const QString& text) override { benchmark::DoNotOptimize(text); }

  private:
    const Editor& editor_;
    QRect viewport_;
    QImage buffer_;
    QRect pickerViewport_;
};

// Takes every byte and keeps none, so that only the writer's own memory is measured.
class DiscardDevice : public QIODevice {
  public:
    DiscardDevice() { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override { return length; }
};

// A line "Name:   1234 kB" of /proc/self/status, in kB; -1 when there is none.
long StatusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == name) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// Hands freed heap memory back to the system, so that what the next allocations use shows in
// the resident size, and resets the resident high-water mark to the present resident size.
bool ResetPeakResident() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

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
    QImage buffer(1000, 700, QImage::Format_RGB32);
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderShownViewInto(buffer, editor, QRect(2000, 2000, 1000, 700)));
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

// The memory a screenshot needs beyond LayerImage: the resident high-water mark during the
// write over the resident size before it (the PNG bytes themselves are discarded). The map
// is of all 32 tiles, varied enough to be compressed in chunks on several threads.
void BM_ScreenshotPeakMemory_255x255(benchmark::State& state) {
    Editor editor;
    OpenMap(editor, 255, 255, 1);
    for (int32_t y = 0; y < 255; ++y)
        for (int32_t x = 0; x < 255; ++x)
            editor.doc.tiles.at(x, y) = (x * 7 + y * 3 + x * y) % 32;
    OpenMapInView(editor);
    long extra = 0;
    for (auto _ : state) {
        if (!ResetPeakResident()) {
            state.SkipWithError("the resident high-water mark cannot be reset");
            return;
        }
        const long before = StatusKb("VmRSS:");
        DiscardDevice device;
        benchmark::DoNotOptimize(WritePng(device, editor.layer));
        extra = std::max(extra, StatusKb("VmHWM:") - before);
    }
    state.counters["layer_kB"] = double(editor.layer.sizeInBytes()) / 1024;
    state.counters["extra_peak_kB"] = double(extra);
}

// A click in the picker of a tileset of 4,096 tiles, alternating between two tiles in view,
// with the repaint of what it invalidates in the picker's viewport and the status tile.
void BM_PickerClick_4096Tiles(benchmark::State& state) {
    Editor editor;
    OpenMap(editor, 255, 255, 3);
    QImage tiles(8, 8 * 4096, QImage::Format_RGB32);
    for (int y = 0; y < tiles.height(); ++y)
        for (int x = 0; x < 8; ++x)
            tiles.setPixel(x, y, qRgb(y * 7 & 255, x * 30, y >> 8 & 255));
    editor.tileset.image = tiles;
    ViewportHost host(editor, QRect(0, 0, 1000, 700));
    host.setPickerViewport(QRect(0, 24 * 2000 - 300, 42, 700));
    editor.host = &host;
    editor.picker = ShownPicker{};
    DrawTilePicker(editor);
    int i = 0;
    for (auto _ : state) {
        const int tile = (i & 1) ? 2000 : 2005;
        HandlePickerEvent(editor, CanvasEvent::LeftClick, QPoint(10, 24 * tile + 5));
        ++i;
    }
}

// Undo (argument 0) or redo (1) of a Fill of the whole 255 x 255 map (65,025 cells), with the
// repaint of a 1,000 x 700 viewport at zoom 3; the opposite step runs outside the timing.
void BM_UndoRedoWholeMapFill_255x255(benchmark::State& state) {
    const bool redo = state.range(0) == 1;
    Editor editor;
    OpenMap(editor, 255, 255, 3);
    editor.docState = DocumentState::Saved;
    ResetHistory(editor);
    editor.state.currentTool = ToolKind::Fill;
    editor.state.selectedTile = 1;
    const QPoint pointer = At(editor, 100, 100);
    ViewportHost host(editor, QRect(pointer - QPoint(500, 350), QSize(1000, 700)));
    editor.host = &host;
    HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, pointer);
    HandleMapCanvasEvent(editor, CanvasEvent::LeftUp, pointer);
    for (auto _ : state) {
        if (redo) {
            state.PauseTiming();
            UndoEdit(editor, pointer);
            state.ResumeTiming();
            benchmark::DoNotOptimize(RedoEdit(editor, pointer));
        } else {
            benchmark::DoNotOptimize(UndoEdit(editor, pointer));
            state.PauseTiming();
            RedoEdit(editor, pointer);
            state.ResumeTiming();
        }
    }
    state.counters["cells"] = 65025;
}

// Cells (0, 0) to (15, 15) of varied tiles, captured as a 16 x 16 stamp with a right drag.
void CaptureStamp16(Editor& editor) {
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t y = 0; y < 16; ++y)
            editor.doc.tiles.at(x, y) = (x * 3 + y * 5) % 32;
    DrawAllCells(editor);
    HandleMapCanvasEvent(editor, CanvasEvent::RightDown, At(editor, 0, 0));
    HandleMapCanvasEvent(editor, CanvasEvent::Move, At(editor, 15, 15));
    HandleMapCanvasEvent(editor, CanvasEvent::RightUp, At(editor, 15, 15));
}

// A Pen stroke with a 16 x 16 stamp: each move to a neighbouring cell paints the whole stamp
// there, with the repaint of what it invalidates in the viewport.
void BM_StampPenEvent_16x16_255x255_Zoom3(benchmark::State& state) {
    Editor editor;
    OpenMap(editor, 255, 255, 3);
    CaptureStamp16(editor);
    if (editor.stamping.stamp.columns != 16) {
        state.SkipWithError("no stamp was captured");
        return;
    }
    const int cx = editor.doc.width / 2, cy = editor.doc.height / 2;
    const QPoint middle = At(editor, cx, cy);
    ViewportHost host(editor, QRect(middle - QPoint(500, 350), QSize(1000, 700)));
    editor.host = &host;
    HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, middle);
    int i = 0;
    for (auto _ : state) {
        HandleMapCanvasEvent(editor, CanvasEvent::Move,
                             At(editor, cx + (i & 3) - 1, cy + (i >> 2 & 1)));
        ++i;
    }
}

// A Fill of a whole map of one tile with a 16 x 16 stamp (65,025 cells), with the repaint of
// the viewport; the map is made one tile again outside the timing.
void BM_StampFillWholeMap_255x255(benchmark::State& state) {
    Editor editor;
    OpenMap(editor, 255, 255, 3);
    CaptureStamp16(editor);
    editor.state.currentTool = ToolKind::Fill;
    const QPoint pointer = At(editor, 100, 100);
    ViewportHost host(editor, QRect(pointer - QPoint(500, 350), QSize(1000, 700)));
    editor.host = &host;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(editor.doc.tiles.cells.begin(), editor.doc.tiles.cells.end(), 0);
        ResetHistory(editor);
        state.ResumeTiming();
        HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, pointer);
        HandleMapCanvasEvent(editor, CanvasEvent::LeftUp, pointer);
    }
    state.counters["cells"] = 65025;
}

// The tileset read again from a bitmap of 4,096 tiles (24-bit, 8 x 32,768 pixels) on disk, the
// map of 255 x 255 cells drawn afresh from it and the viewports of the map (1,000 x 700 at
// zoom 3) and of the picker repainted. Two bitmaps take turns, so that every read brings new
// pixels.
void BM_TilesetReload_4096Tiles(benchmark::State& state) {
    QTemporaryDir dir;
    QString paths[2];
    for (int k = 0; k < 2; ++k) {
        paths[k] = QDir(dir.path()).filePath(QStringLiteral("tiles%1.bmp").arg(k));
        QImage tiles(8, 8 * 4096, QImage::Format_RGB888);
        for (int y = 0; y < tiles.height(); ++y)
            for (int x = 0; x < 8; ++x)
                tiles.setPixel(x, y, qRgb((y * 7 + 100 * k) & 255, x * 30, y >> 8 & 255));
        if (!tiles.save(paths[k], "BMP")) {
            state.SkipWithError("the bitmap cannot be written");
            return;
        }
    }
    Editor editor;
    OpenMap(editor, 255, 255, 3);
    for (int32_t x = 0; x < 255; ++x)
        for (int32_t y = 0; y < 255; ++y)
            editor.doc.tiles.at(x, y) = (x * 255 + y) % 4096;
    ViewportHost host(editor, QRect(2000, 2000, 1000, 700));
    host.setPickerViewport(QRect(0, 0, 42, 700));
    editor.host = &host;
    DrawTilePicker(editor);
    int i = 0;
    for (auto _ : state) {
        if (!ReloadTileset(editor, paths[i++ & 1])) {
            state.SkipWithError("the bitmap cannot be read");
            return;
        }
    }
    state.counters["tiles"] = editor.tileset.fullTiles();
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
BENCHMARK(BM_ScreenshotPeakMemory_255x255)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PickerClick_4096Tiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoWholeMapFill_255x255)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampPenEvent_16x16_255x255_Zoom3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StampFillWholeMap_255x255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TilesetReload_4096Tiles)->Unit(benchmark::kMillisecond);
