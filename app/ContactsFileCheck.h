#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QTimer;

// Runs the look at the contacts file once per configured period on a
// timer of its own, which runs only while the check is switched on. The
// period is kept in 64 bits: a period longer than one timer interval can
// hold is waited out in parts and never becomes a short one.
class ContactsFileCheck : public QObject
{
  public:
    ContactsFileCheck(std::function<void()> check, QObject* parent);

    // Starts the period afresh, or stops the timer when `enabled` is false.
    void Start(bool enabled, unsigned periodSeconds);
    // The wait between two looks: the period, but at least one second.
    static uint64_t IntervalMs(unsigned periodSeconds);

  private:
    void armNext();
    void onTimeout();

    std::function<void()> check_;
    QTimer* timer_;
    uint64_t intervalMs_ = 0;
    uint64_t leftMs_ = 0;
};
