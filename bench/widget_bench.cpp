// The cost of a pointer move as the user feels it: the real main window, workspace, status
// bar and canvases on the offscreen platform, from the window-system event to the paint.
#include "io/file_primitives.h"
#include "shell/commands.h"
#include "shell/editor_shell.h"
#include "shell/main_window.h"
#include "shell/qt_dialogs.h"
#include "shell/workspace.h"
#include "view/map_canvas.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdint>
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

// The argument is the main window's paint interval: 0 paints after every move, 16 (as the
// editor runs) lets moves within a frame share one paint.
void BM_PointerMoveWithButtonHeld_255x255_Zoom3(benchmark::State& state) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    WriteProject(QDir(dir.path()));
    QDir::setCurrent(dir.path());
    {
        SilentPrompter prompter;
        QtDialogs dialogs;
        EditorShell shell(prompter, dialogs);
        if (!shell.StartUp()) {
            state.SkipWithError("start-up failed");
            QDir::setCurrent(previous);
            return;
        }
        shell.OpenCommandLineMap({QStringLiteral("map/bench.map")});
        MainWindow* window = shell.mainWindow();
        window->setPaintInterval(int(state.range(0)));
        window->toolbarAction(CommandId::Zoom3)->trigger();
        // A map viewport of 1,000 x 700 pixels.
        QScrollArea* area = shell.workspace()->mapArea();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            const QSize missing = QSize(1000, 700) - area->viewport()->size();
            window->resize(window->size() + missing);
        }
        QCoreApplication::processEvents();
        if (area->viewport()->size() != QSize(1000, 700)) {
            state.SkipWithError("viewport is not 1000 x 700");
        }
        MapCanvas* canvas = shell.workspace()->mapCanvas();
        QWindow* handle = window->windowHandle();
        const auto at = [&](int x, int y) {
            return canvas->mapTo(window, QPoint(x * 24 + 12, y * 24 + 12));
        };
        // Every visible cell once, row after row, back and forth.
        std::vector<QPoint> path;
        for (int y = 0; y < 29; ++y)
            for (int i = 0; i < 41; ++i)
                path.push_back(at(y % 2 ? 40 - i : i, y));
        QTest::mouseMove(handle, path[0]);
        QTest::mousePress(handle, Qt::LeftButton, {}, path[0]);
        QCoreApplication::processEvents();
        size_t i = 1;
        for (auto _ : state) {
            QTest::mouseMove(handle, path[i]);
            QCoreApplication::processEvents();
            i = i + 1 == path.size() ? 1 : i + 1;
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, path[i]);
        if (shell.editor().state.mouseInside != 1)
            state.SkipWithError("the pointer never entered the map");
        shell.ShutDown();
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_PointerMoveWithButtonHeld_255x255_Zoom3)
    ->Arg(0)
    ->Arg(MainWindow::kFrameMs)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
