#pragma once

#include <QByteArray>

// The ZX0 packer (version 2, forward), for the maps a z80 game keeps packed.
//
// A stream is a chain of blocks read from bit bytes and whole bytes: literals (a count, then
// the bytes), a repeat (a count, copied from the last offset) and a new offset (the offset's
// high part, a byte with its low part and the first bit of the count, the rest of the count).
// Counts are interlaced Elias gamma codes. The first block is literals, the last offset starts
// at 1, and a new offset whose high part is 256 ends the stream.

// The offsets a stream can reach.
constexpr int kZx0MaxOffset = 32640;

struct Zx0Packed {
    QByteArray stream;
    // For unpacking in place (the stream stored at the end of the area that the unpacked bytes
    // fill): the stream's last byte must lie at least this many bytes beyond the last unpacked
    // byte.
    int delta = 0;
};

// The smallest stream that the packer's parse finds for `data`: the cheapest chain, in exact
// bits, of literals, repeats of the last offset and copies from the nearest offset of each
// length and the other offsets the match finder meets. An empty `data` has no stream (the first
// block holds at least one byte): it gives an empty one.
Zx0Packed PackZx0(const QByteArray& data);
