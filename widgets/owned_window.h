#pragma once

class QWidget;

// Places `window` over its owner by the one rule of the editor's dialogs and windows: the
// centre of its client area on the centre of the owner's client area. Its frame, taken to be
// as thick as the owner's, never starts left of or above the top-left corner of the owner's
// screen. Without an owner the client area is centred on the primary screen's free area.
void CentreOverOwner(QWidget& window, const QWidget* owner);

// After a dialog, a message box or a file dialog the window below it is made the active
// window again at once; left to the window manager it often is not, and the user's next click
// would only activate it. Below means a dialog that is still open (the file dialog of Project
// parameters has one), else `owner`'s window.
void ReactivateBelow(QWidget* owner);

// One window run modally over its owner, the main window. While it lives the owner is
// disabled and `window`, centred over it, stays usable; at its end the window is hidden and
// the owner enabled again and made the active window. The window must be a dialog-type
// window (Qt::Dialog) with the owner as parent, so that the window manager keeps it above
// the owner.
class OwnedModal {
  public:
    OwnedModal(QWidget* owner, QWidget& window);
    ~OwnedModal();
    OwnedModal(const OwnedModal&) = delete;
    OwnedModal& operator=(const OwnedModal&) = delete;

    // For a window that is not a QDialog (those run QDialog::exec): shows it and runs its
    // own event loop until it is hidden, as closing it does.
    void runUntilClosed();

  private:
    QWidget* owner_;
    QWidget& window_;
};
