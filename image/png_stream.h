#pragma once

// The pieces every way of writing a screenshot's PNG shares: rows packed as 8-bit RGB,
// libpng for the chunks around the image data, and zlib streams gathered into IDAT chunks.
#include "image/png_writer.h"

#include <png.h>
#include <vector>
#include <zlib.h>

namespace png_stream {

inline constexpr size_t kIdatBytes = 8192; // what libpng puts in an IDAT chunk
// Deflate at level 9 with a window of 32 KiB, as libpng sets it up for these pictures.
inline constexpr int kLevel = 9, kWindowBits = 15, kMemLevel = 8;
inline constexpr int kWindowBytes = 32768;

// libpng's error and write callbacks: errors leave through longjmp, writes go to the
// QIODevice that png_get_io_ptr holds.
[[noreturn]] void OnPngError(png_structp png, png_const_charp);
void OnPngWarning(png_structp, png_const_charp);
void WriteToDevice(png_structp png, png_bytep data, size_t length);
void FlushDevice(png_structp png);

// Red, green and blue of `width` pixels, 3 bytes each.
void PackRgb(const QRgb* source, int width, png_bytep target);
// zlib's adler32 of `size` bytes after `adler`, 32 bytes a step where the processor has SSSE3.
uLong Adler32(uLong adler, const Bytef* data, size_t size);

// Row y from `read` as the data stream has it: its filter byte 0, then its RGB bytes.
bool PackRow(const Rgb32RowReader& read, int width, int y, Bytef* target);

// Rows [first, end) taken into `z` whole, each packed into `row` (of one row's size); the
// output buffer must hold what they compress to. `adler`, when given, takes them in too.
bool TakeInRows(z_stream& z, const Rgb32RowReader& read, int width, int first, int end,
                std::vector<Bytef>& row, uLong* adler);

// libpng calls whose errors come back here as false: each sets the jump point for its own call.
template <typename Call> bool Guarded(png_structp png, Call&& call) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    call();
    return true;
}

// libpng for the chunks it writes: the signature and IHDR on opening, then IDAT and IEND.
class PngFile {
  public:
    PngFile(QIODevice& out, int width, int height);
    ~PngFile();
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    bool isOpen() const { return open_; }
    png_structp png() const { return png_; }
    bool end();

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool open_ = false;
};

// The zlib stream, gathered into IDAT chunks as libpng sizes them. It may hold the bytes back
// until there are enough of them, so that they can still be dropped and the stream made anew.
class IdatWriter {
  public:
    explicit IdatWriter(png_structp png) : png_(png) {}
    bool put(const Bytef* data, size_t size);
    // Holds what comes until `bytes` have come.
    void holdUntil(size_t bytes);
    bool holding() const { return holding_; }
    size_t held() const { return held_.size(); }
    // What is held goes out, and what comes after it.
    bool release();
    // What is held is dropped; what comes next goes out.
    void drop();
    bool flush();

  private:
    png_structp png_;
    Bytef buffer_[kIdatBytes];
    size_t used_ = 0;
    bool holding_ = false;
    size_t holdUntil_ = 0;
    std::vector<Bytef> held_;
};

// The stream's last bytes: the Adler-32 of the data, most significant byte first.
bool PutAdler(IdatWriter& idat, uLong adler);

// A deflate stream as libpng sets one up for these pictures: level 9, a 32 KiB window, the
// default strategy. A zlib stream writes its header and check itself; a raw one, a chunk of
// such a stream, leaves them to the caller.
enum class Wrap { Zlib, Raw };
bool StartStream(z_stream& z, Wrap wrap);

// Ends a started stream when it goes out of scope.
struct StreamEnd {
    z_stream& z;
    ~StreamEnd() { deflateEnd(&z); }
};

// Rows [first, end) deflated into `z`, which ends with them; the compressed bytes go to
// `idat` as they come.
bool DeflateRowsToEnd(z_stream& z, const Rgb32RowReader& read, int width, int first, int end,
                      IdatWriter& idat);

// One zlib stream on the calling thread: the same bytes as libpng's own writing of the rows,
// without its copy of every row.
bool EncodeOneStream(QIODevice& out, int width, int height, const Rgb32RowReader& read);

} // namespace png_stream
