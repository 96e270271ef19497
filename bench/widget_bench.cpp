// The cost of a pointer move as the user feels it: the real main window, workspace, status
// bar and canvases on the offscreen platform, from the window-system event to the paint.
#include "io/file_primitives.h"
#include "shell/allocator.h"
#include "shell/commands.h"
#include "shell/editor_shell.h"
#include "shell/main_window.h"
#include "shell/qt_dialogs.h"
#include "shell/workspace.h"
#include "view/map_canvas.h"
#include "view/tools.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Answers every question with No and cancels every file dialog.
class SilentPrompter : public Prompter {
  public:
    void setOwnerWindow(QWidget*) override {}
    Answer message(const QString&, const QString&, Buttons buttons) override {
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QString openFile(const QString&, const QString&, const FileFilter&) override { return {}; }
    QString saveFile(const QString&, const QString&, const FileFilter&) override { return {}; }
};

// A working directory with a tileset of 104 tiles and a 255 x 255 map of varied tiles.
void WriteProject(const QDir& dir) {
    dir.mkpath(QStringLiteral("tiles"));
    dir.mkpath(QStringLiteral("map"));
    QImage tiles(8, 8 * 104, QImage::Format_RGB32);
    for (int y = 0; y < tiles.height(); ++y)
        for (int x = 0; x < 8; ++x)
            tiles.setPixel(x, y, qRgb(y * 7 & 255, x * 30, (y / 8) * 2 & 255));
    tiles.save(dir.filePath(QStringLiteral("tiles/tiles.bmp")), "BMP");
    QByteArray bytes = "bench\r\n";
    AppendInt32(bytes, 255);
    AppendInt32(bytes, 255);
    for (int32_t y = 0; y < 255; ++y)
        for (int32_t x = 0; x < 255; ++x)
            AppendInt32(bytes, (x * 7 + y * 3) % 104);
    QFile file(dir.filePath(QStringLiteral("map/bench.map")));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The editor with the 255 x 255 map at zoom 3 in a map viewport of 1,000 x 700 pixels.
class BenchEditor {
  public:
    explicit BenchEditor(benchmark::State& state) : state_(state) {
        previous_ = QDir::currentPath();
        WriteProject(QDir(dir_.path()));
        QDir::setCurrent(dir_.path());
        shell_ = std::make_unique<EditorShell>(prompter_, dialogs_);
        if (!shell_->StartUp()) {
            state.SkipWithError("start-up failed");
            return;
        }
        shell_->OpenCommandLineMap({QStringLiteral("map/bench.map")});
        MainWindow* window = shell_->mainWindow();
        window->toolbarAction(CommandId::Zoom3)->trigger();
        QScrollArea* area = shell_->workspace()->mapArea();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            const QSize missing = QSize(1000, 700) - area->viewport()->size();
            window->resize(window->size() + missing);
        }
        QCoreApplication::processEvents();
        if (area->viewport()->size() != QSize(1000, 700))
            state.SkipWithError("viewport is not 1000 x 700");
        ok_ = true;
    }
    ~BenchEditor() {
        if (shell_)
            shell_->ShutDown();
        shell_.reset();
        QDir::setCurrent(previous_);
    }
    bool ok() const { return ok_; }
    EditorShell& shell() { return *shell_; }
    // Every visible cell once, row after row, back and forth, in the window's coordinates.
    std::vector<QPoint> path() const {
        MapCanvas* canvas = shell_->workspace()->mapCanvas();
        std::vector<QPoint> points;
        for (int y = 0; y < 29; ++y)
            for (int i = 0; i < 41; ++i)
                points.push_back(canvas->mapTo(
                    shell_->mainWindow(), QPoint((y % 2 ? 40 - i : i) * 24 + 12, y * 24 + 12)));
        return points;
    }

  private:
    benchmark::State& state_;
    QTemporaryDir dir_;
    QString previous_;
    SilentPrompter prompter_;
    QtDialogs dialogs_;
    std::unique_ptr<EditorShell> shell_;
    bool ok_ = false;
};

// A pointer move to a new cell, from the window-system event to the paint: with the left
// button held (argument 1, the Pen paints every cell) or without (0, a hover that changes
// the position text). The second argument is the map canvas's paint interval: 0 paints
// after every move, 16 (as the editor runs) lets moves within a frame share one paint.
void BM_PointerMove_255x255_Zoom3(benchmark::State& state) {
    const bool held = state.range(0) == 1;
    BenchEditor bench(state);
    if (!bench.ok())
        return;
    MainWindow* window = bench.shell().mainWindow();
    bench.shell().workspace()->mapCanvas()->setPaintInterval(int(state.range(1)));
    QWindow* handle = window->windowHandle();
    const std::vector<QPoint> path = bench.path();
    QTest::mouseMove(handle, path[0]);
    if (held)
        QTest::mousePress(handle, Qt::LeftButton, {}, path[0]);
    QCoreApplication::processEvents();
    size_t i = 1;
    for (auto _ : state) {
        QTest::mouseMove(handle, path[i]);
        QCoreApplication::processEvents();
        i = i + 1 == path.size() ? 1 : i + 1;
    }
    if (held)
        QTest::mouseRelease(handle, Qt::LeftButton, {}, path[i]);
    if (bench.shell().editor().state.mouseInside != 1)
        state.SkipWithError("the pointer never entered the map");
}
BENCHMARK(BM_PointerMove_255x255_Zoom3)
    ->ArgNames({"held", "frame_ms"})
    ->Args({1, 0})
    ->Args({1, MainWindow::kFrameMs})
    ->Args({0, MainWindow::kFrameMs})
    ->Unit(benchmark::kMicrosecond);

// A hover move that stays inside one cell, back and forth between two of its points, as the
// editor runs (paints at most once a frame): the toolkit's delivery and nothing else.
void BM_HoverInsideOneCell_255x255_Zoom3(benchmark::State& state) {
    BenchEditor bench(state);
    if (!bench.ok())
        return;
    QWindow* handle = bench.shell().mainWindow()->windowHandle();
    const QPoint centre = bench.path()[0];
    const QPoint points[2] = {centre - QPoint(6, 0), centre + QPoint(6, 0)};
    QTest::mouseMove(handle, centre);
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        QTest::mouseMove(handle, points[i]);
        QCoreApplication::processEvents();
        i ^= 1;
    }
    if (bench.shell().editor().state.mouseInside != 1)
        state.SkipWithError("the pointer never entered the map");
}
BENCHMARK(BM_HoverInsideOneCell_255x255_Zoom3)->Unit(benchmark::kMicrosecond);

