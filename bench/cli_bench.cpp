// Whole brindle-cli processes on the largest map the dialogs make, and zlib level 9 alone on
// the rows its screenshot compresses, for comparison.
#include "image/png_writer.h"
#include "map/map_file.h"
#include "view/editor.h"
#include "view/render.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

extern char** environ;

namespace {

QImage BenchTileset() {
    QImage image(8, 8 * 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgb(y * 7 & 255, x * 30, 100));
    return image;
}

// A 255 x 255 map of varied tiles and its tileset, in a folder of their own.
struct Project {
    QTemporaryDir dir;
    Editor editor;

    Project() {
        editor.tileset.image = BenchTileset();
        ResetMapDocument(editor.doc, "bench", 255, 255);
        for (int32_t x = 0; x < 255; ++x)
            for (int32_t y = 0; y < 255; ++y)
                editor.doc.tiles.at(x, y) = (x * 7 + y * 13 + x * y) % 32;
        SaveMapFile(path("bench.map"), editor.doc);
        editor.tileset.image.save(path("tiles.bmp"), "BMP");
        OpenMapInView(editor);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

const Project& TheProject() {
    static const Project project;
    return project;
}

// Runs brindle-cli with the arguments and waits for it; its exit status, or -1.
int SpawnCli(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = BRINDLE_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // What it prints on success (the version) does not go into the benchmark's table.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// False unless brindle-cli exited with 0.
bool RunCli(const std::vector<std::string>& args) {
    return SpawnCli(args) == 0;
}

// A process that only starts and ends: what every verb pays before its work.
void BM_CliVersion(benchmark::State& state) {
    for (auto _ : state)
        if (!RunCli({"--version"}))
            state.SkipWithError("brindle-cli --version failed");
}

void BM_CliExport_255x255(benchmark::State& state) {
    const Project& project = TheProject();
    const std::vector<std::string> args = {"export", project.path("bench.map").toStdString(),
                                           project.path("bench.z80").toStdString()};
    for (auto _ : state)
        if (!RunCli(args))
            state.SkipWithError("brindle-cli export failed");
}

// The export in another form: --syntax db, sdas or c, or --binary (the argument's index).
void BM_CliExportForm_255x255(benchmark::State& state) {
    static const char* const kForms[][2] = {
        {"--syntax", "db"}, {"--syntax", "sdas"}, {"--syntax", "c"}, {"--binary", nullptr}};
    const auto& form = kForms[state.range(0)];
    const Project& project = TheProject();
    std::vector<std::string> args = {"export", form[0]};
    if (form[1])
        args.push_back(form[1]);
    args.push_back(project.path("bench.map").toStdString());
    args.push_back(project.path("bench.out").toStdString());
    state.SetLabel(form[1] ? form[1] : "binary");
    for (auto _ : state)
        if (!RunCli(args))
            state.SkipWithError("brindle-cli export failed");
}

void BM_CliScreenshot_255x255(benchmark::State& state) {
    const Project& project = TheProject();
    const std::vector<std::string> args = {"screenshot", project.path("bench.map").toStdString(),
                                           project.path("bench.png").toStdString(), "--tileset",
                                           project.path("tiles.bmp").toStdString()};
    for (auto _ : state)
        if (!RunCli(args))
            state.SkipWithError("brindle-cli screenshot failed");
}

// What the PNG's data stream holds: each RGB row after its filter byte 0, at zlib level 9.
void BM_Zlib9OnTheScreenshotRows_255x255(benchmark::State& state) {
    const QImage rgb = TheProject().editor.layer.convertToFormat(QImage::Format_RGB888);
    QByteArray rows;
    for (int y = 0; y < rgb.height(); ++y) {
        rows.append('\0');
        rows.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    }
    std::vector<Bytef> out(compressBound(uLong(rows.size())));
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(rows.constData()),
                  uLong(rows.size()), 9);
        benchmark::DoNotOptimize(size);
    }
}

// The screenshot's encoding alone, in this process, on the same picture, on as many threads
// as the argument says (0: as the editor and brindle-cli choose for this machine).
void BM_WritePngOfTheScreenshot_255x255(benchmark::State& state) {
    const QImage& layer = TheProject().editor.layer;
    const int threads = int(state.range(0));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        benchmark::DoNotOptimize(WritePng(buffer, layer, threads));
    }
    state.counters["threads"] = PngThreads(layer.width(), layer.height(), threads);
}

// Maps in git: two edits of the bench map, one painting a block at the top left, the other
// one at the bottom right (32 x 32 cells each), and one that changes every cell.
struct GitMaps {
    GitMaps() {
        const Project& project = TheProject();
        MapDocument doc = project.editor.doc;
        for (int32_t x = 0; x < 32; ++x)
            for (int32_t y = 0; y < 32; ++y)
                doc.tiles.at(x, y) = (doc.tiles.at(x, y) + 1) % 32;
        SaveMapFile(project.path("ours.map"), doc);
        doc = project.editor.doc;
        for (int32_t x = 223; x < 255; ++x)
            for (int32_t y = 223; y < 255; ++y)
                doc.tiles.at(x, y) = (doc.tiles.at(x, y) + 2) % 32;
        SaveMapFile(project.path("theirs.map"), doc);
        for (int32_t& tile : doc.tiles.cells)
            tile = (tile + 3) % 32;
        SaveMapFile(project.path("every.map"), doc);
    }
    std::string path(const char* name) const { return TheProject().path(name).toStdString(); }
};

const GitMaps& TheGitMaps() {
    static const GitMaps maps;
    return maps;
}

void RunCliExpecting(benchmark::State& state, const std::vector<std::string>& args, int code) {
    for (auto _ : state)
        if (SpawnCli(args) != code)
            state.SkipWithError("brindle-cli ended with another exit status");
}

// git's merge driver on two edits that join without conflict (written to a file of its own,
// so that every run merges the same maps).
void BM_CliMerge_255x255(benchmark::State& state) {
    const GitMaps& m = TheGitMaps();
    RunCliExpecting(state,
                    {"merge", m.path("bench.map"), m.path("ours.map"), m.path("theirs.map"), "-o",
                     m.path("merged.map")},
                    0);
}

// 1,024 cells changed in 32 runs, and every cell changed (255 runs of 255 cells).
void BM_CliDiff_255x255(benchmark::State& state) {
    const GitMaps& m = TheGitMaps();
    RunCliExpecting(state, {"diff", m.path("bench.map"), m.path("ours.map")}, 1);
}

void BM_CliDiffEveryCell_255x255(benchmark::State& state) {
    const GitMaps& m = TheGitMaps();
    RunCliExpecting(state, {"diff", m.path("bench.map"), m.path("every.map")}, 1);
}

// Against BM_CliScreenshot_255x255: the same picture, with the changed cells outlined.
void BM_CliDiffPng_255x255(benchmark::State& state) {
    const GitMaps& m = TheGitMaps();
    RunCliExpecting(state,
                    {"diff", m.path("bench.map"), m.path("ours.map"), "--png", m.path("diff.png"),
                     "--tileset", m.path("tiles.bmp")},
                    1);
}

// git's textconv: the map as rows of text.
void BM_CliCells_255x255(benchmark::State& state) {
    RunCliExpecting(state, {"cells", TheGitMaps().path("bench.map")}, 0);
}

} // namespace

BENCHMARK(BM_CliMerge_255x255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliDiff_255x255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliDiffEveryCell_255x255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliDiffPng_255x255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliCells_255x255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliExport_255x255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliExportForm_255x255)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliScreenshot_255x255)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePngOfTheScreenshot_255x255)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Zlib9OnTheScreenshotRows_255x255)->Unit(benchmark::kMillisecond)->UseRealTime();
