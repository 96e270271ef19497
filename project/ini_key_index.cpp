#include "project/ini_document.h"

#include <algorithm>

// IniKeyIndex, declared with the document it indexes, and the matching of names it uses.

namespace {

// Group names and keys match without regard to ASCII letter case.
char FoldChar(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

uint32_t FoldedHash(QByteArrayView key) {
    // FNV-1a over the folded bytes, its halves mixed for the low bits that pick a slot.
    uint64_t h = 14695981039346656037ull;
    for (char c : key) {
        h ^= static_cast<unsigned char>(FoldChar(c));
        h *= 1099511628211ull;
    }
    return uint32_t(h ^ (h >> 29) ^ (h >> 47));
}

bool FoldedEqual(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

} // namespace

void IniKeyIndex::build(const std::vector<IniLine>& lines, int begin, int end, IniLineKind kind) {
    size_t count = 0;
    for (int i = begin; i < end; ++i)
        count += lines[size_t(i)].kind == kind;
    // At most three quarters full: short probes, and half the memory of a half-full table,
    // which counts once the lines of a large file no longer fit in the caches.
    size_t capacity = 8;
    while (capacity < count + count / 3 + 1)
        capacity *= 2;
    slots_.assign(capacity, Slot{0, -1});
    first_.assign(size_t(std::max(0, end - begin)), 0);
    begin_ = begin;
    end_ = end;
    kind_ = kind;
    hint_ = -1;
    const size_t mask = capacity - 1;
    for (int i = begin; i < end; ++i) {
        const IniLine& line = lines[size_t(i)];
        if (line.kind != kind)
            continue;
        const uint32_t hash = FoldedHash(line.text);
        size_t at = hash & mask;
        bool duplicate = false;
        for (; slots_[at].line >= 0; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.hash == hash && FoldedEqual(lines[size_t(slot.line)].text, line.text)) {
                duplicate = true; // the first of equal keys wins
                break;
            }
        }
        if (!duplicate) {
            slots_[at] = Slot{hash, int32_t(i)};
            first_[size_t(i - begin_)] = 1;
        }
    }
}

int IniKeyIndex::find(const std::vector<IniLine>& lines, QByteArrayView key) {
    if (slots_.empty())
        return -1;
    // The lines just after the last find, when they are the first of their text.
    const int from = std::max(hint_ + 1, begin_);
    for (int i = from; i < std::min(from + 2, end_); ++i) {
        const IniLine& line = lines[size_t(i)];
        if (line.kind == kind_ && first_[size_t(i - begin_)] && FoldedEqual(line.text, key)) {
            hint_ = i;
            return i;
        }
    }
    const size_t mask = slots_.size() - 1;
    const uint32_t hash = FoldedHash(key);
    for (size_t at = hash & mask; slots_[at].line >= 0; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash == hash && FoldedEqual(lines[size_t(slot.line)].text, key)) {
            hint_ = std::max(hint_, int(slot.line));
            return slot.line;
        }
    }
    return -1;
}

bool IniNamesMatch(QByteArrayView a, QByteArrayView b) {
    return FoldedEqual(a, b);
}
