#pragma once

#include "view/canvas_widget.h"

struct Editor;

// Shows the map view as the last refresh left it, painting only the exposed region.
class MapCanvas : public CanvasWidget {
    Q_OBJECT
  public:
    MapCanvas(const Editor& editor, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const Editor& editor_;
};
