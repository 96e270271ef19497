#pragma once

#include "view/canvas_host.h"
#include "view/editor.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStatusBar>
#include <memory>

class MainWindow;
class MapCanvas;
class PickerCanvas;
class PositionField;
class QLabel;
class QScrollArea;
class QStatusBar;

// The map workspace's layout: the status bar with its three fields, and the picker's and the
// map's scroll areas around the canvases that the view's CanvasHost makes. They exist exactly
// while a map is open.
class Workspace : public QObject, public StatusFields {
    Q_OBJECT
  public:
    Workspace(MainWindow& window, Editor& editor);
    ~Workspace() override;

    void createStatusBar();
    void removeStatusBar();
    // The view's side: the canvases, their events and repaints.
    CanvasHost& canvases() const { return *canvases_; }

    // The scroll areas with their canvases, sized for the tileset and LayerImage.
    void createAreas(QSize pickerSize, QSize mapSize);
    void destroyAreas();
    // Both areas fill the height between toolbar and status bar: the picker 44 wide at x 1,
    // the map from x 46 to 1 pixel before the right edge.
    void layout();
    void setMapCanvasSize(QSize size);

    // The areas with their canvases exist: exactly while a map is open.
    bool isBuilt() const { return mapArea_ != nullptr; }
    QScrollArea* pickerArea() const { return pickerArea_; }
    QScrollArea* mapArea() const { return mapArea_; }
    MapCanvas* mapCanvas() const { return canvases_->mapCanvas(); }
    PickerCanvas* pickerCanvas() const { return canvases_->pickerCanvas(); }
    QStatusBar* statusBar() const { return statusBar_; }
    // The three fields, from the left: the tile number and the tile image (labels), the
    // position; null without a status bar.
    QWidget* statusField(int index) const;
    QLabel* tileNumberField() const;
    QLabel* tileImageField() const;
    PositionField* positionField() const;
    // The text a field shows (none for the tile image).
    QString statusText(int index) const;

    // StatusFields: each field is written only when what it shows changes.
    void setStatusTileText(const QString& text) override;
    void setStatusTileImage(const QImage& image) override;
    void setStatusPosition(const QString& text) override;
    // Field 0 as wide as "Tile #" and the largest tile number need, the others after it.
    void fitTileField(int tileCount) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MainWindow& window_;
    Editor& editor_;
    QPointer<QStatusBar> statusBar_;
    QWidget* fieldBox_ = nullptr; // holds the fields, as wide as the bar lets it be
    QLabel* tileNumber_ = nullptr;
    QLabel* tileImage_ = nullptr;
    PositionField* position_ = nullptr;
    QImage shownTileImage_; // what field 1 shows
    QScrollArea* pickerArea_ = nullptr;
    QScrollArea* mapArea_ = nullptr;
    std::unique_ptr<CanvasHost> canvases_;
};
