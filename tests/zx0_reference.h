#pragma once

// A reference unpacker of ZX0 streams (version 2, forward), kept apart from the packer: the
// tests and the fuzz target prove the packer's streams with it. It reads the stream as the
// format has it, refuses anything outside it, and measures the margin an unpack in place
// needs.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct Zx0Unpacked {
    bool ok = false;
    QString error;   // what was wrong, when not ok
    QByteArray data; // the unpacked bytes
    // The smallest margin for an unpack in place: how far beyond the last unpacked byte the
    // stream's last byte must lie, for this unpacker's order of reading.
    int delta = 0;
    std::vector<int> offsets; // the offset of every copy, repeats included, in order
};

class Zx0Reference {
  public:
    // Unpacks `stream`, which must end right after its end marker. At most `limit` bytes are
    // unpacked.
    static Zx0Unpacked Unpack(const QByteArray& stream, qsizetype limit = 1 << 24) {
        Zx0Reference r(stream, limit);
        Zx0Unpacked result;
        result.ok = r.Run();
        result.error = r.error_;
        result.data = r.out_;
        result.delta = int(r.worst_ + stream.size() - r.out_.size());
        result.offsets = r.offsets_;
        return result;
    }

  private:
    Zx0Reference(const QByteArray& stream, qsizetype limit) : in_(stream), limit_(limit) {}

    bool Fail(const char* what) {
        error_ = QStringLiteral("%1 (stream byte %2, %3 bytes out)")
                     .arg(QLatin1String(what))
                     .arg(pos_)
                     .arg(out_.size());
        return false;
    }

    bool Bit(int* bit) {
        if (bitsLeft_ == 0) {
            if (pos_ >= in_.size())
                return Fail("the stream ends inside a bit byte's need");
            bits_ = uint8_t(in_[pos_++]);
            bitsLeft_ = 8;
        }
        *bit = (bits_ >> 7) & 1;
        bits_ = uint8_t(bits_ << 1);
        --bitsLeft_;
        return true;
    }

    bool Byte(int* byte) {
        if (pos_ >= in_.size())
            return Fail("the stream ends before a byte");
        *byte = uint8_t(in_[pos_++]);
        return true;
    }

    // An interlaced Elias gamma number whose first bit is `first` (or the stream's next bit
    // when it is -1), its data bits inverted with `inverted`, at most `most`.
    bool Number(uint32_t* n, uint32_t most, bool inverted = false, int first = -1) {
        uint32_t v = 1;
        int flag = first;
        if (flag < 0 && !Bit(&flag))
            return false;
        while (flag == 0) {
            int b = 0;
            if (!Bit(&b))
                return false;
            v = 2 * v + uint32_t(b ^ int(inverted));
            if (v > most)
                return Fail("a number out of range");
            if (!Bit(&flag))
                return false;
        }
        *n = v;
        return true;
    }

    // Notes the in-place margin that the bytes written so far need: the last one written, with
    // the stream read up to where it stands, lies closest to the bytes still to read.
    void Written() {
        const qsizetype gap = out_.size() - pos_;
        if (gap > worst_)
            worst_ = gap;
    }

    bool Copy(uint32_t offset, uint32_t length) {
        if (offset > uint32_t(out_.size()))
            return Fail("an offset before the first byte");
        offsets_.push_back(int(offset));
        if (out_.size() + qsizetype(length) > limit_)
            return Fail("more bytes than the limit");
        for (uint32_t i = 0; i < length; ++i)
            out_.append(out_[out_.size() - qsizetype(offset)]);
        Written();
        return true;
    }

    bool Run() {
        enum { kLiterals, kRepeat, kNewOffset } next = kLiterals;
        uint32_t last = 1;
        for (;;) {
            uint32_t n = 0;
            int bit = 0;
            switch (next) {
            case kLiterals:
                if (!Number(&n, uint32_t(limit_)))
                    return false;
                if (out_.size() + qsizetype(n) > limit_)
                    return Fail("more bytes than the limit");
                for (uint32_t i = 0; i < n; ++i) {
                    int byte = 0;
                    if (!Byte(&byte))
                        return false;
                    out_.append(char(byte));
                    Written();
                }
                if (!Bit(&bit))
                    return false;
                next = bit ? kNewOffset : kRepeat;
                break;
            case kRepeat:
                if (!Number(&n, uint32_t(limit_)) || !Copy(last, n))
                    return false;
                if (!Bit(&bit))
                    return false;
                next = bit ? kNewOffset : kLiterals;
                break;
            case kNewOffset: {
                uint32_t high = 0;
                if (!Number(&high, 256, true))
                    return false;
                if (high == 256) {
                    if (pos_ != in_.size())
                        return Fail("bytes after the end marker");
                    return true;
                }
                int low = 0;
                if (!Byte(&low))
                    return false;
                last = 128 * high - uint32_t(low >> 1);
                if (!Number(&n, uint32_t(limit_), false, low & 1) || !Copy(last, n + 1))
                    return false;
                if (!Bit(&bit))
                    return false;
                next = bit ? kNewOffset : kLiterals;
                break;
            }
            }
        }
    }

    const QByteArray& in_;
    qsizetype limit_;
    qsizetype pos_ = 0;
    uint8_t bits_ = 0;
    int bitsLeft_ = 0;
    QByteArray out_;
    QString error_;
    qsizetype worst_ = -(qsizetype(1) << 40);
    std::vector<int> offsets_;
};
