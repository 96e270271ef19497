#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// A map file dropped on the main window opens it. The drag cursor accepts one local ".map"
// file and refuses anything else, and everything while `accepting` says no (a dialog runs).
// The drop is only ever taken as a copy or a link, so that the program it came from never
// deletes the file as it would after a move. `open` runs once the drop is over, outside the
// drag and drop exchange, since it may ask questions.
class MapDropTarget : public QObject {
    Q_OBJECT
  public:
    MapDropTarget(QWidget& window, std::function<bool()> accepting,
                  std::function<void(const QString& path)> open);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<bool()> accepting_;
    std::function<void(const QString&)> open_;
};
