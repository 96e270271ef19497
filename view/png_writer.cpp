#include "view/png_writer.h"

#include <QFileDevice>
#include <csetjmp>
#include <png.h>
#include <vector>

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

// Fills `row`, 3 bytes per pixel, with the red, green and blue of image row y.
using RowSource = void (*)(const QImage& image, int y, png_bytep row);

void RowFrom32Bit(const QImage& image, int y, png_bytep row) {
    const auto* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x, row += 3) {
        row[0] = png_byte(qRed(pixel[x]));
        row[1] = png_byte(qGreen(pixel[x]));
        row[2] = png_byte(qBlue(pixel[x]));
    }
}

// Holds no C++ object with a destructor: libpng's errors leave it through longjmp. Rows are
// converted one at a time into `row`, so no converted copy of the whole image is made.
bool EncodeRows(QIODevice& out, const QImage& image, RowSource source, png_bytep row) {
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
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y) {
        source(image, y, row);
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
    // LayerImage is already 32-bit; other images are converted once (alpha is dropped, a
    // premultiplied colour taken back to its own value).
    const bool direct =
        image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    const QImage source = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (source.isNull())
        return false;
    std::vector<png_byte> row(size_t(source.width()) * 3);
    return EncodeRows(out, source, RowFrom32Bit, row.data());
}
