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
// The first rows, compressed alone as the start of one stream, tell how well the picture
// compresses: each chunk's end costs bytes (the sync flush and the deflate block it ends
// early; 5 to 52 bytes a chunk over the maps measured), and the file is to stay within a
// thousandth of the one stream's size. A picture that compresses to too little for that is
// written as one stream, with libpng's very bytes; one that compresses to little gets fewer,
// larger chunks.
constexpr qsizetype kProbeBytes = qsizetype(1) << 18;
constexpr qsizetype kBoundaryBytes = 64;
constexpr int kWindowBytes = 32768;
constexpr size_t kIdatBytes = 8192; // what libpng puts in an IDAT chunk
// Deflate at level 9 with a window of 32 KiB, as libpng sets it up for these pictures.
constexpr int kLevel = 9, kWindowBits = 15, kMemLevel = 8;

struct ChunkLayout {
    qsizetype rowBytes = 0;
    int firstRow = 0; // where the first chunk starts
    int chunkRows = 0;
    int chunks = 0;
};

// The rows of about `bytes` of the data stream, whole rows of cells where they are as many:
// a chunk starts a band of the map.
int RowsFor(qsizetype bytes, qsizetype rowBytes, int height) {
    qsizetype rows = std::clamp<qsizetype>((bytes + rowBytes - 1) / rowBytes, 1, height);
    if (rows >= 8)
        rows = (rows + 7) / 8 * 8;
    return int(std::min<qsizetype>(rows, height));
}

ChunkLayout LayoutOf(int width, int height) {
    ChunkLayout layout;
    if (width <= 0 || height <= 0)
        return layout;
    layout.rowBytes = 1 + 3 * qsizetype(width);
    layout.chunkRows = RowsFor(kChunkBytes, layout.rowBytes, height);
    layout.chunks = (height + layout.chunkRows - 1) / layout.chunkRows;
    return layout;
}

// libpng calls whose errors come back here as false: each sets the jump point for its own call.
template <typename Call> bool Guarded(png_structp png, Call&& call) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    call();
    return true;
}

