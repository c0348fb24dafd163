// Makes every new thread fail to start for a while, to reach the branches that handle a worker
// that could not be had: the kept worker threads that wait are ended, the address space is capped
// just above what the process uses so that no new stack can be mapped, and the stacks that ended
// threads left for reuse are taken up by threads that wait for Release. Not under the sanitizers,
// which reserve address space of their own.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/thread.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || QUARN_TEST_HAS_SANITIZER
#define QUARN_TEST_NO_THREAD_STARVATION 1
#else
#define QUARN_TEST_NO_THREAD_STARVATION 0
#endif

namespace quarntest
{

// The address space the process uses now, in bytes; 0 when it cannot be read. Tests cap
// RLIMIT_AS just above it to make the next large mapping fail.
inline unsigned long long AddressSpaceInUse()
{
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

class NoNewThreads
{
public:
    NoNewThreads() = default;
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;
    ~NoNewThreads() { Release(); }

    // True when no thread can be made now; the cap leaves a megabyte for the caller's own use.
    bool Hold()
    {
        Release();
        EndIdleWorkerThreads(); // a kept thread that waits would take a job without a new one
        const unsigned long long used = AddressSpaceInUse();
        if (used == 0 || getrlimit(RLIMIT_AS, &m_old) != 0)
            return false;
        rlimit cap = m_old;
        cap.rlim_cur = used + (1ULL << 20);
        if (setrlimit(RLIMIT_AS, &cap) != 0)
            return false;
        m_capped = true;
        m_release = false;
        for (int i = 0; i < kMaxHolders; ++i) {
            try {
                m_holders.emplace_back([this] {
                    std::unique_lock<std::mutex> hold(m_lock);
                    m_wake.wait(hold, [this] { return m_release; });
                });
            } catch (const std::system_error&) {
                return true;
            }
        }
        return false; // threads could still be made under the cap
    }
    // Lifts the cap and ends the threads that held the kept stacks.
    void Release()
    {
        if (m_capped)
            setrlimit(RLIMIT_AS, &m_old);
        m_capped = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_release = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_holders)
            t.join();
        m_holders.clear();
    }
    bool IsHeld() const { return m_capped; }

private:
    static constexpr int kMaxHolders = 64;
    rlimit m_old{};
    bool m_capped = false;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_release = false;
    std::vector<std::thread> m_holders;
};

} // namespace quarntest
