#include "view/screenshot.h"

#include "io/safe_file.h"
#include "view/png_writer.h"
#include "view/render.h"
#include "view/view_texts.h"

#include <utility>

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
    // Each thread of the encoder draws its own bands of 8 rows, one row of cells at a time. The
    // first band is made here, so that a picture too wide for the memory fails as such.
    QImage firstBand(doc.width * 8, 8, QImage::Format_RGB32);
    if (firstBand.isNull())
        return Fail(error, kOutOfMemoryReason);
    const Rgb32Rows rows = [&doc, &tileset, &firstBand]() -> Rgb32RowReader {
        QImage band = std::exchange(firstBand, QImage());
        if (band.isNull())
            band = QImage(doc.width * 8, 8, QImage::Format_RGB32);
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