// The position field's part of a move, alone: the text for a new cell handed to the status
// bar, with the field's paint at every frame (events are handled every 64 moves).
void BM_StatusPositionUpdate(benchmark::State& state) {
    BenchEditor bench(state);
    if (!bench.ok())
        return;
    Workspace* workspace = bench.shell().workspace();
    const QByteArray name = bench.shell().editor().doc.name;
    int i = 0;
    for (auto _ : state) {
        workspace->setStatusPosition(PositionText(name, Cell{i % 41, i / 41 % 29}));
        if (++i % 64 == 0)
            QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StatusPositionUpdate)->Unit(benchmark::kMicrosecond);

// Counts the paints of a widget.
class PaintCount : public QObject {
  public:
    explicit PaintCount(QObject* target) { target->installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The live tileset as a paint program's user feels it: from the moment the program has written
// the tileset and closed it to the first paint of the map that shows it (the frame it is
// flushed with). Each iteration writes the other of two tilesets in place, as most programs
// save, and waits in the event loop as the editor does.
void BM_TilesetWrittenToScreen(benchmark::State& state) {
    BenchEditor bench(state);
    if (!bench.ok())
        return;
    Editor& editor = bench.shell().editor();
    PaintCount count(bench.shell().workspace()->mapCanvas());
    QByteArray bitmaps[2];
    for (int i = 0; i < 2; ++i) {
        QImage tiles(8, 8 * 104, QImage::Format_RGB32);
        tiles.fill(i == 0 ? qRgb(200, 40, 40) : qRgb(40, 40, 200));
        QBuffer buffer(&bitmaps[i]);
        buffer.open(QIODevice::WriteOnly);
        tiles.save(&buffer, "BMP");
    }
    int next = 0;
    for (auto _ : state) {
        const QRgb before = editor.tileset.image.pixel(0, 0);
        {
            QFile file(QStringLiteral("tiles/tiles.bmp"));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(bitmaps[next]) != bitmaps[next].size()) {
                state.SkipWithError("the tileset can't be written");
                return;
            }
        }
        QElapsedTimer clock;
        clock.start();
        const int paints = count.paints;
        while (editor.tileset.image.pixel(0, 0) == before || count.paints == paints) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (clock.elapsed() > 5000) {
                state.SkipWithError("the tileset was never shown");
                return;
            }
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        next = 1 - next;
        // Whatever else the write brought is over before the next one.
        QTest::qWait(2 * MainWindow::kFrameMs);
    }
}
BENCHMARK(BM_TilesetWrittenToScreen)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    TuneAllocator(); // as the editor starts
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
