/*
 * Finds earlier occurrences of the bytes at a position while adding that position to a search
 * tree. Each pair of first bytes has its own tree, whose root is the newest position inserted. A
 * search splits the old tree into smaller and larger parts below the new root, so positions must
 * be inserted in increasing order.
 */
#include "map/zx0_match_finder.h"

#include "map/zx0_pack.h"

#include <algorithm>

namespace zx0 {

namespace {

// A binary tree stops comparing at this length; a longer match is then measured at its offset.
constexpr int kTreeLength = 256;
// How many nodes a tree search visits at most.
constexpr int kTreeDepth = 256;

} // namespace

void MatchFinder::insert(int pos, std::vector<Match>* matches, std::vector<Match>* others) {
    if (matches)
        matches->clear();
    if (others)
        others->clear();
    const int left = size_ - pos;
    if (left < 2)
        return;
    const uint8_t* cur = data_ + pos;
    int32_t& head = head_[cur[0] | (cur[1] << 8)];
    const int node = head;
    head = pos;
    search(pos, node, matches, others);
}

void MatchFinder::search(int pos, int node, std::vector<Match>* matches,
                         std::vector<Match>* others) {
    const int left = size_ - pos;
    const int limit = std::min(kTreeLength, left);
    const uint8_t* cur = data_ + pos;
    int32_t* smaller = &son_[2 * size_t(pos)];
    int32_t* larger = &son_[2 * size_t(pos) + 1];
    int smallerLength = 0, largerLength = 0, best = 1;
    for (int depth = kTreeDepth;; --depth) {
        // Both links still open are closed here, which drops whatever lies further down.
        if (node < 0 || pos - node > kZx0MaxOffset || depth == 0) {
            *smaller = *larger = -1;
            return;
        }
        // Nodes left between the two bounds share at least the shorter of their matches: with 5
        // and 3 bytes, comparing resumes at byte 3.
        int length = std::min(smallerLength, largerLength);
        length += CommonLength(data_ + node + length, cur + length, limit - length);
        if (length > best) {
            best = length;
            if (matches) {
                int whole = length;
                if (length == kTreeLength)
                    whole += CommonLength(data_ + node + length, cur + length, left - length);
                matches->push_back({whole, pos - node});
            }
        } else if (others && length >= 2) {
            others->push_back({length, pos - node});
        }
        // Must come before the comparison below: when `limit` is `left`, cur[length] lies past the
        // data.
        if (length == limit) {
            // The same bytes as far as the tree looks: the nearer position replaces it.
            *smaller = son_[2 * size_t(node)];
            *larger = son_[2 * size_t(node) + 1];
            return;
        }
        // The node sorts before `pos`, and so does its smaller subtree; its larger subtree is
        // still to be split.
        if (data_[node + length] < cur[length]) {
            *smaller = node;
            smaller = &son_[2 * size_t(node) + 1];
            node = *smaller;
            smallerLength = length;
        } else {
            *larger = node;
            larger = &son_[2 * size_t(node)];
            node = *larger;
            largerLength = length;
        }
    }
}

} // namespace zx0
