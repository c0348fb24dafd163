// Round trips of blocking cross-thread sends to a target on the main thread: one sender, then
// eight overlapping senders. Prints microseconds per message.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/message.h"

namespace
{

double Run(HWND hwnd, int senders, int perSender)
{
    std::atomic<int> finished{0};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&, s]() {
            for (int i = 0; i < perSender; ++i)
                SendMessage(hwnd, WM_USER + 1, s, i);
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
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    return us / (senders * perSender);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long sum = 0;
    HWND hwnd = CreateMessageTarget([&](UINT, WPARAM w, LPARAM l) -> LRESULT {
        sum += static_cast<long>(w) + l;
        return 1;
    });
    std::printf("dispatcher: %s\n", QAbstractEventDispatcher::instance()->metaObject()->className());
    std::printf("1 sender:  %.1f us per message\n", Run(hwnd, 1, 20000));
    std::printf("8 senders: %.1f us per message\n", Run(hwnd, 8, 20000));
    DestroyMessageTarget(hwnd);
    return sum == 0;
}
