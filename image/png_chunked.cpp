#include "image/png_chunked.h"

#include "image/png_crew.h"
#include "image/png_plan.h"
#include "image/png_stream.h"

#include <algorithm>
#include <vector>

namespace png_chunked {

using namespace png_stream;

int RowsFor(qsizetype bytes, qsizetype rowBytes, int height) {
    qsizetype rows = std::clamp<qsizetype>((bytes + rowBytes - 1) / rowBytes, 1, height);
    if (rows >= 8)
        rows = (rows + 7) / 8 * 8;
    return int(std::min<qsizetype>(rows, height));
}

ChunkLayout LayoutOf(int width, int height) {
    ChunkLayout layout;
    if (width <= 0 || height <= 0)
        return layout;
    layout.rowBytes = 1 + 3 * qsizetype(width);
    layout.chunkRows = RowsFor(kChunkBytes, layout.rowBytes, height);
    layout.chunks = (height + layout.chunkRows - 1) / layout.chunkRows;
    return layout;
}

namespace {

// A file that came out too small for its chunks' ends is made again as one stream, by a new
// reader, in place of the bytes held back.
bool EncodeAgainAsOneStream(const Rgb32Rows& rows, int width, int height, IdatWriter& idat) {
    idat.drop();
    const Rgb32RowReader again = rows();
    z_stream z{};
    if (!again || !StartStream(z, Wrap::Zlib))
        return false;
    const StreamEnd end{z};
    return DeflateRowsToEnd(z, again, width, 0, height, idat);
}

} // namespace

bool EncodeChunked(QIODevice& out, int width, int height, const Rgb32Rows& rows, int threads) {
    const qsizetype rowBytes = LayoutOf(width, height).rowBytes;
    PngFile file(out, width, height);
    if (!file.isOpen())
        return false;
    IdatWriter idat(file.png());
    Rgb32RowReader firstReader = rows();
    if (!firstReader)
        return false;
    Schedule schedule;
    std::vector<Compressor> compressors(static_cast<size_t>(threads));
    Crew crew(schedule, compressors, width, height); // waiting while the probe runs
    Probe probe;
    if (!RunProbe(firstReader, width, height, rowBytes, probe))
        return false;
    const ChunkLayout layout = PlanChunks(probe, width, height, rowBytes);
    if (layout.chunks <= 1) {
        // Too few to gain from: the stream goes on where the probe stopped.
        crew.finish(true);
        return idat.put(probe.bytes.get(), probe.emitted) &&
               DeflateRowsToEnd(probe.z, firstReader, width, probe.rows, height, idat) &&
               idat.flush() && file.end();
    }
    // The file is held back until it is large enough for its chunks' ends; should the rest
    // compress far better than the probe, it is made again as one stream.
    idat.holdUntil(EnoughFor(layout));
    if (!idat.put(probe.bytes.get(), probe.size)) // the zlib header, then the first chunk
        return false;
    uLong adler = probe.adler;
    probe.end();
    probe.bytes.reset();
    if (!CompressInThreads(schedule, crew, compressors, rows, firstReader, layout, width, height,
                           idat, adler) ||
        !PutAdler(idat, adler))
        return false;
    if (idat.holding() && !EncodeAgainAsOneStream(rows, width, height, idat))
        return false;
    return idat.flush() && file.end();
}

} // namespace png_chunked
