// Packing with ZX0: the input's first two bytes pick a map's width and height, the rest are its
// cells (repeated to fill it). Its binary form, and the raw input itself, are packed, and each
// stream must unpack through the reference unpacker to exactly the bytes packed, with the delta
// the packer reported.
#include "map/map_export.h"
#include "map/zx0_pack.h"
#include "tests/zx0_reference.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Maps larger than this are cut in height: they only take longer, without new paths.
constexpr int kMaxCells = 4096;

void RoundTrip(const QByteArray& data) {
    const Zx0Packed packed = PackZx0(data);
    if (data.isEmpty()) {
        if (!packed.stream.isEmpty())
            std::abort();
        return;
    }
    const Zx0Unpacked back = Zx0Reference::Unpack(packed.stream);
    if (!back.ok || back.data != data || back.delta != packed.delta)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RoundTrip(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (size < 3)
        return 0;
    MapDocument doc;
    const int32_t width = 1 + data[0] % 255;
    const int32_t height = std::min(1 + data[1] % 255, std::max(1, kMaxCells / width));
    ResetMapDocument(doc, "Fuzz", width, height);
    const size_t cells = size - 2;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            doc.tiles.at(x, y) = data[2 + (size_t(y) * size_t(width) + size_t(x)) % cells];
    QByteArray binary;
    if (!MapBinaryForm(doc, &binary) || binary.size() != 2 + qsizetype(width) * height)
        std::abort();
    RoundTrip(binary);
    return 0;
}
