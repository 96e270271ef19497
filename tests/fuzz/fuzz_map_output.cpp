// A map from bytes with a small tileset: load, assembler export and screenshot, as
// brindle-cli does them. The first byte picks the tileset: bit 0 an alpha one, bits 1-3 the
// number of tiles (0 to 7). The rest is the .map file. The screenshot drawn a row of cells at a
// time must be the bytes of the one made from the whole LayerImage.
#include "image/png_writer.h"
#include "map/map_export.h"
#include "map/map_file.h"
#include "view/editor.h"
#include "view/render.h"
#include "view/screenshot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

// Maps larger than this are skipped: their screenshots only take longer, without new paths.
constexpr int64_t kMaxCells = 64 * 64;

Tileset SmallTileset(bool alpha, int tiles) {
    Tileset tileset;
    QImage image(8, 8 * tiles, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y,
                           alpha ? qPremultiply(qRgba(y * 29, x * 31, 90, (x + y) * 16 % 256))
                                 : qRgb(y * 29, x * 31, 90));
    tileset.image = image;
    tileset.hasAlpha = alpha;
    return tileset;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    Editor editor;
    editor.tileset = SmallTileset(data[0] & 1, (data[0] >> 1) & 7);
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    if (!ReadMapFile(in, editor.doc) || int64_t(editor.doc.width) * editor.doc.height > kMaxCells)
        return 0;

    QByteArray exported;
    QBuffer exportOut(&exported);
    exportOut.open(QIODevice::WriteOnly);
    if (!WriteExportFile(exportOut, editor.doc) || exported.isEmpty())
        std::abort();
    // brindle-cli's forms: a map with a binary form has text in every syntax whose name makes
    // a label, and its dot text is the editor's export; one without has none.
    QByteArray binary;
    const bool bytesOnly = MapBinaryForm(editor.doc, &binary, nullptr);
    if (bytesOnly && binary.size() != 2 + qsizetype(editor.doc.width) * editor.doc.height)
        std::abort();
    for (const QString& name : AsmSyntaxNames()) {
        AsmSyntax syntax;
        QByteArray text, label;
        AsmSyntaxFromName(name, &syntax);
        const bool labelled = AsmMapLabel(syntax, editor.doc.name, &label, nullptr);
        if (MapExportText(syntax, editor.doc, &text, nullptr) != (bytesOnly && labelled))
            std::abort();
        if (bytesOnly && syntax == AsmSyntax::Dot && text != exported)
            std::abort();
    }

    if (!OpenMapInView(editor))
        std::abort();
    QByteArray png;
    QBuffer pngOut(&png);
    pngOut.open(QIODevice::WriteOnly);
    if (!WritePng(pngOut, editor.layer))
        std::abort();
    const QImage back = QImage::fromData(png, "PNG");
    if (back.size() != editor.layer.size())
        std::abort();

    static const QString bandPath =
        QDir::tempPath() + QStringLiteral("/brindle-fuzz-output-%1.png").arg(getpid());
    if (!WriteMapScreenshot(bandPath, editor.doc, editor.tileset))
        std::abort();
    QFile band(bandPath);
    if (!band.open(QIODevice::ReadOnly) || band.readAll() != png)
        std::abort();
    band.close();
    band.remove();
    return 0;
}
