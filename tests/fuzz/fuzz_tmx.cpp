// A TMX map from bytes: any bytes must be read or refused, within bounded time and memory,
// without a crash.
#include "map/tmx_format.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray tmx =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    MapDocument doc;
    QString error;
    const std::optional<QString> layer =
        size > 0 && data[0] % 2 ? std::optional<QString>(QStringLiteral("Ground")) : std::nullopt;
    if (ReadTmx(tmx, QStringLiteral("fuzz"), layer, doc, &error)) {
        // Whatever is read is a map the editor can hold: its grids match its size.
        if (doc.width < 1 || doc.width > 255 || doc.height < 1 || doc.height > 255 ||
            doc.tiles.cells.size() != size_t(doc.width) * size_t(doc.height))
            __builtin_trap();
    } else if (error.isEmpty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
