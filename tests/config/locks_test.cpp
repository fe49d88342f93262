#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "config/Mutex.h"
#include "config/Observable.h"
#include "config/ScopedLock.h"
#include "config/Singleton.h"

namespace {

// True when another thread can take the mutex right now.
bool freeForOthers(Mutex& m)
{
    std::atomic<bool> got{false};
    std::thread t([&] {
        ScopedLock<Mutex> lock(m);
        got = true;
    });
    // The other thread blocks while we hold it; give it a bounded chance.
    for (int i = 0; i < 200 && !got; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool result = got;
    if (!result) {
        t.detach();  // it finishes once the caller releases the mutex
        return false;
    }
    t.join();
    return true;
}

}  // namespace

TEST(Mutex, RecursiveAndReleasedOnlyAfterBothGuards)
{
    Mutex m;
    {
        ScopedLock<Mutex> outer(m);
        {
            ScopedLock<Mutex> inner(m);  // same thread: must not block
        }
        EXPECT_FALSE(freeForOthers(m));
    }
    EXPECT_TRUE(freeForOthers(m));
}

TEST(Mutex, ExceptionLeavesItFree)
{
    Mutex m;
    try {
        ScopedLock<Mutex> lock(m);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(freeForOthers(m));
}

namespace {
class Service : public CSingleton<Service>
{
public:
    int value = 7;
};
}  // namespace

TEST(Singleton, SameInstanceThenFreshAfterDestroy)
{
    Service::Destroy();  // no instance: nothing happens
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

namespace {
class Subject : public Observable
{
};
class Counter : public Observer
{
public:
    int calls = 0;
    Observable* lastSubject = nullptr;
    void* lastArg = nullptr;
    void update(Observable* s, void* arg) override
    {
        calls++;
        lastSubject = s;
        lastArg = arg;
    }
};
}  // namespace

TEST(Observable, RegistrationIsASet)
{
    Subject s;
    Counter c;
    s.addObserver(&c);
    s.addObserver(&c);
    EXPECT_EQ(s.countObservers(), 1);
    s.notify(nullptr);
    EXPECT_EQ(c.calls, 1);
    s.deleteObserver(&c);
    s.deleteObserver(&c);
    EXPECT_EQ(s.countObservers(), 0);
}

TEST(Observable, NotifyObserversFollowsChangedFlag)
{
    Subject s;
    Counter a, b;
    s.addObserver(&a);
    s.addObserver(&b);
    int arg = 0;
    s.notifyObservers(&arg);
    EXPECT_EQ(a.calls + b.calls, 0);
    s.setChanged();
    s.notifyObservers(&arg);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.lastSubject, &s);
    EXPECT_EQ(a.lastArg, &arg);
    EXPECT_FALSE(s.hasChanged());
    s.deleteObservers();
    s.notify(nullptr);  // nobody left: nothing happens
    EXPECT_EQ(a.calls, 1);
}
