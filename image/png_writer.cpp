#include "image/png_writer.h"

#include "image/png_chunked.h"
#include "image/png_stream.h"

#include <algorithm>
#include <png.h>
#include <thread>
#include <vector>

using namespace png_stream;

namespace {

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

} // namespace

int PngThreads(int width, int height, int threads) {
    const int chunks = png_chunked::LayoutOf(width, height).chunks;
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
        return png_chunked::EncodeChunked(out, width, height, rows, used);
    const Rgb32RowReader read = rows();
    if (!read)
        return false;
    if (png_chunked::LayoutOf(width, height).chunks > 1)
        return EncodeOneStream(out, width, height, read);
    // A small picture: libpng compresses it itself (and fits the window to its size).
    RowSource source(width, read);
    return EncodeRows(out, png_uint_32(width), png_uint_32(height), source);
}
