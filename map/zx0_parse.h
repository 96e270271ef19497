#pragma once

#include <bit>
#include <cstdint>
#include <vector>

// The ZX0 packer's parse: the cheapest chain of blocks, in exact bits, that packs the data.

namespace zx0 {

// The bits of the Elias gamma code of n >= 1.
inline int GammaBits(uint32_t n) {
    return 2 * int(std::bit_width(n)) - 1;
}

// The part of a new offset that its gamma code carries; the low seven bits go in a byte.
inline int HighPart(int offset) {
    return ((offset - 1) >> 7) + 1;
}

// The kinds of block: kStart only for the arrival before the first block.
enum Block : uint8_t { kStart, kLiterals, kRepeat, kNewOffset };

// One block of the chain: its kind, the bytes it covers and the offset it copies from (the
// last offset for literals).
struct Step {
    Block block;
    int length;
    int offset;
};

// The blocks of the cheapest arrival at the end, from the first.
std::vector<Step> Parse(const uint8_t* data, int size);

} // namespace zx0
