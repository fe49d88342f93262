#pragma once

#include <array>

// Fixed ring of N slots of one record type, shared by the command and the
// callback queue. The slots are built once by T's default constructor and
// reused ever after: a push writes only what the filler sets, so a slot keeps
// the other fields of whatever record last passed through it.
//
// One slot always stays free to tell a full ring from an empty one, so at most
// N - 1 records wait at once. The ring takes no lock: its owner holds its own
// lock around every push and pop.
template <class T, int N>
class Fifo
{
    static_assert(N >= 2, "a ring needs room for one record and the free slot");

public:
    static constexpr int kSlots = N;
    static constexpr int kCapacity = N - 1;

    bool Empty() const { return read_ == write_; }
    bool Full() const { return next(write_) == read_; }
    int Count() const { return (write_ - read_ + N) % N; }

    // Hands the slot at the write index to `fill` and then makes it visible.
    // Returns false and calls nothing when the ring is full. Should `fill`
    // throw, the record is not pushed.
    template <class Fill>
    bool Push(Fill&& fill)
    {
        if (Full())
            return false;
        fill(slots_[write_]);
        write_ = next(write_);
        return true;
    }

    // Copies the oldest record into `out` (every field, the slot keeps its
    // own copy) and drops it from the ring. An empty ring returns false and
    // leaves `out` untouched.
    bool Pop(T& out)
    {
        if (Empty())
            return false;
        out = slots_[read_];
        read_ = next(read_);
        return true;
    }

private:
    static int next(int index) { return (index + 1) % N; }

    int read_ = 0;
    int write_ = 0;
    std::array<T, N> slots_{};
};
