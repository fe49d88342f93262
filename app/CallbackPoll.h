#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;
class QTimer;
struct Callback;

// Runs the main window's 10 ms callback timer only while the engine has
// reported something: a record pushed into the callback queue wakes the
// GUI thread through an eventfd, which starts the timer; each tick hands
// one record on, and the timer stops when the queue is found empty. An
// idle program therefore does not tick at all.
class CallbackPoll : public QObject
{
public:
    using Handler = std::function<void(const Callback&)>;

    // `timer` is the window's poll timer (not owned); its timeouts are
    // connected here.
    CallbackPoll(QTimer* timer, Handler handler, QObject* owner = nullptr);
    ~CallbackPoll() override;

    // One tick: one record, or stop when none waits.
    void Tick();

private:
    static void wake(void* arg);
    void onWake();

    QTimer* timer_;
    Handler handler_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
