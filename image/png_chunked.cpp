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
constexpr qsizetype kProbeBytes = qsizetype(1) << 17;
constexpr qsizetype kBoundaryBytes = 64;

// What one thread compresses with. Its stream is made by the thread itself once the plan is
// known, so that the threads make theirs at once and a picture written as one stream makes
// none; its reader is made on the calling thread.
struct Compressor {
    z_stream stream{};
    bool ready = false;
    std::vector<Bytef> row; // filter byte and RGB of one row
    Rgb32RowReader read;

    bool start(qsizetype rowBytes) {
        ready = StartStream(stream, Wrap::Raw);
        row.resize(size_t(rowBytes));
        return ready;
    }
    ~Compressor() {
        if (ready)
            deflateEnd(&stream);
    }
};

// One chunk's compressed bytes, waiting for their turn to be written. Before a chunk is
// compressed, its buffer holds the rows of the 32 KiB before it, which its bytes overwrite.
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
            *adler = Adler32(*adler, row.data(), row.size());
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        if (deflate(&z, Z_NO_FLUSH) != Z_OK || z.avail_in != 0)
            return false;
    }
    return true;
}

// The 32 KiB of the data stream before row `first` as the dictionary of `z`, packed in
// `scratch` (which must hold them).
bool SetDictionary(z_stream& z, const Rgb32RowReader& read, int width, qsizetype rowBytes,
                   int first, Bytef* scratch) {
    const int before = int(std::min<qsizetype>(first, (kWindowBytes + rowBytes - 1) / rowBytes));
    for (int i = 0; i < before; ++i)
        if (!PackRow(read, width, first - before + i, scratch + size_t(i) * size_t(rowBytes)))
            return false;
    const size_t total = size_t(before) * size_t(rowBytes);
    const size_t used = std::min(total, size_t(kWindowBytes));
    return deflateSetDictionary(&z, scratch + total - used, uInt(used)) == Z_OK;
}

bool CompressChunk(Compressor& c, const ChunkLayout& layout, int width, int height, int chunk,
                   Slot& slot) {
    const int first = layout.firstRow + chunk * layout.chunkRows;
    const int end = std::min(height, first + layout.chunkRows);
    z_stream& z = c.stream;
    if (deflateReset(&z) != Z_OK ||
        (first > 0 && !SetDictionary(z, c.read, width, layout.rowBytes, first, slot.data.get())))
        return false;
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
    slot.length = uLong(end - first) * uLong(layout.rowBytes);
    return true;
}

// The chunks' work shared by the threads: the plan, which chunk comes next, which are done
// and which have been written.
struct Schedule {
    std::mutex mutex;
    std::condition_variable changed;
    const ChunkLayout* layout = nullptr;
    bool planned = false; // the helpers may go on: to their chunks, or home
    int chunks = 0;
    int next = 0;         // the next chunk to compress
    int finished = 0;     // chunks compressed
    int written = 0;      // chunks written, in order
    size_t doneBytes = 0; // the bytes of the chunks compressed but not yet written
    bool failed = false;
    std::vector<Slot> buffers; // chunk k goes into slot k % slots.size() once k - size is written

    // Under the lock: the next chunk, if one may be started now.
    bool mayStart() const { return next < chunks && next < written + int(buffers.size()); }
    // Whether every chunk has a slot of its own, so that none waits for another's to be free.
    bool slotEach() const { return int(buffers.size()) >= chunks; }
    Slot& slotOf(int chunk) { return buffers[size_t(chunk) % buffers.size()]; }
};

