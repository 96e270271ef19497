/*
 * Turns rows of QRgb pixels into the compressed image data of a PNG and writes the file around it
 * to a QIODevice. A row is packed behind its filter byte and deflated, and the output is gathered
 * by IdatWriter into chunks that libpng frames and writes. The libpng calls of PngFile and
 * IdatWriter run inside Guarded, so a failed device write comes back as false. IdatWriter keeps a
 * partly filled chunk to itself, so its flush has to come after the last put and before
 * PngFile::end.
 */
#include "image/png_stream.h"

#include <QFileDevice>
#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace png_stream {

// Jumps to the setjmp point set last for this png, so nothing after the failing call runs, and
// frames jumped over must hold no object that needs its destructor.
void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WriteToDevice(png_structp png, png_bytep data, size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    // A short write counts as a failure too, since the rest of the data is not tried again.
    if (device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "write failed");
}

void FlushDevice(png_structp png) {
    // A device that is not a file, such as a QBuffer, gives null here and counts as flushed.
    auto* file = qobject_cast<QFileDevice*>(static_cast<QIODevice*>(png_get_io_ptr(png)));
    if (file && !file->flush())
        png_error(png, "flush failed");
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Four pixels at a time: one byte shuffle turns the 16 bytes of blue, green, red and alpha
// (little-endian QRgb) into 12 of red, green and blue. Each store writes 16 bytes, of which
// the last 4 are overwritten next, so it stops while they still lie inside the row. Returns
// the pixels done.
__attribute__((target("ssse3"))) int PackRgbSsse3(const QRgb* source, int width, png_bytep target) {
    // The pixel 0xFF102030 lies in memory as 30 20 10 FF, so indices 2, 1, 0 give 10 20 30; an
    // index of -1 gives a zero byte.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    // A 16-byte store needs room for six pixels (18 bytes), as five have only 15. At width 10 the
    // steps start at 0 and 4, and the last two pixels are left to the caller.
    for (; x + 6 <= width; x += 4, target += 12) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_shuffle_epi8(pixels, order));
    }
    return x;
}

// Adler-32 in steps of 32 bytes: the sum of the bytes by one byte-sum instruction each half,
// the sum weighted 32 down to 1 by multiply-adds, and the first sum's share of the second,
// 32 times the first sum before each step, gathered in `before`. At most 173 steps (5,536
// bytes, within zlib's 5,552) go by between two reductions, so no lane overflows.
__attribute__((target("ssse3"))) uLong Adler32Ssse3(uLong adler, const Bytef* data, size_t size) {
    constexpr uint32_t kBase = 65521;
    constexpr size_t kStep = 32, kMostSteps = 5552 / kStep;
    uint32_t a = uint32_t(adler & 0xffff), b = uint32_t(adler >> 16);
    const __m128i high =
        _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i low = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
    // Adds the four lanes by folding twice: 1, 2, 3, 4 becomes 4, 6, 4, 6 and then 10 in every
    // lane.
    const auto sum = [](__m128i v) {
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
        return uint32_t(_mm_cvtsi128_si32(v));
    };
    for (size_t steps = size / kStep; steps > 0;) {
        const size_t n = std::min(steps, kMostSteps);
        steps -= n;
        // The incoming a is part of the first sum at each of the n steps, so it is counted n times
        // up front; sums itself starts from zero.
        __m128i before = _mm_cvtsi32_si128(int(a * uint32_t(n)));
        __m128i sums = zero, weighted = _mm_cvtsi32_si128(int(b));
        for (size_t i = 0; i < n; ++i, data += kStep) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
            // Has to come before sums takes in this step's bytes, whose own share of b is in the
            // weights.
            before = _mm_add_epi32(before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(first, zero));
            sums = _mm_add_epi32(sums, _mm_sad_epu8(second, zero));
            // Two weighted bytes come to at most 255 * (32 + 31) = 16,065, which fits the signed
            // 16-bit lanes; the multiply-add by ones then widens the pairs to 32 bits.
            weighted =
                _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(first, high), ones));
            weighted =
                _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(second, low), ones));
        }
        // Shifting by 5 multiplies by the 32 bytes of a step.
        weighted = _mm_add_epi32(weighted, _mm_slli_epi32(before, 5));
        a = (a + sum(sums)) % kBase;
        b = sum(weighted) % kBase;
    }
    // At most 31 bytes are left, too few to overflow 32 bits, so one reduction at the end is
    // enough.
    for (size = size % kStep; size > 0; --size) {
        a += *data++;
        b += a;
    }
    return uLong(a % kBase) | uLong(b % kBase) << 16;
}
#endif

} // namespace

uLong Adler32(uLong adler, const Bytef* data, size_t size) {
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, on the first call; the language makes this initialization safe
    // between threads.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return Adler32Ssse3(adler, data, size);
#endif
    return adler32_z(adler, data, size);
}

void PackRgb(const QRgb* source, int width, png_bytep target) {
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        x = PackRgbSsse3(source, width, target);
#endif
    // Does the pixels the vector loop left over, or the whole row where it did not run.
    for (target += 3 * x; x < width; ++x) {
        *target++ = png_byte(qRed(source[x]));
        *target++ = png_byte(qGreen(source[x]));
        *target++ = png_byte(qBlue(source[x]));
    }
}

bool PackRow(const Rgb32RowReader& read, int width, int y, Bytef* target) {
    const QRgb* source = read(y);
    if (!source)
        return false;
    target[0] = 0; // filter None
    PackRgb(source, width, target + 1);
    return true;
}

