#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;
class QTimer;
struct Callback;

// Hands the engine's records on to the main window when the engine has
// reported something: a record pushed into the callback queue wakes the
// GUI thread through an eventfd, and that wake hands on every record
// waiting, oldest first. The window's poll timer only makes the first
// look for records queued before the wake handler was set (and keeps
// polling when no eventfd could be made); an idle program does not tick.
class CallbackPoll : public QObject
{
  public:
    using Handler = std::function<void(const Callback&)>;

    // `timer` is the window's poll timer (not owned); its timeouts are
    // connected here.
    CallbackPoll(QTimer* timer, Handler handler, QObject* owner = nullptr);
    ~CallbackPoll() override;

    // Hands on every waiting record. A handler that runs a nested event
    // loop lets a nested wake take the records after its own; each record
    // leaves the queue once, so they are still handed on in order.
    void Tick();

  private:
    static void wake(void* arg);
    void onWake();

    QTimer* timer_;
    Handler handler_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
