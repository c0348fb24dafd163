// Stores during a run: the file system's part of storing a retrieved file runs on a few writer
// threads, so that the user interface thread goes on starting requests meanwhile. What storing
// decides (whether there is anything to store, its path, the "<html>" in front of a page) is
// decided before the write, and the counters and limits are kept when the write has been made,
// on the user interface thread both. One file has one write at a time, in the order asked for.
#include "project/runstore.h"

#include <chrono>

#include "platform/thread.h"
#include "project/quarndoc.h"
#include "project/store.h"

namespace
{

// Writers at most: the disk's own pace, not a thread per file.
const int kWriters = 4;
// A writer out of work spins this long for the next job before it sleeps (microseconds).
const int kSpinUs = 200;

void Write(CStoreJob& job)
{
    job.ok = store::WriteBelowFolder(job.folder.GetText(), job.relative, job.body.GetData(),
                                     static_cast<size_t>(job.body.GetLength()),
                                     job.spill.IsEmpty() ? nullptr : job.spill.GetText(), job.oldSize, job.newSize);
}

} // namespace

// ---- The writers ----

bool CStoreWriters::Submit(const std::shared_ptr<CStoreJob>& job)
{
    std::unique_lock<std::mutex> hold = spinwait::HoldSoon(m_lock);
    m_jobs.push_back(job);
    m_spinners.SetQueued(m_jobs.size());
    if (m_idle > 0) {
        // A spinning writer takes the job without being woken.
        const bool wake = m_spinners.NeedWake(m_jobs.size());
        hold.unlock();
        if (wake)
            m_wake.notify_one();
        return true;
    }
    if (m_writers >= kWriters)
        return true;
    ++m_writers;
    hold.unlock();
    // The thread keeps this object alive while it runs, whatever the document does meanwhile.
    std::shared_ptr<CStoreWriters> self = shared_from_this();
    if (StartWorkerThread([self]() { self->Loop(); }))
        return true;
    hold.lock();
    --m_writers;
    if (m_writers > 0)
        return true;
    m_jobs.pop_back();
    m_spinners.SetQueued(m_jobs.size());
    return false;
}

void CStoreWriters::Loop()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        if (m_jobs.empty()) {
            if (m_closed)
                break;
            // A writer left without work for a while ends; the next job starts another.
            ++m_idle;
            m_spinners.Spin(hold, kSpinUs, [this] { return !m_jobs.empty(); });
            const bool woken =
                m_wake.wait_for(hold, std::chrono::seconds(2), [this] { return !m_jobs.empty() || m_closed; });
            --m_idle;
            if (!woken)
                break;
            continue;
        }
        std::shared_ptr<CStoreJob> job = m_jobs.front();
        m_jobs.pop_front();
        m_spinners.SetQueued(m_jobs.size());
        hold.unlock();
        Write(*job);
        Land(job);
        spinwait::LockSoon(hold);
    }
    --m_writers;
}

void CStoreWriters::WriteAndLand(const std::shared_ptr<CStoreJob>& job)
{
    Write(*job);
    Land(job);
}

void CStoreWriters::Land(const std::shared_ptr<CStoreJob>& job)
{
    std::unique_lock<std::mutex> hold = spinwait::HoldSoon(m_lock);
    const bool first = m_done.empty();
    m_done.push_back(job);
    if (first) {
        hold.unlock();
        PostMessage(m_reply, WM_STORE_DONE, 0, 0);
    }
}

void CStoreWriters::TakeDone(std::vector<std::shared_ptr<CStoreJob>>& out)
{
    std::lock_guard<std::mutex> hold(m_lock);
    out.swap(m_done);
    m_done.clear();
}

void CStoreWriters::Close()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_closed = true;
    }
    m_wake.notify_all();
}

// ---- The document ----

void CQuarnDoc::StoreDuringRun(CBuf& body, CAddrRec& rec, bool rescan, const char* spillPath)
{
    // Short names are read from the stored files while the run goes on: those stores stay in step.
    if (!GetRunWindow() || m_settings.GetFlag(PS_SHORT_NAMES)) {
        StoreRetrievedFile(body, rec, rescan, spillPath);
        return;
    }
    auto job = std::make_shared<CStoreJob>();
    if (!PrepareStore(body, rec, spillPath, job->relative))
        return;
    job->record = rec.GetIndex();
    job->rescan = rescan;
    job->folder.Assign(GetProjectFolder());
    job->body.Attach(body);
    job->spill.Assign(spillPath ? spillPath : "");
    CRunStores& s = m_stores;
    if (s.busy.count(job->record)) {
        s.waiting[job->record] = job; // a later write of the same file replaces one not yet begun
        return;
    }
    s.busy.insert(job->record);
    BeginStore(job);
}

void CQuarnDoc::BeginStore(const std::shared_ptr<CStoreJob>& job)
{
    CRunStores& s = m_stores;
    if (!s.writers)
        s.writers = std::make_shared<CStoreWriters>(GetRunWindow());
    ++s.inFlight;
    // A worker that waits for the message being handled makes the write once it is answered, as
    // it is woken then anyway; otherwise a writer thread takes it.
    std::shared_ptr<CStoreWriters> writers = s.writers;
    if (RunAfterSendOnSender([writers, job] { writers->WriteAndLand(job); }))
        return;
    if (!s.writers->Submit(job)) {
        Write(*job); // no writer thread: the write is made here
        FinishStore(job);
    }
}

void CQuarnDoc::OnStoresDone()
{
    if (!m_stores.writers)
        return;
    std::vector<std::shared_ptr<CStoreJob>> done;
    m_stores.writers->TakeDone(done);
    for (const std::shared_ptr<CStoreJob>& job : done)
        FinishStore(job);
}

void CQuarnDoc::FinishStore(const std::shared_ptr<CStoreJob>& job)
{
    CRunStores& s = m_stores;
    --s.inFlight;
    if (job->ok)
        AccountStore(job->rescan, job->oldSize, job->newSize);
    auto next = s.waiting.find(job->record);
    if (next == s.waiting.end()) {
        s.busy.erase(job->record);
        return;
    }
    std::shared_ptr<CStoreJob> later = next->second;
    s.waiting.erase(next);
    BeginStore(later);
}

bool CQuarnDoc::IsStoring(int record) const
{
    return m_stores.busy.count(record) != 0;
}
