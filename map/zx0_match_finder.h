#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// The ZX0 packer's match finder: for each position, the earlier positions of the window whose
// bytes it repeats.

namespace zx0 {

// The length of the common prefix of a and b, at most `limit`.
inline int CommonLength(const uint8_t* a, const uint8_t* b, int limit) {
    int n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (n + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y)
                return n + std::countr_zero(x ^ y) / 8;
            n += 8;
        }
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

struct Match {
    int length;
    int offset;
};

// A binary tree of the earlier positions in the window, ordered by the bytes that follow them
// and heap-ordered by position, so a search meets the nearer positions first: each longer
// match it reports is the nearest of its length.
class MatchFinder {
  public:
    MatchFinder(const uint8_t* data, int size)
        : data_(data), size_(size), head_(65536, -1), son_(2 * size_t(size), -1) {}

    // Inserts `pos` into the tree; with `matches`, lists the matches of 2 bytes or more by
    // increasing length, each at the nearest offset reaching it; with `others`, the other
    // matches of 2 bytes or more that the search met.
    void insert(int pos, std::vector<Match>* matches, std::vector<Match>* others = nullptr);

  private:
    // Walks the tree from `node` down, reporting the matches, and puts `pos` in the place of
    // the node it meets at the whole length, or at the leaf the walk ends at.
    void search(int pos, int node, std::vector<Match>* matches, std::vector<Match>* others);

    const uint8_t* data_;
    int size_;
    std::vector<int32_t> head_; // the newest position of each first two bytes
    std::vector<int32_t> son_;  // per position: the smaller and the larger subtree
};

} // namespace zx0
