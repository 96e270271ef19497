#pragma once

// Compression in chunks on several threads.
//
// The rows are cut into chunks of about kChunkBytes of the data stream (each row its filter
// byte 0 and its RGB bytes). Each chunk is deflated at level 9 on its own, primed with the
// 32 KiB of the stream before it so that its matches may reach back as in one stream, and
// ended on a byte boundary with a sync flush, the last with the stream's end; joined behind
// the zlib header and followed by the Adler-32 of the whole stream, combined from the
// chunks', they make one zlib stream, which goes into IDAT chunks of libpng's size.
#include "image/png_writer.h"

#include <QtGlobal>

namespace png_chunked {

inline constexpr qsizetype kChunkBytes = qsizetype(1) << 20;

// Where the chunks lie: `chunks` of `chunkRows` rows from `firstRow` on, the last one shorter.
struct ChunkLayout {
    qsizetype rowBytes = 0;
    int firstRow = 0; // where the first chunk starts
    int chunkRows = 0;
    int chunks = 0;
};

// The rows of about `bytes` of the data stream, whole rows of cells where they are as many:
// a chunk starts a band of the map.
int RowsFor(qsizetype bytes, qsizetype rowBytes, int height);
// Chunks of about kChunkBytes over all the rows of a width x height picture.
ChunkLayout LayoutOf(int width, int height);

// WritePngRows on `threads` threads (at least two): the probe, the plan, the chunks and, when
// the file came out too small for its chunks' ends, the same rows again as one stream.
bool EncodeChunked(QIODevice& out, int width, int height, const Rgb32Rows& rows, int threads);

} // namespace png_chunked
