#include "map/zx0_parse.h"

#include "map/zx0_match_finder.h"

#include <algorithm>

// The parse is a dynamic programme forward over the positions. Each position keeps a few
// "arrivals": the cheapest ways found to have packed everything before it, each with the last
// offset it leaves and whether its last block was literals (only then may a repeat follow).
// From every arrival go a literal (extending its run, or starting one), and after literals the
// repeats of its last offset; from the cheapest arrival go the new-offset copies that the match
// finder reports, one for each useful length at the nearest offset that reaches it, and the
// farther offsets its search meets at their whole length (a later repeat may want them). Costs are
// the exact bits of each block with the bit that follows it, so the cheapest arrival at the end
// is the stream's size.

namespace zx0 {

namespace {

// A copy this long is taken at once: the positions it covers are not weighed.
constexpr int kTakeAtOnce = 512;
// Up to this length every copy length is weighed; beyond it only the longest of each gamma
// tier and the whole match.
constexpr int kEveryLength = 40;
// Arrivals kept per position, besides the literal run's own slot.
constexpr int kArrivals = 12;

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

// From the arrival in `slot` at `pos`: one more literal, and after literals the repeats of its
// last offset. Returns the longest repeat.
int OfferFromArrival(Arrivals& arrivals, const uint8_t* data, int pos, int left, int slot) {
    const Arrival a = arrivals.at(pos, slot);
    // One more literal: the run goes on, or a new one starts.
    if (AfterLiterals(a)) {
        const auto run = uint32_t(pos - a.from);
        arrivals.offer(pos + 1, {a.cost + 8 + uint32_t(GammaBits(run + 1) - GammaBits(run)), a.from,
                                 a.rep, a.fromSlot, kLiterals});
    } else {
        arrivals.offer(pos + 1, {a.cost + 8 + 1 + 1, pos, a.rep, uint8_t(slot), kLiterals});
        return 0;
    }
    // Repeats of the last offset, only after literals.
    if (a.rep > pos)
        return 0;
    const int whole = CommonLength(data + pos - a.rep, data + pos, left);
    for (int length = 1; length <= whole; ++length) {
        if (length > kEveryLength && length < whole) {
            // Jump to the next tier's longest length (2^k - 1), or the whole match.
            const int next = int(std::bit_ceil(uint32_t(length + 1))) - 1;
            length = std::min(next, whole);
        }
        arrivals.offer(pos + length, {a.cost + uint32_t(GammaBits(uint32_t(length)) + 1), pos,
                                      a.rep, uint8_t(slot), kRepeat});
    }
    return whole;
}

// New offsets from the cheapest arrival at `pos`: the matches the finder reported there. The
// first block is always literals. Returns the longest match.
int OfferNewOffsets(Arrivals& arrivals, int pos, const std::vector<Match>& matches,
                    const std::vector<Match>& others) {
    const Arrival& best = arrivals.at(pos, 0);
    if (best.block == kStart)
        return 0;
    int longest = 0;
    int shorter = 1;
    for (const Match& m : matches) {
        const uint32_t base = best.cost + uint32_t(GammaBits(uint32_t(HighPart(m.offset))) + 8);
        longest = std::max(longest, m.length);
        for (int length = shorter + 1; length <= m.length; ++length) {
            if (length > kEveryLength && length < m.length) {
                // The next tier's longest length (2^k, its count 2^k - 1), or the whole.
                const int next = int(std::bit_ceil(uint32_t(length)));
                length = std::min(next, m.length);
            }
            arrivals.offer(pos + length, {base + uint32_t(GammaBits(uint32_t(length - 1))), pos,
                                          uint16_t(m.offset), 0, kNewOffset});
        }
        shorter = m.length;
    }
    for (const Match& m : others) {
        const uint32_t base = best.cost + uint32_t(GammaBits(uint32_t(HighPart(m.offset))) + 8);
        arrivals.offer(pos + m.length, {base + uint32_t(GammaBits(uint32_t(m.length - 1))), pos,
                                        uint16_t(m.offset), 0, kNewOffset});
    }
    return longest;
}

// The blocks of the cheapest arrival at `size`, from the first.
std::vector<Step> CheapestChain(const Arrivals& arrivals, int size) {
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

} // namespace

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
            longest = std::max(longest, OfferFromArrival(arrivals, data, pos, left, slot));
        }
        longest = std::max(longest, OfferNewOffsets(arrivals, pos, matches, others));
        if (longest >= kTakeAtOnce) {
            // The long copy is taken: its positions go into the tree without being weighed.
            for (int skip = pos + 1; skip < pos + longest; ++skip)
                finder.insert(skip, nullptr);
            pos += longest;
        } else {
            ++pos;
        }
    }
    return CheapestChain(arrivals, size);
}

} // namespace zx0
