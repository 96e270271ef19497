#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;

struct ListColumn {
    QString title;
    int width;
};

// The window both lists share: the list with its columns, the row of six icon buttons
// ("Up", "Down", "Goto...", "Add", "Remove", "Edit"; only Add is enabled, none has an
// action) and a status bar with two empty fields. Titled "Zorviks editor", at least
// 500 x 400, laid out again on every resize.
class ListWindow : public QWidget {
    Q_OBJECT
  public:
    ListWindow(QWidget* owner, const std::vector<ListColumn>& columns);

    QTreeWidget* list() const { return list_; }
    const std::array<QPushButton*, 6>& buttons() const { return buttons_; }
    QStatusBar* statusBar() const { return statusBar_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QTreeWidget* list_;
    std::array<QPushButton*, 6> buttons_{};
    QStatusBar* statusBar_;
};

// Places the list and the buttons from the window's client size W x H and the status bar's
// height S: the list at (1, 1) sized W - 2 by H - S - 32, the buttons 50 x 30 one pixel below
// it at x 1, 52, 103, 154, 205 and 256, the status bar along the bottom.
void LayoutListWindow(ListWindow& window);

// Runs a list window over `mainWindow` until it is closed; `mainWindow` is disabled meanwhile
// and enabled and activated again afterwards.
void RunListWindow(QWidget* mainWindow, const std::vector<ListColumn>& columns);
