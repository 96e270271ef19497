#include "view/screenshot.h"

#include "io/safe_file.h"
#include "view/png_writer.h"
#include "view/render.h"

bool WriteScreenshot(const QString& path, const QImage& layer, QString* error) {
    if (layer.isNull())
        return Fail(error, QStringLiteral("The map has no pixels"));
    return WriteFileSafely(
        path, [&layer](QIODevice& out) { return WritePng(out, layer); }, error);
}

bool WriteMapScreenshot(const QString& path, const MapDocument& doc, const Tileset& tileset,
                        QString* error) {
    if (!LayerSizeFits(doc.width, doc.height))
        return Fail(error, QStringLiteral("The map has no pixels or is too large for an image"));
    // Each thread of the encoder draws its own bands of 8 rows, one row of cells at a time.
    const Rgb32Rows rows = [&doc, &tileset]() -> Rgb32RowReader {
        QImage band(doc.width * 8, 8, QImage::Format_RGB32);
        if (band.isNull())
            return {};
        return [&doc, &tileset, band, bandRow = int32_t(-1)](int y) mutable -> const QRgb* {
            if (y / 8 != bandRow) {
                bandRow = -1;
                if (!DrawCellRow(doc, tileset, y / 8, band))
                    return nullptr;
                bandRow = y / 8;
            }
            return reinterpret_cast<const QRgb*>(band.constScanLine(y % 8));
        };
    };
    return WriteFileSafely(
        path,
        [&](QIODevice& out) { return WritePngRows(out, doc.width * 8, doc.height * 8, rows); },
        error);
}
