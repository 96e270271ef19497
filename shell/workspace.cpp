#include "shell/workspace.h"

#include "shell/main_window.h"
#include "view/map_canvas.h"
#include "view/picker_canvas.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

namespace {

QScrollArea* MakeScrollArea(QWidget* parent, QWidget* canvas, bool centred, const char* name) {
    auto* area = new QScrollArea(parent);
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

Workspace::Workspace(MainWindow& window, Editor& editor) : window_(window), editor_(editor) {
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
    const int widths[2] = {50, 25};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusField%1").arg(i));
        label->setMinimumHeight(18);
        if (i < 2)
            label->setFixedWidth(widths[i]);
        label->setFrameStyle(i == 0 ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
        bar->addWidget(label, i == 2 ? 1 : 0);
        fields_[i] = label;
    }
    window_.setStatusBar(bar);
    statusBar_ = bar;
}

void Workspace::removeStatusBar() {
    if (!statusBar_)
        return;
    QStatusBar* bar = statusBar_;
    window_.setStatusBar(nullptr);
    delete bar; // still alive when the window did not delete it itself
    for (QLabel*& f : fields_)
        f = nullptr;
}

void Workspace::createAreas(QSize pickerSize, QSize mapSize) {
    destroyAreas();
    QWidget* parent = window_.workArea();
    pickerCanvas_ = new PickerCanvas(editor_);
    pickerCanvas_->resize(pickerSize);
    pickerArea_ = MakeScrollArea(parent, pickerCanvas_, false, "PickerScrollArea");
    mapCanvas_ = new MapCanvas(editor_);
    mapCanvas_->resize(mapSize);
    mapArea_ = MakeScrollArea(parent, mapCanvas_, true, "MapScrollArea");
    connect(pickerCanvas_, &CanvasWidget::canvasEvent, this, &Workspace::pickerCanvasEvent);
    connect(mapCanvas_, &CanvasWidget::canvasEvent, this, &Workspace::mapCanvasEvent);
}

void Workspace::destroyAreas() {
    // Canvas before its area: picker canvas, picker area, map canvas, map area.
    delete pickerCanvas_;
    pickerCanvas_ = nullptr;
    delete pickerArea_;
    pickerArea_ = nullptr;
    delete mapCanvas_;
    mapCanvas_ = nullptr;
    delete mapArea_;
    mapArea_ = nullptr;
}

void Workspace::layout() {
    if (!isOpen())
        return;
    const QSize area = window_.workArea()->size();
    pickerArea_->setGeometry(1, 0, 44, area.height());
    mapArea_->setGeometry(46, 0, std::max(0, area.width() - 47), area.height());
}

void Workspace::setMapCanvasSize(QSize size) {
    if (mapCanvas_)
        mapCanvas_->resize(size);
}

QLabel* Workspace::statusField(int index) const {
    return statusBar_ && index >= 0 && index < 3 ? fields_[index] : nullptr;
}

void Workspace::updateMapView(const QRect& viewRect) {
    if (mapCanvas_)
        mapCanvas_->update(viewRect);
}

void Workspace::updatePicker(const QRect& pickerRect) {
    if (pickerCanvas_)
        pickerCanvas_->update(pickerRect);
}

void Workspace::setStatusTileText(const QString& text) {
    if (QLabel* f = statusField(0))
        f->setText(text);
}

void Workspace::setStatusTileImage(const QImage& image) {
    if (QLabel* f = statusField(1))
        f->setPixmap(QPixmap::fromImage(image));
}

void Workspace::setStatusPosition(const QString& text) {
    if (QLabel* f = statusField(2))
        f->setText(text);
}

bool Workspace::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.workArea() && event->type() == QEvent::Resize)
        layout();
    return QObject::eventFilter(watched, event);
}
