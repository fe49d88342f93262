#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;
class QTimer;
struct Callback;

// Runs the main window's 10 ms callback timer only while the engine has
// reported something: a record pushed into the callback queue wakes the
// GUI thread through an eventfd, which starts the timer; each tick first
// runs the periodic duties, then hands one record on, and the timer stops
// when the queue is found empty and the duties need no further ticks (a
// connected call's running time does). An idle program does not tick.
class CallbackPoll : public QObject
{
public:
    using Handler = std::function<void(const Callback&)>;
    // Runs at the start of every tick; true keeps the timer running even
    // while no record waits.
    using Periodic = std::function<bool()>;

    // `timer` is the window's poll timer (not owned); its timeouts are
    // connected here.
    CallbackPoll(QTimer* timer, Handler handler, Periodic periodic = nullptr, QObject* owner = nullptr);
    // Starts ticking again (a duty that needs ticks has begun).
    void Wake();
    ~CallbackPoll() override;

    // One tick: one record, or stop when none waits.
    void Tick();

private:
    static void wake(void* arg);
    void onWake();

    QTimer* timer_;
    Handler handler_;
    Periodic periodic_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
