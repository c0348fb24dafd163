// A worker thread that sends one message to a target and blocks in it; for the tests of what
// releases such a sender. No loop runs while it is started, so its message stays queued.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/message.h"

namespace quarntest
{

class BlockedSender
{
public:
    // Returns once the worker has had time to queue its message and block.
    explicit BlockedSender(HWND hwnd)
    {
        m_thread = std::thread([this, hwnd]() {
            m_sending = true;
            m_result = SendMessage(hwnd, WM_USER + 1, 0, 0);
        });
        while (!m_sending)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ~BlockedSender()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    BlockedSender(const BlockedSender&) = delete;
    BlockedSender& operator=(const BlockedSender&) = delete;

    // Waits at most timeoutMs for the send to return; its result, or -1 while it is still blocked.
    LRESULT Result(int timeoutMs)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_result == -1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_result != -1 && m_thread.joinable())
            m_thread.join();
        return m_result;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_sending{false};
    std::atomic<LRESULT> m_result{-1};
};

} // namespace quarntest
