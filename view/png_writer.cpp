#include "view/png_writer.h"

#include <QFileDevice>
#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <memory>
#include <mutex>
#include <png.h>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WriteToDevice(png_structp png, png_bytep data, size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "write failed");
}

void FlushDevice(png_structp png) {
    auto* file = qobject_cast<QFileDevice*>(static_cast<QIODevice*>(png_get_io_ptr(png)));
    if (file && !file->flush())
        png_error(png, "flush failed");
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels at a time: one byte shuffle turns the 16 bytes of blue, green, red and alpha
// (little-endian QRgb) into 12 of red, green and blue. Each store writes 16 bytes, of which
// the last 4 are overwritten next, so it stops while they still lie inside the row. Returns
// the pixels done.
__attribute__((target("ssse3"))) int PackRgbSsse3(const QRgb* source, int width, png_bytep target) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4, target += 12) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_shuffle_epi8(pixels, order));
    }
    return x;
}
#endif

// Red, green and blue of `width` pixels, 3 bytes each.
void PackRgb(const QRgb* source, int width, png_bytep target) {
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        x = PackRgbSsse3(source, width, target);
#endif
    for (target += 3 * x; x < width; ++x) {
        *target++ = png_byte(qRed(source[x]));
        *target++ = png_byte(qGreen(source[x]));
        *target++ = png_byte(qBlue(source[x]));
    }
}

// Hands the encoder the picture's rows one at a time as 8-bit RGB, converting only a few rows
// at once: no converted copy of the whole picture is made. The rows come either as
// Format_RGB32 rows from `rgb32`, or from `image` in any format.
class RowSource {
  public:
    RowSource(int width, const Rgb32RowReader& rgb32) : width_(width), rgb32_(&rgb32) {
        rgb_.resize(size_t(width) * 3);
    }
    explicit RowSource(const QImage& image) : width_(image.width()), image_(&image) {}
    png_bytep row(int y) {
        if (rgb32_) {
            const QRgb* source = (*rgb32_)(y);
            if (!source)
                return nullptr;
            PackRgb(source, width_, rgb_.data());
            return rgb_.data();
        }
        // Other formats go through the toolkit's conversion, a band of rows at a time.
        if (band_.isNull() || y < bandTop_ || y >= bandTop_ + band_.height()) {
            bandTop_ = y;
            band_ = image_->copy(0, y, width_, std::min(kBandRows, image_->height() - y))
                        .convertToFormat(QImage::Format_RGB888);
            if (band_.isNull())
                return nullptr;
        }
        return const_cast<png_bytep>(band_.constScanLine(y - bandTop_));
    }

  private:
    static constexpr int kBandRows = 16;
    const int width_;
    const Rgb32RowReader* rgb32_ = nullptr;
    const QImage* image_ = nullptr;
    std::vector<png_byte> rgb_;
    QImage band_;
    int bandTop_ = 0;
};

// Holds no C++ object with a destructor: libpng's errors leave it through longjmp. The rows
// come from `source`, which lives in the caller's frame. libpng compresses them in one stream.
bool EncodeRows(QIODevice& out, png_uint_32 width, png_uint_32 height, RowSource& source) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, WriteToDevice, FlushDevice);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        // libpng copies each row before its own processing, so the row is not touched.
        png_bytep row = source.row(int(y));
        if (!row)
            png_error(png, "conversion failed");
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_write_flush(png);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- Compression in chunks ---------------------------------------------------------------
//
// The rows are cut into chunks of about kChunkBytes of the data stream (each row its filter
// byte 0 and its RGB bytes). Each chunk is deflated at level 9 on its own, primed with the
// 32 KiB of the stream before it so that its matches may reach back as in one stream, and
// ended on a byte boundary with a sync flush, the last with the stream's end; joined behind
// the zlib header and followed by the Adler-32 of the whole stream, combined from the
// chunks', they make one zlib stream, which goes into IDAT chunks of libpng's size.

constexpr qsizetype kChunkBytes = qsizetype(1) << 20;
constexpr int kWindowBytes = 32768;
constexpr size_t kIdatBytes = 8192; // what libpng puts in an IDAT chunk
// Deflate at level 9 with a window of 32 KiB, as libpng sets it up for these pictures.
constexpr int kLevel = 9, kWindowBits = 15, kMemLevel = 8;

struct ChunkLayout {
    qsizetype rowBytes = 0;
    int chunkRows = 0;
    int chunks = 0;
};

