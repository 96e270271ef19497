#pragma once

#include <QObject>

class QEventLoop;

// The main loop's life: it runs until quitting was requested and no event is waiting, so that
// everything queued before the request (and the commands it starts) is handled first.
class MainLoop : public QObject {
    Q_OBJECT
  public:
    // Runs the loop, unless quitting was requested already.
    void run();
    // Marks quitting as requested: a loop that has not begun does not run.
    void requestQuit() { quitRequested_ = true; }
    // The Quit command or the close box: quitting is requested, and a running loop ends once
    // no event is waiting.
    void quitWhenIdle();
    bool quitRequested() const { return quitRequested_; }

    // The loop waits inside a command, a drop or the last question, with whatever dialog or
    // question it shows, while a Busy of it lives.
    class Busy {
      public:
        explicit Busy(MainLoop& loop) : loop_(loop) { ++loop_.busy_; }
        ~Busy() { --loop_.busy_; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        MainLoop& loop_;
    };
    bool busy() const { return busy_ > 0; }

  private:
    int busy_ = 0;
    bool quitRequested_ = false;
    bool leaving_ = false;
    QEventLoop* loop_ = nullptr;
};
