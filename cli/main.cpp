// brindle-cli: the editor's file operations without a window, for build scripts.
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/regular_file.h"
#include "map/safe_file.h"
#include "view/png_writer.h"
#include "view/render.h"

#include <QFile>
#include <cstdio>

namespace {

// Messages go to standard error; questions are answered No, so nothing is replaced unasked.
class ConsolePrompter : public Prompter {
  public:
    Answer message(const QString& title, const QString& text, Buttons buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        failed = true;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QString openFile(const QString&, const QString&, const FileFilter&) override { return {}; }
    QString saveFile(const QString&, const QString&, const FileFilter&) override { return {}; }
    bool failed = false;
};

int Usage() {
    std::fprintf(stderr, "usage: brindle-cli info MAP\n"
                         "       brindle-cli export MAP OUT.z80\n"
                         "       brindle-cli screenshot MAP OUT.png [TILESET]\n"
                         "The tileset defaults to tiles/tiles.bmp in the working directory.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    if (args.size() < 2)
        return Usage();
    const QString command = args[0];
    ConsolePrompter prompter;
    Editor editor;
    editor.prompter = &prompter;
    LoadMap(editor, args[1]);
    if (editor.docState != DocumentState::Saved)
        return 1;

    if (command == QLatin1String("info") && args.size() == 2) {
        std::printf("name: %s\nwidth: %d\nheight: %d\n", editor.doc.name.constData(),
                    editor.doc.width, editor.doc.height);
        return 0;
    }
    if (command == QLatin1String("export") && args.size() == 3) {
        ExportMap(editor, args[2]);
        return prompter.failed ? 1 : 0;
    }
    if (command == QLatin1String("screenshot") && (args.size() == 3 || args.size() == 4)) {
        const QString tileset = args.size() == 4 ? args[3] : QStringLiteral("tiles/tiles.bmp");
        if (!LoadTileset(tileset, editor.tileset)) {
            std::fprintf(stderr, "Can't locate \"%s\"\n", qPrintable(tileset));
            return 1;
        }
        editor.layer = QImage(8 * editor.doc.width, 8 * editor.doc.height, QImage::Format_RGB32);
        if (editor.layer.isNull()) {
            std::fprintf(stderr, "The map is too large for a screenshot.\n");
            return 1;
        }
        editor.layer.fill(Qt::black);
        DrawAllCells(editor);
        if (!WriteFileSafely(args[2],
                             [&](QIODevice& out) { return WritePng(out, editor.layer); })) {
            std::fprintf(stderr, "Can't write \"%s\"\n", qPrintable(args[2]));
            return 1;
        }
        return 0;
    }
    return Usage();
}