ChunkLayout LayoutOf(int width, int height) {
    ChunkLayout layout;
    if (width <= 0 || height <= 0)
        return layout;
    layout.rowBytes = 1 + 3 * qsizetype(width);
    qsizetype rows =
        std::clamp<qsizetype>((kChunkBytes + layout.rowBytes - 1) / layout.rowBytes, 1, height);
    if (rows >= 8)
        rows = (rows + 7) / 8 * 8; // whole rows of cells: a chunk starts a band of the map
    layout.chunkRows = int(rows);
    layout.chunks = int((height + rows - 1) / rows);
    return layout;
}

// libpng calls whose errors come back here as false: each sets the jump point for its own call.
template <typename Call> bool Guarded(png_structp png, Call&& call) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    call();
    return true;
}

// The zlib stream, gathered into IDAT chunks as libpng sizes them.
class IdatWriter {
  public:
    explicit IdatWriter(png_structp png) : png_(png) {}
    bool put(const Bytef* data, size_t size) {
        while (size > 0) {
            const size_t part = std::min(size, kIdatBytes - used_);
            std::copy(data, data + part, buffer_ + used_);
            used_ += part;
            data += part;
            size -= part;
            if (used_ == kIdatBytes && !flush())
                return false;
        }
        return true;
    }
    bool flush() {
        if (used_ == 0)
            return true;
        const size_t size = used_;
        used_ = 0;
        return Guarded(png_, [&] {
            png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IDAT"), buffer_, size);
        });
    }

  private:
    png_structp png_;
    Bytef buffer_[kIdatBytes];
    size_t used_ = 0;
};

// What one thread compresses with; made on the calling thread, so that the threads allocate
// nothing.
struct Compressor {
    z_stream stream{};
    bool ready = false;
    std::vector<Bytef> row;        // filter byte and RGB of one row
    std::vector<Bytef> dictionary; // the rows before a chunk
    Rgb32RowReader read;

    ~Compressor() {
        if (ready)
            deflateEnd(&stream);
    }
};

// One chunk's compressed bytes, waiting for their turn to be written.
struct Slot {
    std::unique_ptr<Bytef[]> data;
    size_t capacity = 0;
    int chunk = -1; // the chunk it holds or is being filled with; -1 when free
    bool done = false;
    size_t size = 0;
    uLong adler = 0;
    uLong length = 0; // the chunk's bytes of the data stream
};

bool PackRow(Compressor& c, int width, int y, Bytef* target) {
    const QRgb* source = c.read(y);
    if (!source)
        return false;
    target[0] = 0; // filter None
    PackRgb(source, width, target + 1);
    return true;
}

bool CompressChunk(Compressor& c, const ChunkLayout& layout, int width, int height, int chunk,
                   Slot& slot) {
    const int first = chunk * layout.chunkRows;
    const int end = std::min(height, first + layout.chunkRows);
    const size_t rowBytes = size_t(layout.rowBytes);
    z_stream& z = c.stream;
    if (deflateReset(&z) != Z_OK)
        return false;
    if (first > 0) {
        const int before =
            int(std::min<qsizetype>(first, (kWindowBytes + layout.rowBytes - 1) / layout.rowBytes));
        for (int i = 0; i < before; ++i)
            if (!PackRow(c, width, first - before + i, c.dictionary.data() + size_t(i) * rowBytes))
                return false;
        const size_t total = size_t(before) * rowBytes;
        const size_t used = std::min(total, size_t(kWindowBytes));
        if (deflateSetDictionary(&z, c.dictionary.data() + total - used, uInt(used)) != Z_OK)
            return false;
    }
    z.next_out = slot.data.get();
    z.avail_out = uInt(slot.capacity);
    uLong adler = adler32(0, nullptr, 0);
    for (int y = first; y < end; ++y) {
        if (!PackRow(c, width, y, c.row.data()))
            return false;
        adler = adler32(adler, c.row.data(), uInt(rowBytes));
        z.next_in = c.row.data();
        z.avail_in = uInt(rowBytes);
        if (deflate(&z, Z_NO_FLUSH) != Z_OK || z.avail_in != 0)
            return false;
    }
    const bool last = end == height;
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (result != (last ? Z_STREAM_END : Z_OK) || z.avail_out == 0)
        return false;
    slot.size = slot.capacity - z.avail_out;
    slot.adler = adler;
    slot.length = uLong(end - first) * uLong(rowBytes);
    return true;
}

