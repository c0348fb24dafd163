// Runs more jobs at once than the pool keeps waiting threads for, so that some kept threads leave
// the pool after their jobs, and then ends the program without asking the threads to end. Under a
// thread checker, a thread left unjoined at exit makes this program fail.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/thread.h"

int main()
{
    constexpr int kJobs = 24; // more than the waiting threads the pool keeps
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    std::atomic<int> ran{0};
    for (int i = 0; i < kJobs; ++i) {
        if (!StartWorkerThread([&] {
                std::lock_guard<std::mutex> wait(gate);
                ++ran;
            }))
            return 2;
    }
    closed.unlock();
    if (!WaitForWorkerThreads(10000))
        return 3;
    // The threads beyond those kept leave right after their jobs; give them the time to.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("ran %d\n", ran.load());
    return 0;
}
