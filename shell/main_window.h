#pragma once

#include "shell/commands.h"
#include "view/map_canvas.h"

#include <QMainWindow>
#include <map>
#include <optional>
#include <span>

class QAction;
class QToolBar;

// The editor's main window: menu bar, toolbar and the area the workspace fills.
// Menu items and toolbar buttons are separate objects that change together.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow();

    void buildMenuBar();
    void buildToolBar();

    // Places the framed window by the opening rule on `available` (the screen's available
    // area; the window's own screen when null). Waits briefly for the window manager to give
    // the frame's margins, so that the frame, not only the client area, is centred or clamped.
    void placeOnScreen(QRect available = QRect());
    // The frame's margins, waiting up to `timeoutMs` for a window manager to put a frame on
    // the shown window; null margins when it puts none.
    QMargins awaitFrameMargins(int timeoutMs);

    void SetCommandEnabled(CommandId id, bool enabled);
    // Sets a toggle button's pressed state without delivering the command; for Grid also the
    // menu item's check mark.
    void SetCommandPressed(CommandId id, bool pressed);
    // Presses exactly `pressed` of the group's buttons and releases the others; with no
    // command, releases them all.
    void PressOneOf(std::span<const CommandId> group, std::optional<CommandId> pressed);

    QAction* menuAction(CommandId id) const;
    QAction* toolbarAction(CommandId id) const; // nullptr for Quit and About
    QToolBar* toolBar() const { return toolBar_; }
    QWidget* workArea() const { return workArea_; }

    // At shutdown the window really closes; before, the close box only requests quitting.
    void allowClose() { closeAllowed_ = true; }

    // While a map is open the window paints what changed at most once a frame, as the map
    // canvas paces it.
    static constexpr int kFrameMs = MapCanvas::kFrameMs;

  signals:
    void commandTriggered(CommandId id);
    void closeRequested();
    void windowResized();
    void windowActivated();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QToolBar* toolBar_ = nullptr;
    QWidget* workArea_ = nullptr;
    std::map<CommandId, QAction*> menuActions_;
    std::map<CommandId, QAction*> toolbarActions_;
    bool closeAllowed_ = false;
};

// The window's opening geometry: an 800 x 500 client area centred on the screen, made as
// wide or tall as the screen and put at its edge where it would not fit.
QRect OpeningGeometry(const QRect& screen, QSize client, QMargins frame);
