#include "view/png_writer.h"

#include <QFileDevice>
#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <vector>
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
    RowSource(int width, const Rgb32Rows& rgb32) : width_(width), rgb32_(&rgb32) {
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
    const Rgb32Rows* rgb32_ = nullptr;
    const QImage* image_ = nullptr;
    std::vector<png_byte> rgb_;
    QImage band_;
    int bandTop_ = 0;
};

// Holds no C++ object with a destructor: libpng's errors leave it through longjmp. The rows
// come from `source`, which lives in the caller's frame.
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

bool WritePng(QIODevice& out, const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    if (image.format() == QImage::Format_RGB32) {
        // The rows as they are: what the map's picture always is.
        const Rgb32Rows rows = [&image](int y) {
            return reinterpret_cast<const QRgb*>(image.constScanLine(y));
        };
        return WritePngRows(out, image.width(), image.height(), rows);
    }
    RowSource source(image);
    return EncodeRows(out, png_uint_32(image.width()), png_uint_32(image.height()), source);
}

bool WritePngRows(QIODevice& out, int width, int height, const Rgb32Rows& rows) {
    if (width <= 0 || height <= 0 || !rows)
        return false;
    RowSource source(width, rows);
    return EncodeRows(out, png_uint_32(width), png_uint_32(height), source);
}
