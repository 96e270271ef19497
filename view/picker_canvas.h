/*
 * Adds only an editor reference to CanvasWidget; painting reads through it.
 */
#pragma once

#include "view/canvas_widget.h"

struct Editor;

// Shows the tile picker's picture.
class PickerCanvas : public CanvasWidget {
    Q_OBJECT
  public:
    PickerCanvas(const Editor& editor, QWidget* parent = nullptr);

    const Editor& editor() const { return editor_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Not owned: the editor must outlive the widget.
    const Editor& editor_;
};
