#include "app/CallbackPoll.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <utility>

#include "engine/queues/CallbackQueue.h"

CallbackPoll::CallbackPoll(QTimer* timer, Handler handler, Periodic periodic, QObject* owner)
    : QObject(owner), timer_(timer), handler_(std::move(handler)), periodic_(std::move(periodic))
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
    Wake();
}

void CallbackPoll::Wake()
{
    if (!timer_->isActive())
        timer_->start();
}

void CallbackPoll::Tick()
{
    const bool keepTicking = periodic_ ? periodic_() : false;
    Callback cb;
    if (CallbackQueue::Instance()->GetCallback(cb) != 0) {
        // Without an eventfd the timer keeps polling, as it always did.
        if (fd_ >= 0 && !keepTicking)
            timer_->stop();
        return;
    }
    if (handler_)
        handler_(cb);
}
