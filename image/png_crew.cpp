#include "image/png_crew.h"

#include "image/png_plan.h"

#include <algorithm>
#include <system_error>

namespace png_chunked {

using namespace png_stream;

namespace {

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

} // namespace

Crew::Crew(Schedule& schedule, std::vector<Compressor>& compressors, int width, int height)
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

void Crew::finish(bool stop) {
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

} // namespace png_chunked
