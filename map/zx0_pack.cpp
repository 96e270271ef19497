#include "map/zx0_pack.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

// The parse is a dynamic programme forward over the positions. Each position keeps a few
// "arrivals": the cheapest ways found to have packed everything before it, each with the last
// offset it leaves and whether its last block was literals (only then may a repeat follow).
// From every arrival go a literal (extending its run, or starting one), and after literals the
// repeats of its last offset; from the cheapest arrival go the new-offset copies that the match
// finder reports, one for each useful length at the nearest offset that reaches it, and the
// farther offsets its search meets at their whole length (a later repeat may want them). Costs are
// the exact bits of each block with the bit that follows it, so the cheapest arrival at the end
// is the stream's size.

namespace {

// A binary tree stops comparing at this length; a longer match is then measured at its offset.
constexpr int kTreeLength = 256;
// A copy this long is taken at once: the positions it covers are not weighed.
constexpr int kTakeAtOnce = 512;
// Up to this length every copy length is weighed; beyond it only the longest of each gamma
// tier and the whole match.
constexpr int kEveryLength = 40;
// How many nodes a tree search visits at most.
constexpr int kTreeDepth = 256;
// Arrivals kept per position, besides the literal run's own slot.
constexpr int kArrivals = 12;

// The end marker: a new-offset block whose high part is 256.
constexpr uint32_t kEndHighPart = 256;

int GammaBits(uint32_t n) {
    return 2 * int(std::bit_width(n)) - 1;
}

int HighPart(int offset) {
    return ((offset - 1) >> 7) + 1;
}

// The length of the common prefix of a and b, at most `limit`.
int CommonLength(const uint8_t* a, const uint8_t* b, int limit) {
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
    void insert(int pos, std::vector<Match>* matches, std::vector<Match>* others = nullptr) {
        if (matches)
            matches->clear();
        if (others)
            others->clear();
        const int left = size_ - pos;
        if (left < 2)
            return;
        const int limit = std::min(kTreeLength, left);
        const uint8_t* cur = data_ + pos;
        int32_t& head = head_[cur[0] | (cur[1] << 8)];
        int node = head;
        head = pos;
        int32_t* smaller = &son_[2 * size_t(pos)];
        int32_t* larger = &son_[2 * size_t(pos) + 1];
        int smallerLength = 0, largerLength = 0, best = 1;
        for (int depth = kTreeDepth;; --depth) {
            if (node < 0 || pos - node > kZx0MaxOffset || depth == 0) {
                *smaller = *larger = -1;
                return;
            }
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
            if (length == limit) {
                // The same bytes as far as the tree looks: the nearer position replaces it.
                *smaller = son_[2 * size_t(node)];
                *larger = son_[2 * size_t(node) + 1];
                return;
            }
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

  private:
    const uint8_t* data_;
    int size_;
    std::vector<int32_t> head_; // the newest position of each first two bytes
    std::vector<int32_t> son_;  // per position: the smaller and the larger subtree
};

enum Block : uint8_t { kStart, kLiterals, kRepeat, kNewOffset };

struct Arrival {
    uint32_t cost = 0; // bits of every block so far, each with the bit after it
    int32_t from = 0;  // where the last block starts
    uint16_t rep = 1;  // the last offset
    uint8_t fromSlot = 0;
    Block block = kStart;
};

bool AfterLiterals(const Arrival& a) {
    return a.block == kLiterals;
}

// The arrivals of every position: up to `perPosition` of the cheapest, one for each last offset
// and kind, sorted by cost, and one more slot for the literal run that grows cheapest. A long
// run pays its gamma code in steps that get rarer as it grows, so it can lose the cheapest
// slots to runs cut short by a copy that is cheap at once and dear later.
class Arrivals {
  public:
    Arrivals(int positions, int perPosition)
        : per_(perPosition), slots_(size_t(positions) * size_t(perPosition + 1)),
          counts_(size_t(positions), 0), hasRun_(size_t(positions), false) {}

    int count(int pos) const { return counts_[size_t(pos)]; }
    // The run slot, when it holds an arrival that the others don't.
    int runSlot(int pos) const {
        if (!hasRun_[size_t(pos)])
            return -1;
        const Arrival& run = at(pos, per_);
        for (int i = 0; i < count(pos); ++i) {
            const Arrival& a = at(pos, i);
            if (a.from == run.from && a.fromSlot == run.fromSlot && a.rep == run.rep &&
                a.block == run.block)
                return -1;
        }
        return per_;
    }
    const Arrival& at(int pos, int slot) const {
        return slots_[size_t(pos) * size_t(per_ + 1) + size_t(slot)];
    }

    // Keeps `a` at `pos` if it is cheaper than the arrival with its last offset and kind, and
    // than the dearest when all slots are taken; a literal run also where it grows cheapest.
    void offer(int pos, const Arrival& a) {
        Arrival* list = &slots_[size_t(pos) * size_t(per_ + 1)];
        if (AfterLiterals(a)) {
            Arrival& run = list[per_];
            if (!hasRun_[size_t(pos)] || Growing(pos, a) < Growing(pos, run)) {
                run = a;
                hasRun_[size_t(pos)] = true;
            }
        }
        int n = counts_[size_t(pos)];
        for (int i = 0; i < n; ++i) {
            if (list[i].rep == a.rep && AfterLiterals(list[i]) == AfterLiterals(a)) {
                if (list[i].cost <= a.cost)
                    return;
                std::move(list + i + 1, list + n, list + i);
                --n;
                break;
            }
        }
        if (n == per_ && list[n - 1].cost <= a.cost)
            return;
        int at = std::min(n, per_ - 1);
        while (at > 0 && list[at - 1].cost > a.cost) {
            list[at] = list[at - 1];
            --at;
        }
        list[at] = a;
        counts_[size_t(pos)] = uint8_t(std::min(n + 1, per_));
    }

  private:
    // What a literal run costs without its gamma code: what it tends to as it grows.
    static int64_t Growing(int pos, const Arrival& a) {
        return int64_t(a.cost) - GammaBits(uint32_t(pos - a.from));
    }

    int per_;
    std::vector<Arrival> slots_;
    std::vector<uint8_t> counts_;
    std::vector<bool> hasRun_;
};

struct Step {
    Block block;
    int length;
    int offset;
};

// The blocks of the cheapest arrival at the end, from the first.
std::vector<Step> Parse(const uint8_t* data, int size) {
    Arrivals arrivals(size + 1, kArrivals);
    arrivals.offer(0, Arrival{});
    MatchFinder finder(data, size);
    std::vector<Match> matches, others;
    for (int pos = 0; pos < size;) {
        finder.insert(pos, &matches, &others);
        const int left = size - pos;
        int longest = 0;
        const int n = arrivals.count(pos);
        const int run = arrivals.runSlot(pos);
        for (int slot = 0; slot < n || (slot == n && run >= 0); ++slot) {
            if (slot == n)
                slot = run;
            const Arrival a = arrivals.at(pos, slot);
            // One more literal: the run goes on, or a new one starts.
            if (AfterLiterals(a)) {
                const auto run = uint32_t(pos - a.from);
                arrivals.offer(pos + 1, {a.cost + 8 + uint32_t(GammaBits(run + 1) - GammaBits(run)),
                                         a.from, a.rep, a.fromSlot, kLiterals});
            } else {
                arrivals.offer(pos + 1, {a.cost + 8 + 1 + 1, pos, a.rep, uint8_t(slot), kLiterals});
                continue;
            }
            // Repeats of the last offset, only after literals.
            if (a.rep > pos)
                continue;
            const int whole = CommonLength(data + pos - a.rep, data + pos, left);
            longest = std::max(longest, whole);
            for (int length = 1; length <= whole; ++length) {
                if (length > kEveryLength && length < whole) {
                    // Jump to the next tier's longest length (2^k - 1), or the whole match.
                    const int next = int(std::bit_ceil(uint32_t(length + 1))) - 1;
                    length = std::min(next, whole);
                }
                arrivals.offer(pos + length, {a.cost + uint32_t(GammaBits(uint32_t(length)) + 1),
                                              pos, a.rep, uint8_t(slot), kRepeat});
            }
        }
        // New offsets from the cheapest arrival: the first block is always literals.
        const Arrival& best = arrivals.at(pos, 0);
        if (best.block != kStart) {
            int shorter = 1;
            for (const Match& m : matches) {
                const uint32_t base =
                    best.cost + uint32_t(GammaBits(uint32_t(HighPart(m.offset))) + 8);
                longest = std::max(longest, m.length);
                for (int length = shorter + 1; length <= m.length; ++length) {
                    if (length > kEveryLength && length < m.length) {
                        // The next tier's longest length (2^k, its count 2^k - 1), or the whole.
                        const int next = int(std::bit_ceil(uint32_t(length)));
                        length = std::min(next, m.length);
                    }
                    arrivals.offer(pos + length, {base + uint32_t(GammaBits(uint32_t(length - 1))),
                                                  pos, uint16_t(m.offset), 0, kNewOffset});
                }
                shorter = m.length;
            }
            for (const Match& m : others) {
                const uint32_t base =
                    best.cost + uint32_t(GammaBits(uint32_t(HighPart(m.offset))) + 8);
                arrivals.offer(pos + m.length, {base + uint32_t(GammaBits(uint32_t(m.length - 1))),
                                                pos, uint16_t(m.offset), 0, kNewOffset});
            }
        }
        if (longest >= kTakeAtOnce) {
            // The long copy is taken: its positions go into the tree without being weighed.
            for (int skip = pos + 1; skip < pos + longest; ++skip)
                finder.insert(skip, nullptr);
            pos += longest;
        } else {
            ++pos;
        }
    }
    std::vector<Step> steps;
    int pos = size, slot = 0;
    while (pos > 0) {
        const Arrival& a = arrivals.at(pos, slot);
        steps.push_back({a.block, pos - a.from, a.rep});
        slot = a.fromSlot;
        pos = a.from;
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

// Bits go into bit bytes placed where the unpacker first needs them; whole bytes go where the
// unpacker stands.
class StreamWriter {
  public:
    QByteArray bytes;

    void bit(bool b) {
        if (mask_ == 0) {
            bitByte_ = bytes.size();
            bytes.append('\0');
            mask_ = 0x80;
        }
        if (b)
            bytes[bitByte_] = char(uint8_t(bytes[bitByte_]) | mask_);
        mask_ >>= 1;
    }
    void byte(uint8_t b) { bytes.append(char(b)); }
    // The interlaced gamma code of n >= 1, its data bits inverted with `invert`, without its
    // first bit with `skipFirst`.
    void gamma(uint32_t n, bool invert, bool skipFirst = false) {
        bool first = true;
        for (int b = int(std::bit_width(n)) - 2; b >= 0; --b) {
            if (!(first && skipFirst))
                bit(false);
            first = false;
            bit(((n >> b) & 1) != uint32_t(invert));
        }
        if (!(first && skipFirst))
            bit(true);
    }

  private:
    qsizetype bitByte_ = 0;
    int mask_ = 0;
};

} // namespace

Zx0Packed PackZx0(const QByteArray& data) {
    Zx0Packed packed;
    if (data.isEmpty() || data.size() > INT_MAX / 2)
        return packed;
    const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
    const int size = int(data.size());
    StreamWriter w;
    // The in-place margin: after the unpacker has read r bytes and writes byte k, the bytes
    // still to read must lie beyond it. The largest k + 1 - r decides: a literal's own byte,
    // the last byte of a copy.
    qsizetype worst = LLONG_MIN;
    auto writes = [&](qsizetype k) { worst = std::max(worst, k + 1 - w.bytes.size()); };
    qsizetype out = 0;
    Block previous = kStart;
    for (const Step& s : Parse(d, size)) {
        if (previous != kStart)
            w.bit(s.block == kNewOffset);
        previous = s.block;
        switch (s.block) {
        case kLiterals:
            w.gamma(uint32_t(s.length), false);
            for (int i = 0; i < s.length; ++i) {
                w.byte(d[out]);
                writes(out++);
            }
            break;
        case kRepeat:
            w.gamma(uint32_t(s.length), false);
            out += s.length;
            writes(out - 1);
            break;
        case kNewOffset: {
            w.gamma(uint32_t(HighPart(s.offset)), true);
            const auto low = uint8_t((127 - ((s.offset - 1) & 127)) << 1);
            w.byte(uint8_t(low | (s.length == 2 ? 1 : 0)));
            w.gamma(uint32_t(s.length - 1), false, true);
            out += s.length;
            writes(out - 1);
            break;
        }
        case kStart:
            break;
        }
    }
    w.bit(true);
    w.gamma(kEndHighPart, true);
    packed.stream = w.bytes;
    packed.delta = int(worst + packed.stream.size() - data.size());
    return packed;
}