// The zlib stream, gathered into IDAT chunks as libpng sizes them. It may hold the bytes back
// until there are enough of them, so that they can still be dropped and the stream made anew.
class IdatWriter {
  public:
    explicit IdatWriter(png_structp png) : png_(png) {}
    bool put(const Bytef* data, size_t size) {
        if (holding_) {
            held_.insert(held_.end(), data, data + size);
            return held_.size() < holdUntil_ || release();
        }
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
    // Holds what comes until `bytes` have come.
    void holdUntil(size_t bytes) {
        holding_ = true;
        holdUntil_ = bytes;
        held_.reserve(bytes + kIdatBytes);
    }
    bool holding() const { return holding_; }
    // What is held goes out, and what comes after it.
    bool release() {
        holding_ = false;
        std::vector<Bytef> held;
        held.swap(held_);
        return put(held.data(), held.size());
    }
    // What is held is dropped; what comes next goes out.
    void drop() {
        holding_ = false;
        std::vector<Bytef>().swap(held_);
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
    bool holding_ = false;
    size_t holdUntil_ = 0;
    std::vector<Bytef> held_;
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

bool PackRow(const Rgb32RowReader& read, int width, int y, Bytef* target) {
    const QRgb* source = read(y);
    if (!source)
        return false;
    target[0] = 0; // filter None
    PackRgb(source, width, target + 1);
    return true;
}

// Rows [first, end) taken into `z` whole, each packed into `row` (of one row's size); the
// output buffer must hold what they compress to. `adler`, when given, takes them in too.
bool TakeInRows(z_stream& z, const Rgb32RowReader& read, int width, int first, int end,
                std::vector<Bytef>& row, uLong* adler) {
    for (int y = first; y < end; ++y) {
        if (!PackRow(read, width, y, row.data()))
            return false;
        if (adler)
            *adler = adler32(*adler, row.data(), uInt(row.size()));
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        if (deflate(&z, Z_NO_FLUSH) != Z_OK || z.avail_in != 0)
            return false;
    }
    return true;
}

bool CompressChunk(Compressor& c, const ChunkLayout& layout, int width, int height, int chunk,
                   Slot& slot) {
    const int first = layout.firstRow + chunk * layout.chunkRows;
    const int end = std::min(height, first + layout.chunkRows);
    const size_t rowBytes = size_t(layout.rowBytes);
    z_stream& z = c.stream;
    if (deflateReset(&z) != Z_OK)
        return false;
    if (first > 0) {
        const int before =
            int(std::min<qsizetype>(first, (kWindowBytes + layout.rowBytes - 1) / layout.rowBytes));
        for (int i = 0; i < before; ++i)
            if (!PackRow(c.read, width, first - before + i,
                         c.dictionary.data() + size_t(i) * rowBytes))
                return false;
        const size_t total = size_t(before) * rowBytes;
        const size_t used = std::min(total, size_t(kWindowBytes));
        if (deflateSetDictionary(&z, c.dictionary.data() + total - used, uInt(used)) != Z_OK)
            return false;
    }
    z.next_out = slot.data.get();
    z.avail_out = uInt(slot.capacity);
    uLong adler = adler32(0, nullptr, 0);
    if (!TakeInRows(z, c.read, width, first, end, c.row, &adler))
        return false;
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

// The stream's last bytes: the Adler-32 of the data, most significant byte first.
bool PutAdler(IdatWriter& idat, uLong adler) {
    const Bytef check[4] = {Bytef(adler >> 24), Bytef(adler >> 16), Bytef(adler >> 8),
                            Bytef(adler)};
    return idat.put(check, sizeof check);
}

// Rows [first, end) deflated into `z`, which ends with them; the compressed bytes go to
// `idat` as they come.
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
    for (int y = first; y <= end; ++y) {
        const bool last = y == end;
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
    return drain();
}

// A deflate stream as libpng sets one up for these pictures: level 9, a 32 KiB window, the
// default strategy. A zlib stream writes its header and check itself; a raw one, a chunk of
// such a stream, leaves them to the caller.
enum class Wrap { Zlib, Raw };
bool StartStream(z_stream& z, Wrap wrap) {
    const int bits = wrap == Wrap::Zlib ? kWindowBits : -kWindowBits;
    return deflateInit2(&z, kLevel, Z_DEFLATED, bits, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
}

struct StreamEnd {
    z_stream& z;
    ~StreamEnd() { deflateEnd(&z); }
};

// One zlib stream on the calling thread: the same bytes as libpng's own writing of the rows,
// without its copy of every row.
bool EncodeOneStream(QIODevice& out, int width, int height, const Rgb32RowReader& read) {
    PngFile file(out, width, height);
    if (!file.isOpen())
        return false;
    z_stream z{};
    if (!StartStream(z, Wrap::Zlib))
        return false;
    const StreamEnd end{z};
    IdatWriter idat(file.png());
    return DeflateRowsToEnd(z, read, width, 0, height, idat) && idat.flush() && file.end();
}

bool EncodeChunked(QIODevice& out, int width, int height, const Rgb32Rows& rows, int threads) {
    const qsizetype rowBytes = LayoutOf(width, height).rowBytes;
    PngFile file(out, width, height);
    if (!file.isOpen())
        return false;
    IdatWriter idat(file.png());

    // The probe: the first rows as the start of one stream, and a copy of that stream ended
    // there with a sync flush, as a chunk ends, to tell what they compress to.
    Rgb32RowReader firstReader = rows();
    if (!firstReader)
        return false;
    std::vector<Bytef> row(static_cast<size_t>(rowBytes));
    z_stream z{};
    if (!StartStream(z, Wrap::Zlib))
        return false;
    // Ended once the threads take over, so that its memory is theirs; made again should the
    // file be made again as one stream.
    struct StartedStream {
        z_stream& z;
        bool started = true;
        void end() {
            if (started)
                deflateEnd(&z);
            started = false;
        }
        ~StartedStream() { end(); }
    } start{z};
    const int probeRows = std::min(RowsFor(kProbeBytes, rowBytes, height), height - 1);
    const size_t probeCapacity = deflateBound(&z, uLong(probeRows) * uLong(rowBytes)) + 64;
    const std::unique_ptr<Bytef[]> probe(new (std::nothrow) Bytef[probeCapacity]);
    if (!probe || probeCapacity > UINT32_MAX)
        return false;
    z.next_out = probe.get();
    z.avail_out = uInt(probeCapacity);
    if (!TakeInRows(z, firstReader, width, 0, probeRows, row, nullptr))
        return false;
    const size_t emitted = z.total_out; // the same in both ways of going on
    uLong adler = z.adler;              // of the rows taken in
    size_t probeSize = 0;
    {
        z_stream ended{};
        if (deflateCopy(&ended, &z) != Z_OK)
            return false;
        const StreamEnd end{ended};
        if (deflate(&ended, Z_SYNC_FLUSH) != Z_OK || ended.avail_out == 0)
            return false;
        probeSize = ended.total_out;
    }

    // The chunks' ends the file can afford, as the probe foretells its size, with room for a
    // foretelling half again too large.
    const int restRows = height - probeRows;
    const double foretold = double(probeSize) * double(height) / double(probeRows);
    // A multiple of the most threads, so that they end together; the same for every number
    // of threads, and so are the bytes.
    qsizetype affordable = qsizetype(foretold / (1500.0 * double(kBoundaryBytes)));
    if (affordable >= kMaxPngThreads)
        affordable -= affordable % kMaxPngThreads;
    const int restChunks = int(std::min<qsizetype>(affordable, LayoutOf(width, restRows).chunks));
    if (restChunks <= 1) {
        // Too few to gain from: the stream goes on where the probe stopped.
        return idat.put(probe.get(), emitted) &&
               DeflateRowsToEnd(z, firstReader, width, probeRows, height, idat) && idat.flush() &&
               file.end();
    }
    ChunkLayout layout;
    layout.rowBytes = rowBytes;
    layout.firstRow = probeRows;
    layout.chunkRows =
        RowsFor((qsizetype(restRows) * rowBytes + restChunks - 1) / restChunks, rowBytes, restRows);
    layout.chunks = (restRows + layout.chunkRows - 1) / layout.chunkRows;
    // The file is held back until it is large enough for its chunks' ends; should the rest
    // compress far better than the probe, it is made again as one stream.
    const size_t enough = size_t(1000 * kBoundaryBytes) * size_t(layout.chunks);
    idat.holdUntil(enough);
    if (!idat.put(probe.get(), probeSize)) // the zlib header, then the first chunk
        return false;
    start.end();

    // Everything the threads use is made here, before they start; the first reader goes on
    // with the calling thread.
    const size_t dictionaryRows = size_t((kWindowBytes + rowBytes - 1) / rowBytes);
    std::vector<Compressor> compressors(static_cast<size_t>(std::min(threads, layout.chunks)));
    for (Compressor& c : compressors) {
        if (!StartStream(c.stream, Wrap::Raw))
            return false;
        c.ready = true;
        c.row.resize(size_t(rowBytes));
        c.dictionary.resize(dictionaryRows * size_t(rowBytes));
        c.read = &c == &compressors[0] ? std::move(firstReader) : rows();
        if (!c.read)
            return false;
    }
    Compressor& own = compressors[0];

    Schedule schedule;
    schedule.chunks = layout.chunks;
    const qsizetype chunkBytes = qsizetype(layout.chunkRows) * rowBytes;
    // A sync flush adds a few bytes to what deflateBound allows for a finished stream.
    const size_t capacity = deflateBound(&own.stream, uLong(chunkBytes)) + 64;
    if (capacity > UINT32_MAX)
        return false;
    // One chunk ahead of the threads: a chunk's bytes wait for those before it to be written.
    schedule.buffers.resize(size_t(std::min(layout.chunks, threads + 1)));
    for (Slot& slot : schedule.buffers) {
        slot.data.reset(new (std::nothrow) Bytef[capacity]); // untouched until written
        if (!slot.data)
            return false;
        slot.capacity = capacity;
    }

    std::vector<std::thread> helpers;
    for (size_t i = 1; i < compressors.size(); ++i) {
        try {
            helpers.emplace_back(Helper, std::ref(schedule), std::ref(compressors[i]),
                                 std::cref(layout), width, height);
        } catch (const std::system_error&) {
            break; // fewer threads: the calling thread does the rest
        }
    }
    const bool ok = WriteChunks(schedule, own, layout, width, height, idat, adler);
    {
        const std::lock_guard<std::mutex> lock(schedule.mutex);
        schedule.failed |= !ok;
    }
    schedule.changed.notify_all();
    for (std::thread& helper : helpers)
        helper.join();
    if (!ok || !PutAdler(idat, adler))
        return false;
    if (idat.holding()) {
        idat.drop();
        const Rgb32RowReader again = rows();
        if (!again || !StartStream(z, Wrap::Zlib))
            return false;
        start.started = true;
        if (!DeflateRowsToEnd(z, again, width, 0, height, idat))
            return false;
    }
    return idat.flush() && file.end();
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