// Compresses chunk `chunk`, already claimed, and reports it done.
void RunChunk(Schedule& schedule, Compressor& c, int width, int height, int chunk) {
    Slot& slot = schedule.slotOf(chunk);
    const bool ok = CompressChunk(c, *schedule.layout, width, height, chunk, slot);
    {
        const std::lock_guard<std::mutex> lock(schedule.mutex);
        slot.done = true;
        ++schedule.finished;
        schedule.doneBytes += ok ? slot.size : 0;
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

// A helper thread: waits for the plan, makes its stream and compresses chunks until none is
// left. Without a reader (a picture written as one stream, or fewer chunks than threads) it
// has nothing to do.
void Helper(Schedule& schedule, Compressor& c, int width, int height) {
    std::unique_lock<std::mutex> lock(schedule.mutex);
    schedule.changed.wait(lock, [&] { return schedule.planned || schedule.failed; });
    if (schedule.failed || !c.read)
        return;
    const qsizetype rowBytes = schedule.layout->rowBytes;
    lock.unlock();
    const bool started = c.start(rowBytes);
    lock.lock();
    schedule.failed |= !started;
    for (;;) {
        schedule.changed.wait(lock, [&] {
            return schedule.failed || schedule.next == schedule.chunks || schedule.mayStart();
        });
        const int chunk = Claim(schedule);
        if (chunk < 0)
            break;
        lock.unlock();
        RunChunk(schedule, c, width, height, chunk);
        lock.lock();
    }
    lock.unlock();
    schedule.changed.notify_all();
}

// The helper threads, started before the probe so that they are there when it has decided.
// They wait for the plan, and are ended and joined with finish() or on leaving.
class Crew {
  public:
    Crew(Schedule& schedule, std::vector<Compressor>& compressors, int width, int height)
        : schedule_(schedule) {
        for (size_t i = 1; i < compressors.size(); ++i) {
            try {
                threads_.emplace_back(Helper, std::ref(schedule), std::ref(compressors[i]), width,
                                      height);
            } catch (const std::system_error&) {
                break; // fewer threads: the calling thread does the rest
            }
        }
    }
    ~Crew() { finish(true); }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Sends the helpers home once their chunks are done (all of them when `stop`) and waits.
    void finish(bool stop) {
        {
            const std::lock_guard<std::mutex> lock(schedule_.mutex);
            schedule_.planned = true;
            schedule_.failed |= stop;
        }
        schedule_.changed.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

  private:
    Schedule& schedule_;
    std::vector<std::thread> threads_;
};

// Puts the head chunk, done, into `idat`, with the lock held on entry and on return.
bool WriteHead(Schedule& schedule, std::unique_lock<std::mutex>& lock, IdatWriter& idat,
               uLong& adler) {
    Slot& head = schedule.slotOf(schedule.written);
    lock.unlock();
    const bool ok = idat.put(head.data.get(), head.size);
    adler = adler32_combine(adler, head.adler, z_off_t(head.length));
    lock.lock();
    head.chunk = -1;
    schedule.doneBytes -= head.size;
    ++schedule.written;
    schedule.failed |= !ok;
    lock.unlock();
    schedule.changed.notify_all();
    lock.lock();
    return ok;
}

// The calling thread writes the chunks in order as they are done, and compresses one itself
// whenever nothing is ready to be written. While `idat` holds the file back and every chunk
// has a slot of its own, a chunk stays in its slot until the file is known to reach `enough`
// bytes or all chunks are done, so that its bytes are not copied on the way.
bool WriteChunks(Schedule& schedule, Compressor& c, int width, int height, IdatWriter& idat,
                 uLong& adler, size_t enough) {
    std::unique_lock<std::mutex> lock(schedule.mutex);
    while (!schedule.failed && schedule.written < schedule.chunks) {
        if (idat.holding() && idat.held() + schedule.doneBytes >= enough) {
            lock.unlock();
            const bool released = idat.release();
            lock.lock();
            schedule.failed |= !released;
            continue;
        }
        const Slot& head = schedule.slotOf(schedule.written);
        if (head.chunk == schedule.written && head.done &&
            (!idat.holding() || !schedule.slotEach() || schedule.finished == schedule.chunks)) {
            WriteHead(schedule, lock, idat, adler);
            continue;
        }
        if (const int chunk = Claim(schedule); chunk >= 0) {
            lock.unlock();
            RunChunk(schedule, c, width, height, chunk);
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

// Two slots for each thread and one more: a chunk's bytes wait for those before it to be
// written, and the threads may run ahead while the calling thread compresses a chunk of its
// own. Each holds what a chunk compresses to, or the 32 KiB of rows before it.
bool MakeSlots(Schedule& schedule, const ChunkLayout& layout, int threads) {
    const qsizetype chunkBytes = qsizetype(layout.chunkRows) * layout.rowBytes;
    const qsizetype dictionaryRows = (kWindowBytes + layout.rowBytes - 1) / layout.rowBytes;
    // A sync flush adds a few bytes to what deflateBound allows for a finished stream.
    const size_t capacity =
        std::max(compressBound(uLong(chunkBytes)) + 64, uLong(dictionaryRows * layout.rowBytes));
    if (capacity > UINT32_MAX)
        return false;
    schedule.buffers.resize(size_t(std::min(layout.chunks, 2 * threads + 1)));
    for (Slot& slot : schedule.buffers) {
        slot.data.reset(new (std::nothrow) Bytef[capacity]); // untouched until used
        if (!slot.data)
            return false;
        slot.capacity = capacity;
    }
    return true;
}

// The chunks of `layout` compressed by the crew and the calling thread, and written to `idat`
// in order; `adler` takes in their rows. The first reader goes on with the calling thread.
bool CompressInThreads(Schedule& schedule, Crew& crew, std::vector<Compressor>& compressors,
                       const Rgb32Rows& rows, Rgb32RowReader& firstReader,
                       const ChunkLayout& layout, int width, int height, IdatWriter& idat,
                       uLong& adler) {
    const size_t readers = std::min(compressors.size(), size_t(layout.chunks));
    compressors[0].read = std::move(firstReader);
    for (size_t i = 1; i < readers; ++i)
        if (!(compressors[i].read = rows()))
            return false;
    if (!MakeSlots(schedule, layout, int(compressors.size())) ||
        !compressors[0].start(layout.rowBytes))
        return false;
    {
        const std::lock_guard<std::mutex> lock(schedule.mutex);
        schedule.layout = &layout;
        schedule.chunks = layout.chunks;
        schedule.planned = true;
    }
    schedule.changed.notify_all();
    const bool ok =
        WriteChunks(schedule, compressors[0], width, height, idat, adler, EnoughFor(layout));
    crew.finish(!ok);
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
    if (!firstReader)
        return false;
    Schedule schedule;
    std::vector<Compressor> compressors(static_cast<size_t>(threads));
    Crew crew(schedule, compressors, width, height); // waiting while the probe runs
    Probe probe;
    if (!RunProbe(firstReader, width, height, rowBytes, probe))
        return false;
    const ChunkLayout layout = PlanChunks(probe, width, height, rowBytes);
    if (layout.chunks <= 1) {
        // Too few to gain from: the stream goes on where the probe stopped.
        crew.finish(true);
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
    if (!CompressInThreads(schedule, crew, compressors, rows, firstReader, layout, width, height,
                           idat, adler) ||
        !PutAdler(idat, adler))
        return false;
    if (idat.holding() && !EncodeAgainAsOneStream(rows, width, height, idat))
        return false;
    return idat.flush() && file.end();
}

} // namespace png_chunked
