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

// Holds no C++ object with a destructor: libpng's errors leave it through longjmp.
bool EncodeRows(QIODevice& out, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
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
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_write_flush(png);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(QIODevice& out, const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return false;
    // libpng copies each row before its own processing, so the image's bytes are not touched.
    std::vector<png_bytep> rows(size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgb.constScanLine(y));
    return EncodeRows(out, png_uint_32(rgb.width()), png_uint_32(rgb.height()), rows.data());
}
