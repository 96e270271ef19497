// libFuzzer target for the TMX reader: any bytes must be read or refused, within bounded
// time and memory, without a crash. Not part of the CMake build; with clang, from the
// repository's root:
//   clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -I. \
//       tests/fuzz/tmx_fuzz.cpp map/tmx_format.cpp map/grid.cpp \
//       $(pkg-config --cflags --libs Qt6Core zlib) -o tmx_fuzz
//   ./tmx_fuzz -rss_limit_mb=1024 -timeout=5 CORPUS_DIR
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
    if (ReadTmx(tmx, QStringLiteral("fuzz"), layer, doc, error)) {
        // Whatever is read is a map the editor can hold: its grids match its size.
        if (doc.width < 1 || doc.width > 255 || doc.height < 1 || doc.height > 255 ||
            doc.tiles.cells.size() != size_t(doc.width) * size_t(doc.height))
            __builtin_trap();
    } else if (error.isEmpty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
