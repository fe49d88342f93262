#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

// Fixed ring of N slots of one record type, shared by the command and the
// callback queue. Every push builds a fresh record in its slot (T's default
// constructor) before the filler sets the fields of its kind, so a record
// never carries fields of one that went through the slot before it; a pop
// moves the record out and destroys it.
//
// The slots' memory is mapped, not written, when the ring is built: pages
// become resident only once a record has used them, so an idle queue of
// 1024 large records costs next to nothing.
//
// One slot always stays free to tell a full ring from an empty one, so at most
// N - 1 records wait at once. Pushes and pops take no lock: the owner holds
// its own lock around every push and pop. The indexes are atomic so that
// Empty() may be asked without that lock by the one consumer: a record it
// sees there is complete, and the only record that can appear meanwhile is
// one it would not have seen under the lock either.
template <class T, int N>
class Fifo
{
    static_assert(N >= 2, "a ring needs room for one record and the free slot");

public:
    static constexpr int kSlots = N;
    static constexpr int kCapacity = N - 1;

    Fifo()
    {
        void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        slots_ = static_cast<unsigned char*>(p);
    }
    ~Fifo()
    {
        for (int i = read_.load(); i != write_.load(); i = next(i))
            slot(i)->~T();
        munmap(slots_, kBytes);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool Empty() const
    {
        return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
    }
    bool Full() const { return next(write_.load()) == read_.load(); }
    int Count() const { return (write_.load() - read_.load() + N) % N; }

    // Builds a fresh record at the write index, hands it to `fill` and then
    // makes it visible. Returns false and calls nothing when the ring is
    // full. Should `fill` throw, the record is not pushed.
    template <class Fill>
    bool Push(Fill&& fill)
    {
        if (Full())
            return false;
        const int w = write_.load(std::memory_order_relaxed);
        T* t = new (slot(w)) T();
        try {
            fill(*t);
        } catch (...) {
            t->~T();
            throw;
        }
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
        T* t = slot(r);
        out = std::move(*t);
        t->~T();
        read_.store(next(r), std::memory_order_release);
        return true;
    }

private:
    static constexpr size_t kBytes = sizeof(T) * N;

    static int next(int index) { return (index + 1) % N; }
    T* slot(int index) { return std::launder(reinterpret_cast<T*>(slots_ + sizeof(T) * index)); }

    std::atomic<int> read_{0};
    std::atomic<int> write_{0};
    // Anonymous pages are aligned far beyond any record's needs.
    unsigned char* slots_ = nullptr;
};
