#include "image/png_chunked.h"

#include "image/png_stream.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace png_chunked {

using namespace png_stream;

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

namespace {

// The first rows, compressed alone as the start of one stream, tell how well the picture
// compresses: each chunk's end costs bytes (the sync flush and the deflate block it ends
// early; 5 to 52 bytes a chunk over the maps measured), and the file is to stay within a
// thousandth of the one stream's size. A picture that compresses to too little for that is
// written as one stream, with libpng's very bytes; one that compresses to little gets fewer,
// larger chunks.
constexpr qsizetype kProbeBytes = qsizetype(1) << 18;
constexpr qsizetype kBoundaryBytes = 64;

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

// ---- The probe ---------------------------------------------------------------------------

// The first rows as the start of one stream, and what they compress to, learnt from a copy of
// that stream ended there with a sync flush, as a chunk ends.
struct Probe {
    z_stream z{};
    bool started = false; // `z` is to be ended
    int rows = 0;
    std::unique_ptr<Bytef[]> bytes;
    size_t emitted = 0; // what the stream has put out: the same in both ways of going on
    size_t size = 0;    // with the sync flush: the zlib header and the first chunk
    uLong adler = 0;    // of the rows taken in

    // Ended once the threads take over, so that its memory is theirs.
    void end() {
        if (started)
            deflateEnd(&z);
        started = false;
    }
    ~Probe() { end(); }
};

bool RunProbe(const Rgb32RowReader& read, int width, int height, qsizetype rowBytes, Probe& probe) {
    if (!StartStream(probe.z, Wrap::Zlib))
        return false;
    probe.started = true;
    z_stream& z = probe.z;
    probe.rows = std::min(RowsFor(kProbeBytes, rowBytes, height), height - 1);
    const size_t capacity = deflateBound(&z, uLong(probe.rows) * uLong(rowBytes)) + 64;
    probe.bytes.reset(new (std::nothrow) Bytef[capacity]);
    if (!probe.bytes || capacity > UINT32_MAX)
        return false;
    z.next_out = probe.bytes.get();
    z.avail_out = uInt(capacity);
    std::vector<Bytef> row(static_cast<size_t>(rowBytes));
    if (!TakeInRows(z, read, width, 0, probe.rows, row, nullptr))
        return false;
    probe.emitted = z.total_out;
    probe.adler = z.adler;
    z_stream ended{};
    if (deflateCopy(&ended, &z) != Z_OK)
        return false;
    const StreamEnd end{ended};
    if (deflate(&ended, Z_SYNC_FLUSH) != Z_OK || ended.avail_out == 0)
        return false;
    probe.size = ended.total_out;
    return true;
}

// ---- The plan ----------------------------------------------------------------------------

// The chunks after the probe's rows, as many chunks' ends as the file can afford as the probe
// foretells its size, with room for a foretelling half again too large. Fewer than two
// chunks: the stream goes on where the probe stopped.
ChunkLayout PlanChunks(const Probe& probe, int width, int height, qsizetype rowBytes) {
    const int restRows = height - probe.rows;
    const double foretold = double(probe.size) * double(height) / double(probe.rows);
    // A multiple of the most threads, so that they end together; the same for every number
    // of threads, and so are the bytes.
    qsizetype affordable = qsizetype(foretold / (1500.0 * double(kBoundaryBytes)));
    if (affordable >= kMaxPngThreads)
        affordable -= affordable % kMaxPngThreads;
    const int restChunks = int(std::min<qsizetype>(affordable, LayoutOf(width, restRows).chunks));
    ChunkLayout layout;
    layout.rowBytes = rowBytes;
    layout.firstRow = probe.rows;
    if (restChunks <= 1)
        return layout;
    layout.chunkRows =
        RowsFor((qsizetype(restRows) * rowBytes + restChunks - 1) / restChunks, rowBytes, restRows);
    layout.chunks = (restRows + layout.chunkRows - 1) / layout.chunkRows;
    return layout;
}

// The bytes a file of these chunks must reach for their ends to cost at most a thousandth.
size_t EnoughFor(const ChunkLayout& layout) {
    return size_t(1000 * kBoundaryBytes) * size_t(layout.chunks);
}

// ---- The threads -------------------------------------------------------------------------

// What the threads compress with, made here before they start: the first reader goes on with
// the calling thread.
bool MakeCompressors(std::vector<Compressor>& compressors, const Rgb32Rows& rows,
                     Rgb32RowReader& firstReader, const ChunkLayout& layout) {
    const size_t rowBytes = size_t(layout.rowBytes);
    const size_t dictionaryRows = (size_t(kWindowBytes) + rowBytes - 1) / rowBytes;
    for (Compressor& c : compressors) {
        if (!StartStream(c.stream, Wrap::Raw))
            return false;
        c.ready = true;
        c.row.resize(rowBytes);
        c.dictionary.resize(dictionaryRows * rowBytes);
        c.read = &c == &compressors[0] ? std::move(firstReader) : rows();
        if (!c.read)
            return false;
    }
    return true;
}

// One slot for each thread and one ahead of them: a chunk's bytes wait for those before it
// to be written.
bool MakeSlots(Schedule& schedule, z_stream& stream, const ChunkLayout& layout, int threads) {
    schedule.chunks = layout.chunks;
    const qsizetype chunkBytes = qsizetype(layout.chunkRows) * layout.rowBytes;
    // A sync flush adds a few bytes to what deflateBound allows for a finished stream.
    const size_t capacity = deflateBound(&stream, uLong(chunkBytes)) + 64;
    if (capacity > UINT32_MAX)
        return false;
    schedule.buffers.resize(size_t(std::min(layout.chunks, threads + 1)));
    for (Slot& slot : schedule.buffers) {
        slot.data.reset(new (std::nothrow) Bytef[capacity]); // untouched until written
        if (!slot.data)
            return false;
        slot.capacity = capacity;
    }
    return true;
}

// The chunks of `layout` compressed on up to `threads` threads and written to `idat` in order;
// `adler` takes in their rows.
bool CompressInThreads(const Rgb32Rows& rows, Rgb32RowReader& firstReader,
                       const ChunkLayout& layout, int width, int height, int threads,
                       IdatWriter& idat, uLong& adler) {
    std::vector<Compressor> compressors(static_cast<size_t>(std::min(threads, layout.chunks)));
    Schedule schedule;
    if (!MakeCompressors(compressors, rows, firstReader, layout) ||
        !MakeSlots(schedule, compressors[0].stream, layout, threads))
        return false;
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < compressors.size(); ++i) {
        try {
            helpers.emplace_back(Helper, std::ref(schedule), std::ref(compressors[i]),
                                 std::cref(layout), width, height);
        } catch (const std::system_error&) {
            break; // fewer threads: the calling thread does the rest
        }
    }
    const bool ok = WriteChunks(schedule, compressors[0], layout, width, height, idat, adler);
    {
        const std::lock_guard<std::mutex> lock(schedule.mutex);
        schedule.failed |= !ok;
    }
    schedule.changed.notify_all();
    for (std::thread& helper : helpers)
        helper.join();
    return ok;
}

