// The stores of a run that are being written by workers (project/runstore.cpp).
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/buf.h"
#include "platform/message.h"
#include "platform/spinwait.h"
#include "platform/types.h"

// Posted to the run's target by a writer when writes are done (once for all done meanwhile).
constexpr UINT WM_STORE_DONE = WM_USER + 300;

// One write of a retrieved file below the project folder.
struct CStoreJob {
    int record = -1;
    bool rescan = false;
    CBuf folder;
    CBuf relative;
    CBuf body;
    CBuf spill;
    // Set by the writer.
    bool ok = false;
    ULONGLONG oldSize = 0;
    ULONGLONG newSize = 0;
};

// A few writer threads that take jobs from one queue while there are any; the user interface
// thread hands jobs in and takes the finished ones back, and is told once per batch.
class CStoreWriters : public std::enable_shared_from_this<CStoreWriters>
{
public:
    explicit CStoreWriters(HWND reply) : m_reply(reply) {}
    // Hands a job in; false when no writer could be started (the caller writes it itself).
    bool Submit(const std::shared_ptr<CStoreJob>& job);
    // Makes the write on the calling thread and lands it with the writers' own.
    void WriteAndLand(const std::shared_ptr<CStoreJob>& job);
    // The jobs finished since the last call.
    void TakeDone(std::vector<std::shared_ptr<CStoreJob>>& out);
    // No more jobs: the writers end once the queue is empty.
    void Close();

private:
    void Loop();
    // A finished job: kept for TakeDone, and the reply told when it is the first since then.
    void Land(const std::shared_ptr<CStoreJob>& job);

    HWND m_reply;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<CStoreJob>> m_jobs;
    std::vector<std::shared_ptr<CStoreJob>> m_done;
    int m_writers = 0;
    int m_idle = 0;
    spinwait::CSpinningWaiters m_spinners; // idle writers spinning for a job before they sleep
    bool m_closed = false;
};

// The document's side: the writes of a run, one at a time per file.
struct CRunStores {
    std::shared_ptr<CStoreWriters> writers;
    std::unordered_map<int, std::shared_ptr<CStoreJob>> waiting; // by record: after the one begun
    std::unordered_set<int> busy;                                // records with a write begun or due
    size_t inFlight = 0;

    bool IsIdle() const { return inFlight == 0 && waiting.empty(); }
    void Clear()
    {
        if (writers)
            writers->Close();
        writers.reset();
        waiting.clear();
        busy.clear();
        inFlight = 0;
    }
};
