#pragma once

#include <atomic>

// Base of the process-wide services (log, command queue, callback queue).
//
// Instance() creates the object on first use. Destroy() only detaches it: the
// detached object is kept until the process ends, because other threads (an
// audio thread logging, a plugin thread queueing) may still hold the pointer
// they got a moment ago. A later Instance() builds a fresh object.
template <class T> class CSingleton
{
  public:
    virtual ~CSingleton() = default;

    static T* Instance()
    {
        T* p = instance_.load(std::memory_order_acquire);
        if (p)
            return p;
        T* fresh = new T();
        if (instance_.compare_exchange_strong(p, fresh, std::memory_order_acq_rel))
            return fresh;
        delete fresh; // another thread won the race
        return p;
    }

    static void Destroy()
    {
        T* p = instance_.exchange(nullptr, std::memory_order_acq_rel);
        if (p)
            retire(p);
    }

  private:
    // Detached instances live in a list that is freed at exit.
    struct Graveyard
    {
        T* head = nullptr;
        ~Graveyard()
        {
            while (head) {
                T* next = head->CSingleton<T>::retiredNext_;
                delete head;
                head = next;
            }
        }
    };
    static void retire(T* p)
    {
        static Graveyard graveyard;
        static std::atomic_flag busy = ATOMIC_FLAG_INIT;
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
        p->CSingleton<T>::retiredNext_ = graveyard.head;
        graveyard.head = p;
        busy.clear(std::memory_order_release);
    }

    T* retiredNext_ = nullptr;
    static inline std::atomic<T*> instance_{nullptr};
};
