// Pictures scaled by whole numbers through pixel replication: the view's zoom, the picker's
// tiles and the status bar's tile image.
#include "view/render.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Row `target` of `width` pixels starting at scaled x `left`, from `sourceRow`: the part of
// the first source pixel inside, whole source pixels, then the part of the last.
template <int kScale>
void ReplicateRow(const QRgb* sourceRow, QRgb* target, int left, int width, QRgb alpha) {
    const int right = left + width - 1;
    int x = left;
    // Source column under the first target pixel. With kScale 3 and left 5, x % 3 is 2, so source
    // pixel 1 supplies just the one pixel at x = 5 and the whole-pixel loops start at x = 6, sx =
    // 2.
    int sx = x / kScale;
    QRgb* t = target;
    if (x % kScale != 0) {
        const QRgb colour = sourceRow[sx++] | alpha;
        // The bound by `right` covers an area that starts and ends within one source pixel; x then
        // passes `right` and none of the later loops run.
        for (const int end = std::min(right, sx * kScale - 1); x <= end; ++x)
            *t++ = colour;
    }
#if defined(__SSE2__)
    // Four source pixels at a time: 4 · kScale target pixels in kScale stores.
    if constexpr (kScale == 2 || kScale == 3) {
        const __m128i a = _mm_set1_epi32(int(alpha));
        // Runs only while all 4 * kScale target pixels fit, so neither the load nor the stores
        // reach past the row; up to three whole source pixels are left to the scalar loop below.
        for (; x + 4 * kScale - 1 <= right; x += 4 * kScale, sx += 4) {
            const __m128i v =
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sourceRow + sx)), a);
            auto* out = reinterpret_cast<__m128i*>(t);
            if constexpr (kScale == 2) {
                _mm_storeu_si128(out, _mm_unpacklo_epi32(v, v));
                _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(v, v));
            } else {
                // _MM_SHUFFLE names the highest lane first, so source pixels A B C D come out as
                // AAAB, BBCC, CDDD.
                _mm_storeu_si128(out, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
                _mm_storeu_si128(out + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
                _mm_storeu_si128(out + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
            }
            t += 4 * kScale;
        }
    }
#endif
    for (; x + kScale - 1 <= right; x += kScale, ++sx) {
        const QRgb colour = sourceRow[sx] | alpha;
        for (int i = 0; i < kScale; ++i)
            *t++ = colour;
    }
    // Fewer than kScale pixels remain, all from source pixel sx.
    if (x <= right) {
        const QRgb colour = sourceRow[sx] | alpha;
        for (; x <= right; ++x)
            *t++ = colour;
    }
}

using RowReplicator = void (*)(const QRgb*, QRgb*, int, int, QRgb);

void ReplicateAnyRow(const QRgb* sourceRow, QRgb* target, int left, int width, QRgb alpha,
                     int scale) {
    const int right = left + width - 1;
    for (int x = left; x <= right; ++x)
        *target++ = sourceRow[x / scale] | alpha;
}

} // namespace

void ScaleByReplicationInto(QImage& target, const QImage& source, int sourceTop, int scale,
                            const QRect& area, bool opaque) {
    const int width = area.width();
    const QRgb alpha = opaque ? 0xff000000 : 0;
    // These scales get a loop with the scale fixed at compile time; any other divides once per
    // pixel.
    const RowReplicator fixed = scale == 1   ? ReplicateRow<1>
                                : scale == 2 ? ReplicateRow<2>
                                : scale == 3 ? ReplicateRow<3>
                                             : nullptr;
    // bits() detaches an image whose pixels are shared, so the pointer is taken once, before any
    // row is written.
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    // No row of a non-negative area maps to -1, so the first row is always built from the source
    // and `previous` is set before memcpy reads it.
    int lastSourceY = -1;
    const QRgb* previous = nullptr;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + qsizetype(y - area.top()) * stride);
        const int sy = y / scale;
        // Target rows over the same source row are identical: at scale 3, rows 6, 7 and 8 all show
        // source row 2, so 7 and 8 are copies of the row above.
        if (sy == lastSourceY) {
            std::memcpy(row, previous, size_t(width) * sizeof(QRgb));
        } else {
            const auto* sourceRow =
                reinterpret_cast<const QRgb*>(source.constScanLine(sy - sourceTop));
            if (fixed)
                fixed(sourceRow, row, area.left(), width, alpha);
            else
                ReplicateAnyRow(sourceRow, row, area.left(), width, alpha, scale);
            lastSourceY = sy;
        }
        previous = row;
    }
}

QImage ScaleByReplication(const QImage& source, int sourceTop, int scale, const QRect& area,
                          QImage::Format format, bool opaque) {
    QImage out(area.size(), format);
    // An empty area or a failed allocation gives a null image, which is returned unwritten.
    if (!out.isNull())
        ScaleByReplicationInto(out, source, sourceTop, scale, area, opaque);
    return out;
}
