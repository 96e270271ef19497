// A .map file from bytes: read it, and when it is accepted, write it and read it back.
#include "map/map_file.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

// A broken rule ends in abort(), which the fuzzer reports as a crash; refused bytes and a matching
// round trip both return 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    MapDocument doc;
    if (!ReadMapFile(in, doc))
        return 0;
    // The loops at the end index the grid by the document's width and height, so the two must
    // agree first.
    if (doc.width < 1 || doc.height < 1 || doc.tiles.columns != doc.width ||
        doc.tiles.rows != doc.height)
        std::abort();
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    if (!WriteMapFile(out, doc))
        std::abort();
    // The buffer is open for writing only and stands at its end; reopening makes it readable from
    // the first byte.
    out.close();
    out.open(QIODevice::ReadOnly);
    MapDocument again;
    if (!ReadMapFile(out, again) || again.name != doc.name || again.width != doc.width ||
        again.height != doc.height)
        std::abort();
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            if (again.tiles.at(x, y) != doc.tiles.at(x, y))
                std::abort();
    return 0;
}
