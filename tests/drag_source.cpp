// A drag source for checking drops under a real X server: a small window that drags the files
// named on its command line when the left button is pressed in it and the pointer moves off.
// It prints what the target took: "copy", "link", "move" or "ignored".
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextStream>
#include <QUrl>

namespace {

class DragSource : public QLabel {
  public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setText(QStringLiteral("drag source"));
        setAlignment(Qt::AlignCenter);
        resize(200, 100);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        QTextStream(stdout) << (action == Qt::CopyAction   ? "copy"
                                : action == Qt::LinkAction ? "link"
                                : action == Qt::MoveAction ? "move"
                                                           : "ignored")
                            << Qt::endl;
    }

  private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("drag source"));
    source.show();
    return app.exec();
}
