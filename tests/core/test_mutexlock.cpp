// ctest-label: thread
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "core/base/mutexlock.h"

TEST(MutexLock, ReentrantWithHoldCount)
{
    CMutexLock lock;
    EXPECT_EQ(lock.GetHoldCount(), 0);
    {
        // Both guards lock on the same thread, so a lock that was not reentrant would hang at the
        // second one.
        CMutexGuard outer(lock);
        CMutexGuard inner(lock);
        EXPECT_EQ(lock.GetHoldCount(), 2);
        inner.Unlock();
        EXPECT_EQ(lock.GetHoldCount(), 1);
        inner.Unlock(); // a second release of the same guard does nothing
        EXPECT_EQ(lock.GetHoldCount(), 1);
    }
    // inner has already let go, so its destructor must leave the count alone; outer's destructor
    // takes it from 1 to 0.
    EXPECT_EQ(lock.GetHoldCount(), 0);
    // Releasing a lock nobody holds fails and leaves the count alone.
    EXPECT_FALSE(lock.Unlock());
    EXPECT_EQ(lock.GetHoldCount(), 0);
}

TEST(MutexLock, OnlyTheHolderCanRelease)
{
    CMutexLock lock;
    ASSERT_TRUE(lock.Lock());
    // Starts as true so that the false checked below can come only from the other thread's Unlock.
    bool released = true;
    std::thread other([&] { released = lock.Unlock(); });
    other.join();
    EXPECT_FALSE(released);
    EXPECT_EQ(lock.GetHoldCount(), 1);
    EXPECT_TRUE(lock.Unlock());
    EXPECT_EQ(lock.GetHoldCount(), 0);
}

TEST(MutexLock, GuardBlocksOtherThreadsUntilReleased)
{
    CMutexLock lock;
    std::atomic<bool> acquired{false};
    // Declared outside the guard's block because a future from std::async waits for its task when
    // destroyed. Inside the block it would go before guard, and the task would wait for a lock
    // still held.
    std::future<void> waiter;
    {
        CMutexGuard guard(lock);
        waiter = std::async(std::launch::async, [&] {
            CMutexGuard g(lock);
            acquired = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(acquired.load());
    }
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(acquired.load());
}

TEST(MutexLock, SerialisesAPlainCounter)
{
    CMutexLock lock;
    long counter = 0; // deliberately not atomic: the lock must make the increments exclusive
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CMutexGuard g(lock);
                ++counter;
            }
        });
    for (auto& th : threads)
        th.join();
    // The joins make this plain read of counter valid; a lost increment would leave it below
    // 160000.
    EXPECT_EQ(counter, 8 * 20000);
    EXPECT_EQ(lock.GetHoldCount(), 0);
}
