#pragma once

// The probe and the plan of the chunks: the first rows, compressed as the start of one stream,
// tell how many chunks' ends the file can afford.
#include "image/png_chunked.h"

#include <memory>
#include <zlib.h>

namespace png_chunked {

// The first rows, compressed alone as the start of one stream, tell how well the picture
// compresses: each chunk's end costs bytes (the sync flush and the deflate block it ends
// early; 5 to 52 bytes a chunk over the maps measured), and the file is to stay within a
// thousandth of the one stream's size. A picture that compresses to too little for that is
// written as one stream, with libpng's very bytes; one that compresses to little gets fewer,
// larger chunks.
inline constexpr qsizetype kProbeBytes = qsizetype(1) << 17;
inline constexpr qsizetype kBoundaryBytes = 64;

// The first rows as the start of one stream, and what they compress to, learnt from a copy of
// that stream ended there with a sync flush, as a chunk ends.
struct Probe {
    z_stream z{};
    bool started = false; // `z` is to be ended
    int rows = 0;
    std::unique_ptr<Bytef[]> bytes;
    size_t emitted = 0; // what the stream has put out: the same in both ways of going on
    size_t size = 0;    // with the sync flush: the zlib header and the first chunk
    uLong adler = 0;    // of the rows taken in

    // Ended once the threads take over, so that its memory is theirs.
    void end() {
        if (started)
            deflateEnd(&z);
        started = false;
    }
    ~Probe() { end(); }
};

// The first rows of `read` into `probe`, its stream started here.
bool RunProbe(const Rgb32RowReader& read, int width, int height, qsizetype rowBytes, Probe& probe);

// The chunks after the probe's rows, as many chunks' ends as the file can afford as the probe
// foretells its size, with room for a foretelling half again too large. Fewer than two
// chunks: the stream goes on where the probe stopped.
ChunkLayout PlanChunks(const Probe& probe, int width, int height, qsizetype rowBytes);

// The bytes a file of these chunks must reach for their ends to cost at most a thousandth.
size_t EnoughFor(const ChunkLayout& layout);

} // namespace png_chunked