// The chunks' work shared by the threads: which chunk comes next, which have been written.
struct Schedule {
    std::mutex mutex;
    std::condition_variable changed;
    int chunks = 0;
    int next = 0;    // the next chunk to compress
    int written = 0; // chunks written, in order
    bool failed = false;
    std::vector<Slot> buffers; // chunk k goes into slot k % slots.size() once k - size is written

    // Under the lock: the next chunk, if one may be started now.
    bool mayStart() const { return next < chunks && next < written + int(buffers.size()); }
    Slot& slotOf(int chunk) { return buffers[size_t(chunk) % buffers.size()]; }
};

// Compresses chunk `chunk`, already claimed, and reports it done.
void RunChunk(Schedule& schedule, Compressor& c, const ChunkLayout& layout, int width, int height,
              int chunk) {
    Slot& slot = schedule.slotOf(chunk);
    const bool ok = CompressChunk(c, layout, width, height, chunk, slot);
    {
        const std::lock_guard<std::mutex> lock(schedule.mutex);
        slot.done = true;
        schedule.failed |= !ok;
    }
    schedule.changed.notify_all();
}

// Claims the next chunk under the lock; -1 when none may be started.
int Claim(Schedule& schedule) {
    if (schedule.failed || !schedule.mayStart())
        return -1;
    const int chunk = schedule.next++;
    Slot& slot = schedule.slotOf(chunk);
    slot.chunk = chunk;
    slot.done = false;
    return chunk;
}

void Helper(Schedule& schedule, Compressor& c, const ChunkLayout& layout, int width, int height) {
    for (;;) {
        int chunk = -1;
        {
            std::unique_lock<std::mutex> lock(schedule.mutex);
            schedule.changed.wait(lock, [&] {
                return schedule.failed || schedule.next == schedule.chunks || schedule.mayStart();
            });
            chunk = Claim(schedule);
            if (chunk < 0)
                return;
        }
        RunChunk(schedule, c, layout, width, height, chunk);
    }
}

// The calling thread writes the chunks in order as they are done, and compresses one itself
// whenever nothing is ready to be written.
bool WriteChunks(Schedule& schedule, Compressor& c, const ChunkLayout& layout, int width,
                 int height, IdatWriter& idat, uLong& adler) {
    std::unique_lock<std::mutex> lock(schedule.mutex);
    while (!schedule.failed && schedule.written < schedule.chunks) {
        Slot& head = schedule.slotOf(schedule.written);
        if (head.chunk == schedule.written && head.done) {
            lock.unlock();
            const bool ok = idat.put(head.data.get(), head.size);
            adler = adler32_combine(adler, head.adler, z_off_t(head.length));
            lock.lock();
            head.chunk = -1;
            ++schedule.written;
            schedule.failed |= !ok;
            lock.unlock();
            schedule.changed.notify_all();
            lock.lock();
            continue;
        }
        if (const int chunk = Claim(schedule); chunk >= 0) {
            lock.unlock();
            RunChunk(schedule, c, layout, width, height, chunk);
            lock.lock();
            continue;
        }
        schedule.changed.wait(lock);
    }
    return !schedule.failed;
}

