#include "shell/wheel_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int kNotch = 120; // angle delta of one wheel notch

} // namespace

WheelScrollArea::WheelScrollArea(std::function<int()> step, QWidget* parent)
    : QScrollArea(parent), step_(std::move(step)) {}

void WheelScrollArea::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    const bool sideways = angle.y() == 0 && angle.x() != 0;
    const bool horizontal = sideways || (event->modifiers() & Qt::ShiftModifier);
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    int& rest = horizontal ? restX_ : restY_;
    // A wheel turned away from the user (positive delta) shows what lies above or to the left.
    rest += delta * std::max(1, step_ ? step_() : 1);
    const int pixels = rest / kNotch;
    rest -= pixels * kNotch;
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    bar->setValue(bar->value() - pixels);
    event->accept();
}
