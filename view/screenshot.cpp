#include "view/screenshot.h"

#include "io/safe_file.h"
#include "view/png_writer.h"
#include "view/render.h"
#include "view/view_texts.h"

#include <png.h>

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
                        QString* error) {
    if (!LayerSizeFits(doc.width, doc.height))
        return Fail(error, kNoPixelsOrTooLargeReason);
    if (!FitsInAPng(qint64(doc.width) * 8, qint64(doc.height) * 8, error))
        return false;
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
