#pragma once

#include <mutex>

// Recursive lock: the thread that holds it may take it again and must release
// it as often. Only ScopedLock takes and releases it.
class Mutex
{
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

  private:
    template <class> friend class ScopedLock;
    void lock() { m.lock(); }
    void unlock() { m.unlock(); }
    std::recursive_mutex m;
};
