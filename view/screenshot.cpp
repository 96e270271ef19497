#include "view/screenshot.h"

#include "image/png_writer.h"
#include "io/safe_file.h"
#include "view/render.h"
#include "view/view_texts.h"

#include <png.h>
#include <utility>

namespace {

// 125000 as "125,000", whatever the locale.
QString Thousands(qint64 n) {
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// libpng refuses a picture of more than PNG_USER_WIDTH_MAX pixels across (1,000,000) or more
// than PNG_USER_HEIGHT_MAX down, which is 125,000 cells at 8 pixels a cell.
bool FitsInAPng(qint64 width, qint64 height, QString* error) {
    const auto refuse = [error](qint64 pixels, qint64 most, const char* across) {
        return Fail(error, kTooLargeForAPngReason.arg(Thousands(pixels / 8), QLatin1String(across),
                                                      Thousands(most / 8), Thousands(most)));
    };
    if (width > PNG_USER_WIDTH_MAX)
        return refuse(width, PNG_USER_WIDTH_MAX, "across");
    if (height > PNG_USER_HEIGHT_MAX)
        return refuse(height, PNG_USER_HEIGHT_MAX, "down");
    return true;
}

} // namespace

bool WriteScreenshot(const QString& path, const QImage& layer, QString* error) {
    if (layer.isNull())
        return Fail(error, kNoPixelsReason);
    if (!FitsInAPng(layer.width(), layer.height(), error))
        return false;
    return WriteFileSafely(
        path, [&layer](QIODevice& out) { return WritePng(out, layer); }, error);
}

bool WriteMapScreenshot(const QString& path, const MapDocument& doc, const Tileset& tileset,
                        QString* error, const CellRowOverlay& overlay) {
    if (!LayerSizeFits(doc.width, doc.height))
        return Fail(error, kNoPixelsOrTooLargeReason);
    if (!FitsInAPng(qint64(doc.width) * 8, qint64(doc.height) * 8, error))
        return false;
    // Each thread of the encoder draws its own bands of 8 rows, one row of cells at a time. The
    // first band is made here, so that a picture too wide for the memory fails as such.
    QImage firstBand(doc.width * 8, 8, QImage::Format_RGB32);
    if (firstBand.isNull())
        return Fail(error, kOutOfMemoryReason);
    const Rgb32Rows rows = [&doc, &tileset, &firstBand, &overlay]() -> Rgb32RowReader {
        QImage band = std::exchange(firstBand, QImage());
        if (band.isNull())
            band = QImage(doc.width * 8, 8, QImage::Format_RGB32);
        if (band.isNull())
            return {};
        return
            [&doc, &tileset, &overlay, band, bandRow = int32_t(-1)](int y) mutable -> const QRgb* {
                if (y / 8 != bandRow) {
                    bandRow = -1;
                    if (!DrawCellRow(doc, tileset, y / 8, band))
                        return nullptr;
                    if (overlay)
                        overlay(y / 8, band);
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
