#include "app/CallbackPoll.h"

#include "engine/queues/CallbackQueue.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

CallbackPoll::CallbackPoll(QTimer* timer, Handler handler, QObject* owner)
    : QObject(owner), timer_(timer), handler_(std::move(handler))
{
    connect(timer_, &QTimer::timeout, this, &CallbackPoll::Tick);
    fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &CallbackPoll::onWake);
        CallbackQueue::Instance()->SetWakeHandler(wake, this);
    }
    // Records queued before the handler was set are looked at once.
    timer_->start();
}

CallbackPoll::~CallbackPoll()
{
    if (fd_ >= 0) {
        CallbackQueue::Instance()->SetWakeHandler(nullptr, nullptr);
        delete notifier_;
        close(fd_);
    }
}

void CallbackPoll::wake(void* arg)
{
    const uint64_t one = 1;
    // A full counter already wakes the reader; nothing more to do then.
    (void)!write(static_cast<CallbackPoll*>(arg)->fd_, &one, sizeof(one));
}

void CallbackPoll::onWake()
{
    uint64_t count = 0;
    (void)!read(fd_, &count, sizeof(count));
    Tick();
}

void CallbackPoll::Tick()
{
    // Without an eventfd the timer keeps polling, as it always did.
    if (fd_ >= 0)
        timer_->stop();
    // A handler may end the window and this poll with it.
    const QPointer<CallbackPoll> alive(this);
    Callback cb;
    while (alive && CallbackQueue::Instance()->GetCallback(cb) == 0) {
        if (handler_)
            handler_(cb);
    }
}
