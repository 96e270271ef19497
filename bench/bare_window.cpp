// The floor for the live figures: a bare Qt window, a QMainWindow whose central widget is one
// QScrollArea with mouse tracking on, holding a plain widget the size of the 255 x 255 map at
// zoom 3 (6,120 x 6,120 pixels). bench/x11_moves.sh moves the pointer over it as it does over
// the editor, so that the two are measured side by side in one run.
#include <QApplication>
#include <QMainWindow>
#include <QScrollArea>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    auto* area = new QScrollArea;
    area->setMouseTracking(true);
    area->viewport()->setMouseTracking(true);
    auto* map = new QWidget;
    map->setMouseTracking(true);
    map->setFixedSize(255 * 8 * 3, 255 * 8 * 3);
    area->setWidget(map);
    window.setCentralWidget(area);
    window.resize(1050, 800);
    window.show();
    return app.exec();
}
