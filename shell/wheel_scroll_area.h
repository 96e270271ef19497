#pragma once

#include <QScrollArea>
#include <functional>

// A scroll area whose wheel moves a useful distance: `step()` pixels per notch, vertically,
// or horizontally with Shift (or a sideways wheel). The scroll bars' arrows keep their own
// single step.
class WheelScrollArea : public QScrollArea {
    Q_OBJECT
  public:
    explicit WheelScrollArea(std::function<int()> step, QWidget* parent = nullptr);

  protected:
    void wheelEvent(QWheelEvent* event) override;

  private:
    std::function<int()> step_;
    // What fine-grained wheels sent short of a whole pixel, per direction (in 1/120 pixel).
    int restX_ = 0;
    int restY_ = 0;
};
