#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window left waiting for a user fails its test in seconds instead of hanging the run: when
// the same modal window or popup menu has been open for that long, the test fails naming it,
// and the window is closed so that the test can end. The limit is kModalSeconds, or
// BRINDLE_TEST_MODAL_SECONDS when set.
constexpr int kModalSeconds = 10;

class ModalWatchdog : public QObject {
  public:
    explicit ModalWatchdog(int seconds) : limitMs_(qint64(seconds) * 1000) {
        auto* timer = new QTimer(this);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, [this] { check(); });
        timer->start();
    }

  private:
    void check() {
        QWidget* open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open || !open->isVisible()) {
            watched_ = nullptr;
            return;
        }
        if (open != watched_) {
            watched_ = open;
            since_.start();
            return;
        }
        if (since_.elapsed() < limitMs_)
            return;
        ADD_FAILURE() << "a window stayed open for " << since_.elapsed() / 1000
                      << " s with nobody to close it: " << open->metaObject()->className() << " \""
                      << open->windowTitle().toStdString() << "\"";
        watched_ = nullptr;
        // Closed the way that ends its loop, whatever it ignores (a dialog without a close box).
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->done(QDialog::Rejected);
        else
            open->close();
        if (open->isVisible())
            open->hide();
    }

    qint64 limitMs_;
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
};

} // namespace

int main(int argc, char** argv) {
    // Headless, on a screen larger than the editor's window.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" BRINDLE_SOURCE_DIR "/tests/offscreen.json");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    bool set = false;
    const int seconds = qEnvironmentVariableIntValue("BRINDLE_TEST_MODAL_SECONDS", &set);
    ModalWatchdog watchdog(set && seconds > 0 ? seconds : kModalSeconds);
    return RUN_ALL_TESTS();
}
