#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <utility>

// Fixed ring of N slots of one record type, shared by the command and the
// callback queue. A slot holds a record only while it waits: every push
// builds a fresh record (T's default constructor) before the filler sets
// the fields of its kind, so a record never carries fields of one that went
// through the slot before it, and a pop moves the record out and frees it.
// What stays resident is the ring of pointers and the records that wait,
// not N records built ahead.
//
// One slot always stays free to tell a full ring from an empty one, so at most
// N - 1 records wait at once. Pushes and pops take no lock: the owner holds
// its own lock around every push and pop. The indexes are atomic so that
// Empty() may be asked without that lock by the one consumer: a record it
// sees there is complete, and the only record that can appear meanwhile is
// one it would not have seen under the lock either.
template <class T, int N> class Fifo
{
    static_assert(N >= 2, "a ring needs room for one record and the free slot");

  public:
    static constexpr int kSlots = N;
    static constexpr int kCapacity = N - 1;

    Fifo() = default;
    ~Fifo()
    {
        for (int i = read_.load(); i != write_.load(); i = next(i))
            delete slots_[i];
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool Empty() const
    {
        return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
    }
    bool Full() const { return next(write_.load()) == read_.load(); }
    int Count() const { return (write_.load() - read_.load() + N) % N; }

    // Builds a fresh record, hands it to `fill` and then makes it visible
    // at the write index. Returns false and calls nothing when the ring is
    // full. Should `fill` (or the allocation) throw, nothing is pushed.
    template <class Fill> bool Push(Fill&& fill)
    {
        if (Full())
            return false;
        std::unique_ptr<T> t(new T());
        fill(*t);
        const int w = write_.load(std::memory_order_relaxed);
        slots_[w] = t.release();
        write_.store(next(w), std::memory_order_release);
        return true;
    }

    // Moves the oldest record into `out` (every field) and drops it from the
    // ring. An empty ring returns false and leaves `out` untouched.
    bool Pop(T& out)
    {
        if (Empty())
            return false;
        const int r = read_.load(std::memory_order_relaxed);
        std::unique_ptr<T> t(slots_[r]);
        slots_[r] = nullptr;
        out = std::move(*t);
        read_.store(next(r), std::memory_order_release);
        return true;
    }

  private:
    static int next(int index) { return (index + 1) % N; }

    std::atomic<int> read_{0};
    std::atomic<int> write_{0};
    std::array<T*, N> slots_{};
};
