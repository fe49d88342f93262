#include "app/ContactsFileCheck.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <utility>

ContactsFileCheck::ContactsFileCheck(std::function<void()> check, QObject* parent)
    : QObject(parent), check_(std::move(check)), timer_(new QTimer(this))
{
    timer_->setObjectName("tmrContactsCheck");
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &ContactsFileCheck::onTimeout);
}

uint64_t ContactsFileCheck::IntervalMs(unsigned periodSeconds)
{
    return std::max<uint64_t>(static_cast<uint64_t>(periodSeconds) * 1000u, 1000u);
}

void ContactsFileCheck::Start(bool enabled, unsigned periodSeconds)
{
    timer_->stop();
    if (!enabled)
        return;
    intervalMs_ = IntervalMs(periodSeconds);
    leftMs_ = intervalMs_;
    armNext();
}

void ContactsFileCheck::armNext()
{
    const uint64_t part = std::min<uint64_t>(leftMs_, INT_MAX);
    leftMs_ -= part;
    timer_->start(static_cast<int>(part));
}

void ContactsFileCheck::onTimeout()
{
    if (leftMs_ == 0) {
        leftMs_ = intervalMs_;
        // The look may reload the phone book and run its watchers; the
        // next period is armed first so that a nested start replaces it.
        armNext();
        if (check_)
            check_();
        return;
    }
    armNext();
}
