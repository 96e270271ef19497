// A tileset from bytes, loaded from a file as the editor loads tiles/tiles.bmp.
#include "view/tileset.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void RemoveInput();

// The file each input is written to, removed when the run ends.
const QString& InputPath() {
    static const QString path = [] {
        std::atexit(RemoveInput);
        return QDir::tempPath() + QStringLiteral("/brindle-fuzz-tileset-%1.bmp").arg(getpid());
    }();
    return path;
}

void RemoveInput() {
    QFile::remove(InputPath());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(InputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    Tileset tileset;
    if (!LoadTileset(InputPath(), tileset))
        return 0;
    const QImage& image = tileset.image;
    if (image.isNull() || image.width() > kMaxTilesetWidth || image.height() > kMaxTilesetHeight ||
        qint64(image.width()) * image.height() > kMaxTilesetPixels)
        std::abort();
    const QImage::Format expected =
        tileset.hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != expected)
        std::abort();
    // Every pixel is read once, as drawing the tiles would: an opaque tileset has no
    // transparent pixel, and a premultiplied one no channel above its alpha.
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            if (tileset.hasAlpha
                    ? qRed(p) > qAlpha(p) || qGreen(p) > qAlpha(p) || qBlue(p) > qAlpha(p)
                    : qAlpha(p) != 255)
                std::abort();
        }
    }
    return 0;
}
