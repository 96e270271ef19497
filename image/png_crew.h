#pragma once

// The threads of the chunked encoder: each compresses whole chunks, primed with the 32 KiB
// before them, into slots of their own, and the calling thread writes them in order.
#include "image/png_chunked.h"
#include "image/png_stream.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace png_chunked {

// What one thread compresses with. Its stream is made by the thread itself once the plan is
// known, so that the threads make theirs at once and a picture written as one stream makes
// none; its reader is made on the calling thread.
struct Compressor {
    z_stream stream{};
    bool ready = false;
    std::vector<Bytef> row; // filter byte and RGB of one row
    Rgb32RowReader read;

    bool start(qsizetype rowBytes) {
        ready = png_stream::StartStream(stream, png_stream::Wrap::Raw);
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

// The helper threads, started before the probe so that they are there when it has decided.
// They wait for the plan, and are ended and joined with finish() or on leaving.
class Crew {
  public:
    Crew(Schedule& schedule, std::vector<Compressor>& compressors, int width, int height);
    ~Crew() { finish(true); }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // Sends the helpers home once their chunks are done (all of them when `stop`) and waits.
    void finish(bool stop);

  private:
    Schedule& schedule_;
    std::vector<std::thread> threads_;
};

// The chunks of `layout` compressed by the crew and the calling thread, and written to `idat`
// in order; `adler` takes in their rows. The first reader goes on with the calling thread.
bool CompressInThreads(Schedule& schedule, Crew& crew, std::vector<Compressor>& compressors,
                       const Rgb32Rows& rows, Rgb32RowReader& firstReader,
                       const ChunkLayout& layout, int width, int height,
                       png_stream::IdatWriter& idat, uLong& adler);

} // namespace png_chunked
