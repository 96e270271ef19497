#pragma once

// Zooming by hand: Ctrl with the wheel steps the zoom through 1, 2 and 3 and keeps the cell
// under the pointer where it is.

// The zoom `notches` wheel notches from `zoom`: one step a notch, nearer for a wheel turned
// away from the user (positive notches), within 1 to 3.
int SteppedZoom(int zoom, int notches);

// Along one axis of the map view: the pixel at zoom `to` that shows the same place of the same
// cell as pixel `p` at zoom `from`.
int ZoomedPixel(int p, int from, int to);

// The scroll position that brings canvas pixel `pixel` to `viewportPos` in a viewport of
// `viewport` pixels showing a canvas of `canvas` pixels, within the scroll range; 0 when the
// canvas fits, as it is then centred.
int ScrollKeeping(int pixel, int viewportPos, int canvas, int viewport);

// Whole notches out of a wheel's angle deltas (120 a notch); fine-grained wheels send parts
// of a notch, which add up.
class WheelNotches {
  public:
    int add(int angleDelta);

  private:
    int rest_ = 0;
};
