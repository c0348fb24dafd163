// Round trips of blocking cross-thread sends to a target on the main thread, in rounds: one sender,
// then eight overlapping senders, each sending 20,000 messages. Beside them in every round the same
// exchanges go through Qt's own blocking queued call (QMetaObject::invokeMethod with
// Qt::BlockingQueuedConnection), what a Qt program would use instead. Every message is checked:
// the handler sees each sender's messages once and in order, and each sender gets back the answer
// computed from its own message. Prints wall and CPU time (all threads) per message.
//
// Usage: bench_platform_message [--rounds N]   (at least 5)
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "bench/roundstats.h"
#include "platform/message.h"

namespace
{

const int kPerSender = 20000;

LRESULT Answer(WPARAM sender, LPARAM sequence)
{
    return static_cast<LRESULT>(sender) * 1000003 + sequence + 1;
}

// What the handler saw: per sender the last sequence number; out-of-order or lost messages count.
struct Ledger {
    std::vector<long> last;
    long handled = 0, outOfOrder = 0;
    void Reset(int senders)
    {
        last.assign(static_cast<size_t>(senders), -1);
        handled = outOfOrder = 0;
    }
    LRESULT Handle(WPARAM sender, LPARAM sequence)
    {
        ++handled;
        if (sender >= last.size() || sequence != last[sender] + 1)
            ++outOfOrder;
        else
            last[sender] = sequence;
        return Answer(sender, sequence);
    }
    bool Complete(int senders) const
    {
        if (outOfOrder != 0 || handled != static_cast<long>(senders) * kPerSender)
            return false;
        for (long l : last)
            if (l != kPerSender - 1)
                return false;
        return true;
    }
};

// Starts the senders, runs the main thread's loop until they are done, and checks every answer.
// send(sender, sequence) makes one blocking exchange and returns the answer.
void Run(int senders, const std::function<LRESULT(int, int)>& send, bench::Phase& phase)
{
    std::atomic<int> finished{0};
    std::atomic<long> wrongAnswers{0};
    phase.Start();
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&, s]() {
            for (int i = 0; i < kPerSender; ++i)
                if (send(s, i) != Answer(static_cast<WPARAM>(s), i))
                    ++wrongAnswers;
            ++finished;
        });
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&]() {
        if (finished == senders)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    for (auto& t : threads)
        t.join();
    phase.Stop();
    bench::Require(wrongAnswers == 0, "every sender gets the answer to its own message");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = bench::Rounds(argc, argv);
    Ledger ledger;
    HWND hwnd = CreateMessageTarget(
        [&](UINT msg, WPARAM w, LPARAM l) -> LRESULT { return msg == WM_USER + 1 ? ledger.Handle(w, l) : 0; });
    QObject receiver; // lives on the main thread, as the target does
    auto viaSendMessage = [&](int s, int i) { return SendMessage(hwnd, WM_USER + 1, static_cast<WPARAM>(s), i); };
    auto viaQt = [&](int s, int i) {
        LRESULT result = 0;
        QMetaObject::invokeMethod(
            &receiver, [&]() { return ledger.Handle(static_cast<WPARAM>(s), i); }, Qt::BlockingQueuedConnection,
            &result);
        return result;
    };

    const double perMessage1 = 1e6 / kPerSender, perMessage8 = 1e6 / (8.0 * kPerSender);
    bench::Phase send1("SendMessage, 1 sender", "us/message", perMessage1);
    bench::Phase send8("SendMessage, 8 senders", "us/message", perMessage8);
    bench::Phase qt1("Qt blocking queued call, 1 sender", "us/message", perMessage1);
    bench::Phase qt8("Qt blocking queued call, 8 senders", "us/message", perMessage8);
    struct Case {
        int senders;
        std::function<LRESULT(int, int)> send;
        bench::Phase* phase;
    } cases[] = {{1, viaSendMessage, &send1}, {8, viaSendMessage, &send8}, {1, viaQt, &qt1}, {8, viaQt, &qt8}};
    for (int round = 0; round < rounds; ++round) {
        for (Case& c : cases) {
            ledger.Reset(c.senders);
            Run(c.senders, c.send, *c.phase);
            bench::Require(ledger.Complete(c.senders), "the handler sees every message once, in order per sender");
        }
    }
    DestroyMessageTarget(hwnd);

    std::printf("dispatcher: %s\n", QAbstractEventDispatcher::instance()->metaObject()->className());
    bench::PrintHeader(rounds);
    std::printf("%d messages per sender; CPU time is the whole process's, every thread\n", kPerSender);
    for (const bench::Phase* p : {&send1, &send8, &qt1, &qt8})
        p->Print();
    return 0;
}