PngFile::PngFile(QIODevice& out, int width, int height) {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png_)
        return;
    info_ = png_create_info_struct(png_);
    // If this fails, the object still exists with isOpen() false, and the destructor frees
    // whatever was created.
    open_ = info_ && Guarded(png_, [&] {
                png_set_write_fn(png_, &out, WriteToDevice, FlushDevice);
                png_set_IHDR(png_, info_, png_uint_32(width), png_uint_32(height), 8,
                             PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                             PNG_FILTER_TYPE_DEFAULT);
                png_write_info(png_, info_);
            });
}

PngFile::~PngFile() {
    if (png_)
        png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
}

bool PngFile::end() {
    return Guarded(png_, [&] {
        // The IDAT chunks are written by hand, so libpng has not counted any image data and
        // png_write_end would report an error; IEND is therefore written directly.
        png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        png_write_flush(png_);
    });
}

bool IdatWriter::put(const Bytef* data, size_t size) {
    if (holding_) {
        held_.insert(held_.end(), data, data + size);
        // The put that reaches the limit releases everything held, itself included.
        return held_.size() < holdUntil_ || release();
    }
    while (size > 0) {
        const size_t part = std::min(size, kIdatBytes - used_);
        std::copy(data, data + part, buffer_ + used_);
        used_ += part;
        data += part;
        size -= part;
        // Written as soon as it is full: 10,000 bytes put into an empty buffer send out 8,192 and
        // leave 1,808.
        if (used_ == kIdatBytes && !flush())
            return false;
    }
    return true;
}

void IdatWriter::holdUntil(size_t bytes) {
    holding_ = true;
    holdUntil_ = bytes;
    // The extra room lets a put of up to kIdatBytes cross the limit without the vector growing
    // again.
    held_.reserve(bytes + kIdatBytes);
}

bool IdatWriter::release() {
    // Cleared first, or put would only hold the bytes again; the swap also leaves held_ empty
    // while they go out.
    holding_ = false;
    std::vector<Bytef> held;
    held.swap(held_);
    return put(held.data(), held.size());
}

void IdatWriter::drop() {
    holding_ = false;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<Bytef>().swap(held_);
}

bool IdatWriter::flush() {
    // Data that ended exactly on a chunk boundary adds no empty IDAT.
    if (used_ == 0)
        return true;
    const size_t size = used_;
    used_ = 0;
    return Guarded(png_, [&] {
        png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IDAT"), buffer_, size);
    });
}

bool TakeInRows(z_stream& z, const Rgb32RowReader& read, int width, int first, int end,
                std::vector<Bytef>& row, uLong* adler) {
    for (int y = first; y < end; ++y) {
        if (!PackRow(read, width, y, row.data()))
            return false;
        if (adler)
            *adler = Adler32(*adler, row.data(), row.size());
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        // Input left over means the output buffer is full; it is not emptied here, so that is a
        // failure.
        if (deflate(&z, Z_NO_FLUSH) != Z_OK || z.avail_in != 0)
            return false;
    }
    return true;
}

bool PutAdler(IdatWriter& idat, uLong adler) {
    // Each cast keeps the low 8 bits: 0x11E60398 goes out as 11 E6 03 98.
    const Bytef check[4] = {Bytef(adler >> 24), Bytef(adler >> 16), Bytef(adler >> 8),
                            Bytef(adler)};
    return idat.put(check, sizeof check);
}

bool StartStream(z_stream& z, Wrap wrap) {
    // Negative window bits ask zlib for raw deflate data, without header or check.
    const int bits = wrap == Wrap::Zlib ? kWindowBits : -kWindowBits;
    return deflateInit2(&z, kLevel, Z_DEFLATED, bits, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
}

// The stream must be started, and may already have taken in the rows before `first`. Its output
// pointer is set to a local buffer here, so earlier output must have been collected by the caller.
bool DeflateRowsToEnd(z_stream& z, const Rgb32RowReader& read, int width, int first, int end,
                      IdatWriter& idat) {
    std::vector<Bytef> row(size_t(1 + 3 * qsizetype(width)));
    Bytef buffer[kIdatBytes];
    const auto drain = [&] {
        const bool ok = idat.put(buffer, sizeof buffer - z.avail_out);
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        return ok;
    };
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    // One pass more than there are rows: for rows 0 to 2, pass 3 brings no input and finishes the
    // stream.
    for (int y = first; y <= end; ++y) {
        const bool last = y == end;
        if (!last) {
            if (!PackRow(read, width, y, row.data()))
                return false;
            z.next_in = row.data();
            z.avail_in = uInt(row.size());
        }
        // Until the row is taken in (or the stream ended), emptying the buffer when full.
        for (;;) {
            const int result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                break;
            if (z.avail_out == 0) {
                if (!drain())
                    return false;
                continue;
            }
            if (result != Z_OK || last)
                return false; // no progress with room left: zlib failed
            break;            // room left: the whole row was taken in
        }
    }
    // Hands over the end of the stream; idat may still keep part of a chunk until it is flushed.
    return drain();
}

bool EncodeOneStream(QIODevice& out, int width, int height, const Rgb32RowReader& read) {
    PngFile file(out, width, height);
    if (!file.isOpen())
        return false;
    z_stream z{};
    if (!StartStream(z, Wrap::Zlib))
        return false;
    // Declared only once the stream has started, so that every later return ends it.
    const StreamEnd end{z};
    IdatWriter idat(file.png());
    return DeflateRowsToEnd(z, read, width, 0, height, idat) && idat.flush() && file.end();
}

} // namespace png_stream
