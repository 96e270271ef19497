#pragma once

class QWidget;

// Places a window of the given size centred over its owner (the screen when there is none),
// never above or left of the top-left corner of the owner's screen.
void CentreOnOwner(QWidget& window, const QWidget* owner);

// While it lives, the owner is disabled and `window` stays usable; at its end the owner is
// enabled again and made the active window.
class OwnerDisabled {
  public:
    OwnerDisabled(QWidget* owner, QWidget& window);
    ~OwnerDisabled();
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

  private:
    QWidget* owner_;
};
