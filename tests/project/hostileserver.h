// A scripted HTTP server on 127.0.0.1 for the hostile site: each path gets the raw answer bytes
// the test gives it (404 for others), and the exact bytes of every request are kept. One
// connection at a time; every wait is bounded.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/servers.h"

namespace quarntest
{

// Start gets the port, writes it into the answers and only then starts the thread that runs Loop.
// The answers must therefore be complete before Start and stay untouched afterwards, as Loop reads
// them without the lock. The lock guards only the kept requests, which Loop appends to while a
// test copies them.
class HostileServer
{
public:
    // "@PORT@" in an answer becomes the server's port.
    std::map<std::string, std::string> answers;

    bool Start()
    {
        m_fd = ListenOnLoopback(64, m_port);
        if (m_fd < 0)
            return false;
        for (auto& a : answers)
            a.second = Substitute(a.second, {{"PORT", std::to_string(m_port)}});
        m_thread = std::thread([this] { Loop(); });
        return true;
    }
    ~HostileServer()
    {
        // Loop must have ended before the listening socket is closed, or it would go on polling a
        // closed descriptor.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    int Port() const { return m_port; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_requests;
    }

private:
    void Loop()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The 50 ms limit brings the loop back to m_stop; a wait without end would hang the
            // destructor's join.
            if (poll(&p, 1, 50) <= 0)
                continue;
            int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            std::string request;
            char block[4096];
            // A silent client is dropped after 100 waits of 100 ms, about 10 seconds. Each read
            // uses up a round too.
            for (int rounds = 0; rounds < 100 && request.find("\r\n\r\n") == std::string::npos; ++rounds) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 100) <= 0)
                    continue;
                ssize_t n = read(c, block, sizeof block);
                if (n <= 0)
                    break;
                request.append(block, static_cast<size_t>(n));
            }
            {
                // Kept before the answer is written, so a client that has its answer finds its
                // request in Requests. A connection that sent nothing adds an empty string.
                std::lock_guard<std::mutex> hold(m_lock);
                m_requests.push_back(request);
            }
            // For "GET /a.html HTTP/1.0" the spaces are at 3 and 11, so 7 characters from 4 on
            // give "/a.html". A query stays part of the key.
            const size_t sp = request.find(' ');
            const std::string path =
                sp == std::string::npos ? "" : request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
            auto it = answers.find(path);
            const std::string answer = it != answers.end()
                                           ? it->second
                                           : std::string("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n");
            size_t sent = 0;
            while (sent < answer.size()) {
                ssize_t n = write(c, answer.data() + sent, answer.size() - sent);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
};

} // namespace quarntest
