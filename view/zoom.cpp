/*
 * Integer arithmetic for zooming: wheel deltas become notches, notches a zoom, and pixels map
 * between zooms or to scroll positions.
 */
#include "view/zoom.h"

#include <algorithm>

namespace {

constexpr int kNotch = 120;

// Floor division, for positions left of or above the canvas.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

int SteppedZoom(int zoom, int notches) {
    return std::clamp(zoom + notches, 1, 3);
}

int ZoomedPixel(int p, int from, int to) {
    if (from < 1 || to < 1)
        return p;
    const int cellFrom = 8 * from;
    // Rounding down keeps `inside` non-negative: p = -5 from zoom 1 to 2 gives cell -1, inside 3,
    // result -10.
    const int cell = FloorDiv(p, cellFrom);
    const int inside = p - cell * cellFrom; // 0 to 8 * from - 1
    return cell * 8 * to + inside * to / from;
}

int ScrollKeeping(int pixel, int viewportPos, int canvas, int viewport) {
    const int range = std::max(0, canvas - viewport);
    return std::clamp(pixel - viewportPos, 0, range);
}

int WheelNotches::add(int angleDelta) {
    rest_ += angleDelta;
    // Division truncates toward zero, so the rest keeps its sign: two deltas of 100 give 0, then 1
    // with 80 left.
    const int notches = rest_ / kNotch;
    rest_ -= notches * kNotch;
    return notches;
}
