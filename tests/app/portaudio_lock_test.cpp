#include "app/PortaudioLock.h"
#include "platform/PortaudioLock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(PortaudioLockTest, DestroyWithoutInitDoesNothing)
{
    ASSERT_FALSE(PortaudioLock::Initialized());
    PortaudioLock::Destroy();
    EXPECT_FALSE(PortaudioLock::Initialized());
}

TEST(PortaudioLockTest, InstalledHooksHoldOffAnotherThreadsTerminate)
{
    PortaudioLock::Init();
    ASSERT_TRUE(PortaudioLock::Initialized());
    PortaudioLock::Lock();
    std::atomic<bool> done{false};
    std::thread other([&] {
        pa_lock_terminate();
        done = true;
    });
    // The other thread cannot finish while we hold the lock; the same
    // thread may take it again (the library nests its calls).
    PortaudioLock::Lock();
    EXPECT_FALSE(done.load());
    PortaudioLock::Unlock();
    PortaudioLock::Unlock();
    other.join();
    EXPECT_TRUE(done.load());
    PortaudioLock::Destroy();
    EXPECT_FALSE(PortaudioLock::Initialized());
}

} // namespace
