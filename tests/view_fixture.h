#pragma once

#include "tests/test_support.h"
#include "view/render.h"

#include <QRandomGenerator>
#include <functional>
#include <optional>

// The view as a plain whole image: LayerImage copied, scaled by replication, grid lines
// drawn on every multiple of the cell size and the three outlines of the cursor box, all
// clipped.
QImage ReferenceView(const QImage& layer, int zoom, bool grid, std::optional<CellBox> cursor);

// The picker as a plain whole image: every tileset pixel a 3 x 3 block, then the three boxes
// inside tile `selected`'s square.
QImage ReferencePicker(const QImage& tileset, int32_t selected);

// The rasterizers render any part of their picture on its own. Renders `count` random
// rectangles through `render`, their top-left corner within `origins` and their size from
// 1 x 1 to `largest`, and expects each to be the part of `whole` it covers, clipped to it; a
// rectangle that misses `whole` renders a null image.
void ExpectEveryPartIsThatOfTheWhole(const QImage& whole,
                                     const std::function<QImage(const QRect&)>& render,
                                     QRandomGenerator& random, int count, const QRect& origins,
                                     QSize largest);

// The reference view of what the editor shows now: its LayerImage at the zoom, grid and cursor
// box of its last refresh.
QImage ReferenceOfShownView(const Editor& editor);

// A view host that keeps a screen: every repaint request renders that part of the shown
// view into it, the way the canvas does.
class ScreenHost : public RecordingViewHost {
  public:
    explicit ScreenHost(const Editor& editor) : editor_(editor) {}
    void updateMapView(const QRect& rect) override;
    // Starts the screen afresh for the editor's current view size, all black.
    void reset();
    QImage screen;

  private:
    const Editor& editor_;
};

// An editor with an open map of the given size, a tileset of `tiles` tiles, zoom 1 and
// every cell drawn.
void OpenTestMap(Editor& editor, int width, int height, int tiles = 8);
