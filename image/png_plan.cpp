/*
 * Deflates the first rows of a picture, measures what they come to, and from that rate works out
 * how the rows below are cut into chunks. RunProbe leaves a live stream and its output in the
 * probe; PlanChunks then needs only the probe's row count and measured size. EnoughFor turns a
 * plan into the file size that pays for it.
 */
#include "image/png_plan.h"

#include "image/png_stream.h"

#include <vector>

namespace png_chunked {

using namespace png_stream;

bool RunProbe(const Rgb32RowReader& read, int width, int height, qsizetype rowBytes, Probe& probe) {
    if (!StartStream(probe.z, Wrap::Zlib))
        return false;
    probe.started = true;
    z_stream& z = probe.z;
    probe.rows = std::min(RowsFor(kProbeBytes, rowBytes, height), height - 1);
    const size_t capacity = deflateBound(&z, uLong(probe.rows) * uLong(rowBytes)) + 64;
    probe.bytes.reset(new (std::nothrow) Bytef[capacity]);
    if (!probe.bytes || capacity > UINT32_MAX)
        return false;
    z.next_out = probe.bytes.get();
    z.avail_out = uInt(capacity);
    std::vector<Bytef> row(static_cast<size_t>(rowBytes));
    if (!TakeInRows(z, read, width, 0, probe.rows, row, nullptr))
        return false;
    probe.emitted = z.total_out;
    probe.adler = z.adler;
    // The copy flushes into the same buffer, behind the probe's own output, while z keeps its
    // pending data and position and can go on as if nothing had been flushed.
    z_stream ended{};
    if (deflateCopy(&ended, &z) != Z_OK)
        return false;
    const StreamEnd end{ended};
    if (deflate(&ended, Z_SYNC_FLUSH) != Z_OK || ended.avail_out == 0)
        return false;
    probe.size = ended.total_out;
    return true;
}

ChunkLayout PlanChunks(const Probe& probe, int width, int height, qsizetype rowBytes) {
    const int restRows = height - probe.rows;
    const double foretold = double(probe.size) * double(height) / double(probe.rows);
    // A multiple of the most threads, so that they end together; the same for every number
    // of threads, and so are the bytes.
    qsizetype affordable = qsizetype(foretold / (1500.0 * double(kBoundaryBytes)));
    // 21 affordable chunks become 16, while 7 stay 7.
    if (affordable >= kMaxPngThreads)
        affordable -= affordable % kMaxPngThreads;
    const int restChunks = int(std::min<qsizetype>(affordable, LayoutOf(width, restRows).chunks));
    ChunkLayout layout;
    layout.rowBytes = rowBytes;
    layout.firstRow = probe.rows;
    if (restChunks <= 1)
        return layout;
    layout.chunkRows =
        RowsFor((qsizetype(restRows) * rowBytes + restChunks - 1) / restChunks, rowBytes, restRows);
    // Counted anew from the rows a chunk really gets: 1000 rows at 130 each make 8 chunks, the
    // last with 90.
    layout.chunks = (restRows + layout.chunkRows - 1) / layout.chunkRows;
    return layout;
}

size_t EnoughFor(const ChunkLayout& layout) {
    return size_t(1000 * kBoundaryBytes) * size_t(layout.chunks);
}

} // namespace png_chunked
