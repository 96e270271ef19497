#include "shell/workspace.h"

#include "shell/main_window.h"
#include "shell/position_field.h"
#include "shell/shell_texts.h"
#include "shell/wheel_scroll_area.h"
#include "view/canvas_accessible.h"
#include "view/map_canvas.h"
#include "view/picker.h"
#include "view/picker_canvas.h"
#include "view/render.h"
#include "view/view_texts.h"
#include "view/tools.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

namespace {

// The field heights inside the bar's border, and the gap between two fields.
constexpr int kFieldHeight = 18;
constexpr int kFieldGap = 2;

QScrollArea* MakeScrollArea(QWidget* parent, QWidget* canvas, bool centred, const char* name,
                            std::function<int()> wheelStep) {
    auto* area = new WheelScrollArea(std::move(wheelStep), parent);
    area->setObjectName(QString::fromLatin1(name));
    area->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    area->setLineWidth(1);
    area->setWidgetResizable(false);
    area->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    area->setWidget(canvas);
    area->horizontalScrollBar()->setSingleStep(1);
    area->verticalScrollBar()->setSingleStep(1);
    area->setGeometry(0, 0, 0, 0);
    area->show();
    return area;
}

} // namespace

Workspace::Workspace(MainWindow& window, Editor& editor)
    : window_(window), editor_(editor), canvases_(std::make_unique<CanvasHost>(editor, *this)) {
    window_.workArea()->installEventFilter(this);
}

Workspace::~Workspace() {
    destroyAreas();
    removeStatusBar();
}

void Workspace::createStatusBar() {
    removeStatusBar();
    auto* bar = new QStatusBar(&window_);
    bar->setObjectName(QStringLiteral("StatusBar"));
    // The fields sit in one box of the bar's width and have fixed sizes: new texts and images
    // repaint their field and never lay out the bar or the window again.
    auto* box = new QWidget(bar);
    box->setObjectName(QStringLiteral("StatusFields"));
    box->setFixedHeight(kFieldHeight);
    box->installEventFilter(this);
    fieldBox_ = box;
    tileNumber_ = new QLabel(box);
    tileNumber_->setObjectName(QStringLiteral("StatusField0"));
    tileNumber_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tileImage_ = new QLabel(box);
    tileImage_->setObjectName(QStringLiteral("StatusField1"));
    tileImage_->setFrameStyle(QFrame::NoFrame);
    position_ = new PositionField(box);
    position_->setObjectName(QStringLiteral("StatusField2"));
    // A new field is empty: the next move on the map writes its text.
    ForgetShownPosition(editor_);
    // The bar takes its own font when polished; the fields inherit it.
    bar->ensurePolished();
    tileImage_->setFixedSize(25, kFieldHeight);
    position_->setFixedSize(0, kFieldHeight);
    fitTileField(TileCount(editor_.tileset));
    bar->addWidget(box, 1);
    window_.setStatusBar(bar);
    statusBar_ = bar;
    shownTileImage_ = QImage();
}

void Workspace::fitTileField(int tileCount) {
    QLabel* tile = tileNumber_;
    if (!tile)
        return;
    // Field 0 holds "Tile #" and the largest tile number of the tileset in the bar's font; the
    // other fields follow it.
    const QString shown = tile->text();
    tile->setText(TileStatusText(std::max(0, tileCount - 1)));
    const int tileWidth = std::max(50, tile->sizeHint().width());
    tile->setText(shown);
    tile->setFixedSize(tileWidth, kFieldHeight);
    tile->move(0, 0);
    tileImage_->move(tileWidth + kFieldGap, 0);
    position_->move(tileWidth + kFieldGap + 25 + kFieldGap, 0);
    if (fieldBox_)
        position_->setFixedWidth(std::max(0, fieldBox_->width() - position_->x()));
}

void Workspace::removeStatusBar() {
    if (!statusBar_)
        return;
    // Forgotten before the bar goes: its children still send events while they are deleted.
    fieldBox_ = nullptr;
    tileNumber_ = nullptr;
    tileImage_ = nullptr;
    position_ = nullptr;
    QStatusBar* bar = statusBar_;
    window_.setStatusBar(nullptr);
    delete bar; // still alive when the window did not delete it itself
}

void Workspace::createAreas(QSize pickerSize, QSize mapSize) {
    destroyAreas();
    InstallCanvasAccessibility();
    QWidget* parent = window_.workArea();
    canvases_->createCanvases(pickerSize, mapSize);
    // A wheel notch moves three cells: three tiles of the picker, three map cells at the
    // current zoom.
    pickerArea_ =
        MakeScrollArea(parent, pickerCanvas(), false, "PickerScrollArea", [] { return 3 * 24; });
    mapArea_ = MakeScrollArea(parent, mapCanvas(), true, "MapScrollArea",
                              [this] { return 3 * 8 * std::max(1, editor_.state.zoom); });
}

void Workspace::destroyAreas() {
    // Canvas before its area: picker canvas, picker area, map canvas, map area.
    canvases_->destroyPickerCanvas();
    delete pickerArea_;
    pickerArea_ = nullptr;
    canvases_->destroyMapCanvas();
    delete mapArea_;
    mapArea_ = nullptr;
}

void Workspace::layout() {
    if (!isBuilt())
        return;
    const QSize area = window_.workArea()->size();
    pickerArea_->setGeometry(1, 0, 44, area.height());
    mapArea_->setGeometry(46, 0, std::max(0, area.width() - 47), area.height());
}

void Workspace::setMapCanvasSize(QSize size) {
    if (MapCanvas* canvas = mapCanvas())
        canvas->resize(size);
}

QWidget* Workspace::statusField(int index) const {
    switch (index) {
    case 0:
        return tileNumberField();
    case 1:
        return tileImageField();
    case 2:
        return positionField();
    default:
        return nullptr;
    }
}

QLabel* Workspace::tileNumberField() const {
    return statusBar_ ? tileNumber_ : nullptr;
}

QLabel* Workspace::tileImageField() const {
    return statusBar_ ? tileImage_ : nullptr;
}

PositionField* Workspace::positionField() const {
    return statusBar_ ? position_ : nullptr;
}

QString Workspace::statusText(int index) const {
    if (index == 0 && tileNumberField())
        return tileNumber_->text();
    if (index == 1 && tileImageField())
        return tileImage_->text();
    if (index == 2 && positionField())
        return position_->text();
    return QString();
}

void Workspace::setStatusTileText(const QString& text) {
    if (QLabel* f = tileNumberField(); f && f->text() != text)
        f->setText(text);
}

void Workspace::setStatusTileImage(const QImage& image) {
    QLabel* f = tileImageField();
    if (!f || (image == shownTileImage_ && !f->pixmap().isNull()))
        return;
    shownTileImage_ = image;
    f->setPixmap(QPixmap::fromImage(image));
    // Told to assistive technology as the picture of the tile field 0 names.
    f->setAccessibleName(TileImageAccessibleName(tileNumber_->text()));
}

void Workspace::setStatusPosition(const QString& text) {
    if (PositionField* f = positionField())
        f->setText(text);
}

bool Workspace::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.workArea() && event->type() == QEvent::Resize)
        layout();
    // The last field takes the rest of the bar, which changes only with the window's width.
    if (watched == fieldBox_ && position_ && event->type() == QEvent::Resize)
        position_->setFixedWidth(std::max(0, fieldBox_->width() - position_->x()));
    return QObject::eventFilter(watched, event);
}