// libpng for the chunks it writes: the signature and IHDR on opening, then IDAT and IEND.
class PngFile {
  public:
    PngFile(QIODevice& out, int width, int height) {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
        if (!png_)
            return;
        info_ = png_create_info_struct(png_);
        open_ = info_ && Guarded(png_, [&] {
                    png_set_write_fn(png_, &out, WriteToDevice, FlushDevice);
                    png_set_IHDR(png_, info_, png_uint_32(width), png_uint_32(height), 8,
                                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                    png_write_info(png_, info_);
                });
    }
    ~PngFile() {
        if (png_)
            png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    bool isOpen() const { return open_; }
    png_structp png() const { return png_; }
    bool end() {
        return Guarded(png_, [&] {
            png_write_chunk(png_, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
            png_write_flush(png_);
        });
    }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool open_ = false;
};

// One zlib stream on the calling thread, as libpng makes it for these pictures (level 9, a
// 32 KiB window, the default strategy): the same bytes as libpng's own writing of the rows,
// without its copy of every row.
bool EncodeOneStream(QIODevice& out, int width, int height, const Rgb32RowReader& read) {
    PngFile file(out, width, height);
    if (!file.isOpen())
        return false;
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    IdatWriter idat(file.png());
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
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) {
            const QRgb* source = read(y);
            if (!source)
                return false;
            row[0] = 0; // filter None
            PackRgb(source, width, row.data() + 1);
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
    return drain() && idat.flush() && file.end();
}

bool EncodeChunked(QIODevice& out, int width, int height, const Rgb32Rows& rows, int threads) {
    const ChunkLayout layout = LayoutOf(width, height);
    PngFile file(out, width, height);
    if (!file.isOpen())
        return false;

    // Everything the threads use is made here, before they start.
    Schedule schedule;
    schedule.chunks = layout.chunks;
    const qsizetype chunkBytes = qsizetype(layout.chunkRows) * layout.rowBytes;
    const size_t dictionaryRows = size_t((kWindowBytes + layout.rowBytes - 1) / layout.rowBytes);
    std::vector<Compressor> compressors(static_cast<size_t>(threads));
    for (Compressor& c : compressors) {
        if (deflateInit2(&c.stream, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        c.ready = true;
        c.row.resize(size_t(layout.rowBytes));
        c.dictionary.resize(dictionaryRows * size_t(layout.rowBytes));
        c.read = rows();
        if (!c.read)
            return false;
    }
    // A sync flush adds a few bytes to what deflateBound allows for a finished stream.
    const size_t capacity = deflateBound(&compressors[0].stream, uLong(chunkBytes)) + 64;
    if (capacity > UINT32_MAX)
        return false;
    schedule.buffers.resize(size_t(std::min(layout.chunks, 2 * threads)));
    for (Slot& slot : schedule.buffers) {
        slot.data.reset(new (std::nothrow) Bytef[capacity]); // untouched until written
        if (!slot.data)
            return false;
        slot.capacity = capacity;
    }

    IdatWriter idat(file.png());
    const Bytef header[2] = {0x78, 0xDA}; // deflate with a 32 KiB window, maximum compression
    uLong adler = adler32(0, nullptr, 0);
    bool ok = idat.put(header, sizeof header);
    std::vector<std::thread> helpers;
    if (ok) {
        for (size_t i = 1; i < compressors.size(); ++i) {
            try {
                helpers.emplace_back(Helper, std::ref(schedule), std::ref(compressors[i]),
                                     std::cref(layout), width, height);
            } catch (const std::system_error&) {
                break; // fewer threads: the calling thread does the rest
            }
        }
        ok = WriteChunks(schedule, compressors[0], layout, width, height, idat, adler);
    }
    {
        const std::lock_guard<std::mutex> lock(schedule.mutex);
        schedule.failed |= !ok;
    }
    schedule.changed.notify_all();
    for (std::thread& helper : helpers)
        helper.join();
    if (!ok)
        return false;
    const Bytef check[4] = {Bytef(adler >> 24), Bytef(adler >> 16), Bytef(adler >> 8),
                            Bytef(adler)};
    return idat.put(check, sizeof check) && idat.flush() && file.end();
}

} // namespace

int PngThreads(int width, int height, int threads) {
    const int chunks = LayoutOf(width, height).chunks;
    if (chunks <= 1)
        return 1;
    const int wanted = threads > 0 ? threads : int(std::thread::hardware_concurrency());
    return std::clamp(std::min({wanted, kMaxPngThreads, chunks}), 1, kMaxPngThreads);
}

bool WritePng(QIODevice& out, const QImage& image, int threads) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    if (image.format() == QImage::Format_RGB32) {
        // The rows as they are: what the map's picture always is. Reading them from several
        // threads at once is safe: the image is only read.
        const Rgb32Rows rows = [&image] {
            return Rgb32RowReader(
                [&image](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); });
        };
        return WritePngRows(out, image.width(), image.height(), rows, threads);
    }
    RowSource source(image);
    return EncodeRows(out, png_uint_32(image.width()), png_uint_32(image.height()), source);
}

bool WritePngRows(QIODevice& out, int width, int height, const Rgb32Rows& rows, int threads) {
    if (width <= 0 || height <= 0 || !rows)
        return false;
    const int used = PngThreads(width, height, threads);
    if (used > 1)
        return EncodeChunked(out, width, height, rows, used);
    const Rgb32RowReader read = rows();
    if (!read)
        return false;
    if (LayoutOf(width, height).chunks > 1)
        return EncodeOneStream(out, width, height, read);
    // A small picture: libpng compresses it itself (and fits the window to its size).
    RowSource source(width, read);
    return EncodeRows(out, png_uint_32(width), png_uint_32(height), source);
}
