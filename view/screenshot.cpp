#include "view/screenshot.h"

#include "io/safe_file.h"
#include "view/png_writer.h"

bool WriteScreenshot(const QString& path, const QImage& layer, QString* error) {
    if (layer.isNull())
        return Fail(error, QStringLiteral("The map has no pixels"));
    return WriteFileSafely(
        path, [&layer](QIODevice& out) { return WritePng(out, layer); }, error);
}
