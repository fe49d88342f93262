#include "config/Mutex.h"
#include "config/ScopedLock.h"
#include "config/Singleton.h"
#include "tests/support/PollUntil.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Another thread that takes the mutex as soon as it can. It is joined when
// the taker goes, so the mutex must be free by then.
class Taker
{
  public:
    explicit Taker(Mutex& m)
        : thread_([this, &m] {
              ScopedLock<Mutex> lock(m);
              got_ = true;
          })
    {
    }
    ~Taker() { thread_.join(); }
    // Whether it has the mutex (or had it) within ms.
    bool TookWithin(int ms) const
    {
        return PollUntil([this] { return got_.load(); }, ms);
    }

  private:
    std::atomic<bool> got_{false};
    std::thread thread_;
};

// Long enough for any loaded machine: only a fault makes a taker wait it out.
constexpr int kTakes = 10000;

} // namespace

TEST(Mutex, RecursiveAndReleasedOnlyAfterBothGuards)
{
    Mutex m;
    std::unique_ptr<Taker> waiting;
    {
        ScopedLock<Mutex> outer(m);
        {
            ScopedLock<Mutex> inner(m); // same thread: must not block
        }
        waiting = std::make_unique<Taker>(m);
        EXPECT_FALSE(waiting->TookWithin(200));
    }
    EXPECT_TRUE(waiting->TookWithin(kTakes));
}

TEST(Mutex, ExceptionLeavesItFree)
{
    Mutex m;
    try {
        ScopedLock<Mutex> lock(m);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(Taker(m).TookWithin(kTakes));
}

namespace {
class Service : public CSingleton<Service>
{
  public:
    int value = 7;
};
} // namespace

TEST(Singleton, SameInstanceThenFreshAfterDestroy)
{
    Service::Destroy(); // no instance: nothing happens
    Service* a = Service::Instance();
    EXPECT_EQ(a, Service::Instance());
    a->value = 42;
    Service::Destroy();
    Service* b = Service::Instance();
    EXPECT_EQ(b->value, 7);
    // The detached instance stays readable for threads that still hold it.
    EXPECT_EQ(a->value, 42);
    Service::Destroy();
    Service::Destroy();
}

TEST(Singleton, ConcurrentFirstUseCreatesOne)
{
    Service::Destroy();
    std::atomic<Service*> seen[8] = {};
    std::thread threads[8];
    for (int i = 0; i < 8; i++)
        threads[i] = std::thread([&, i] { seen[i] = Service::Instance(); });
    for (auto& t : threads)
        t.join();
    for (auto& s : seen)
        EXPECT_EQ(s.load(), Service::Instance());
}
