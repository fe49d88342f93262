#pragma once

// Holds a lock for the lifetime of the guard: released on every return path
// and when an exception passes.
template <class T> class ScopedLock
{
  public:
    explicit ScopedLock(T& lock) : lock_(lock) { lock_.lock(); }
    ~ScopedLock() { lock_.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    T& lock_;
};
