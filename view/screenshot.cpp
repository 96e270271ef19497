#include "view/screenshot.h"

#include "io/safe_file.h"
#include "view/png_writer.h"
#include "view/render.h"
#include "view/view_texts.h"

bool WriteScreenshot(const QString& path, const QImage& layer, QString* error) {
    if (layer.isNull())
        return Fail(error, kNoPixelsReason);
    return WriteFileSafely(
        path, [&layer](QIODevice& out) { return WritePng(out, layer); }, error);
}

bool WriteMapScreenshot(const QString& path, const MapDocument& doc, const Tileset& tileset,
                        QString* error) {
    if (!LayerSizeFits(doc.width, doc.height))
        return Fail(error, kNoPixelsOrTooLargeReason);
    QImage band(doc.width * 8, 8, QImage::Format_RGB32);
    if (band.isNull())
        return Fail(error, kOutOfMemoryReason);
    int32_t bandRow = -1; // the row of cells that `band` holds
    const Rgb32Rows rows = [&](int y) -> const QRgb* {
        if (y / 8 != bandRow) {
            bandRow = y / 8;
            if (!DrawCellRow(doc, tileset, bandRow, band))
                return nullptr;
        }
        return reinterpret_cast<const QRgb*>(band.constScanLine(y % 8));
    };
    return WriteFileSafely(
        path,
        [&](QIODevice& out) { return WritePngRows(out, doc.width * 8, doc.height * 8, rows); },
        error);
}
