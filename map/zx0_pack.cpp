#include "map/zx0_pack.h"

#include "map/zx0_parse.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

using namespace zx0;

// The end marker: a new-offset block whose high part is 256.
constexpr uint32_t kEndHighPart = 256;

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

// Writes one block; `out` counts the unpacked bytes, and `writes` is told each byte whose
// writing decides the in-place margin.
template <typename Writes>
void WriteBlock(StreamWriter& w, const Step& s, const uint8_t* d, qsizetype& out, Writes writes) {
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
        WriteBlock(w, s, d, out, writes);
    }
    w.bit(true);
    w.gamma(kEndHighPart, true);
    packed.stream = w.bytes;
    packed.delta = int(worst + packed.stream.size() - data.size());
    return packed;
}