// ---- The fallback ------------------------------------------------------------------------

// A file that came out too small for its chunks' ends is made again as one stream, by a new
// reader, in place of the bytes held back.
bool EncodeAgainAsOneStream(const Rgb32Rows& rows, int width, int height, IdatWriter& idat) {
    idat.drop();
    const Rgb32RowReader again = rows();
    z_stream z{};
    if (!again || !StartStream(z, Wrap::Zlib))
        return false;
    const StreamEnd end{z};
    return DeflateRowsToEnd(z, again, width, 0, height, idat);
}

} // namespace

bool EncodeChunked(QIODevice& out, int width, int height, const Rgb32Rows& rows, int threads) {
    const qsizetype rowBytes = LayoutOf(width, height).rowBytes;
    PngFile file(out, width, height);
    if (!file.isOpen())
        return false;
    IdatWriter idat(file.png());
    Rgb32RowReader firstReader = rows();
    Probe probe;
    if (!firstReader || !RunProbe(firstReader, width, height, rowBytes, probe))
        return false;
    const ChunkLayout layout = PlanChunks(probe, width, height, rowBytes);
    if (layout.chunks <= 1) {
        // Too few to gain from: the stream goes on where the probe stopped.
        return idat.put(probe.bytes.get(), probe.emitted) &&
               DeflateRowsToEnd(probe.z, firstReader, width, probe.rows, height, idat) &&
               idat.flush() && file.end();
    }
    // The file is held back until it is large enough for its chunks' ends; should the rest
    // compress far better than the probe, it is made again as one stream.
    idat.holdUntil(EnoughFor(layout));
    if (!idat.put(probe.bytes.get(), probe.size)) // the zlib header, then the first chunk
        return false;
    uLong adler = probe.adler;
    probe.end();
    probe.bytes.reset();
    if (!CompressInThreads(rows, firstReader, layout, width, height, threads, idat, adler) ||
        !PutAdler(idat, adler))
        return false;
    if (idat.holding() && !EncodeAgainAsOneStream(rows, width, height, idat))
        return false;
    return idat.flush() && file.end();
}

} // namespace png_chunked
