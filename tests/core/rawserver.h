// A scripted raw listener on 127.0.0.1 for what real servers will not do on demand: it keeps the
// exact bytes of every request and answers each with the same script of byte pieces, each after
// its delay, then closes or holds the connection open until Stop. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarntest
{

struct RawStep {
    std::string bytes;
    int delayMs = 0; // before these bytes go out
};

class RawServer
{
public:
    // After the script: close the connection, or hold it open until Stop (or maxHoldMs).
    enum class End { Close, Hold };

    RawServer() = default;
    ~RawServer() { Stop(); }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    // Every "@PORT@" in the script becomes the listener's port. readRequest false: answers at
    // once without reading.
    bool Start(std::vector<RawStep> script, End end = End::Close, bool readRequest = true)
    {
        m_script = std::move(script);
        m_end = end;
        m_readRequest = readRequest;
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return false;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = 0;
        socklen_t len = sizeof sa;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_fd, 32) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return false;
        m_port = ntohs(sa.sin_port);
        for (RawStep& step : m_script)
            for (size_t at = step.bytes.find("@PORT@"); at != std::string::npos; at = step.bytes.find("@PORT@"))
                step.bytes.replace(at, 6, std::to_string(m_port));
        m_acceptor = std::thread([this] { AcceptLoop(); });
        return true;
    }

    void Stop()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            workers.swap(m_workers);
        }
        for (auto& t : workers)
            t.join();
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

    int Port() const { return m_port; }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int Accepted() const { return m_accepted.load(); }
    // The requests in the order their reading ended.
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_requests;
    }
    // Waits until n requests have been read, at most timeoutMs.
    bool WaitForRequests(size_t n, int timeoutMs) const
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            if (Requests().size() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Requests().size() >= n;
    }

    // Longest a held connection stays open.
    int maxHoldMs = 20000;

private:
    bool Stopping() const { return m_stop.load(); }

    void AcceptLoop()
    {
        while (!Stopping()) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_accepted;
            std::lock_guard<std::mutex> hold(m_mutex);
            m_workers.emplace_back([this, fd] { Serve(fd); });
        }
    }

    // Reads until the header's blank line, then until the client has been quiet for a moment
    // (a POST body and what follows it), at most two seconds in all.
    std::string ReadRequest(int fd)
    {
        std::string got;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        bool headerSeen = false;
        while (!Stopping() && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, headerSeen ? 60 : 20);
            if (r == 0) {
                if (headerSeen)
                    break;
                continue;
            }
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
            headerSeen = got.find("\r\n\r\n") != std::string::npos;
        }
        return got;
    }

    void SleepMs(int ms)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!Stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms < 5 ? ms : 5));
    }

    void Serve(int fd)
    {
        if (m_readRequest) {
            std::string request = ReadRequest(fd);
            std::lock_guard<std::mutex> hold(m_mutex);
            m_requests.push_back(request);
        }
        for (const RawStep& step : m_script) {
            if (step.delayMs)
                SleepMs(step.delayMs);
            if (Stopping())
                break;
            size_t off = 0;
            while (off < step.bytes.size()) {
                ssize_t n = send(fd, step.bytes.data() + off, step.bytes.size() - off, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                off += static_cast<size_t>(n);
            }
        }
        if (m_end == End::Hold) {
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxHoldMs);
            while (!Stopping() && std::chrono::steady_clock::now() < until) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 20) > 0) {
                    char buf[256];
                    if (recv(fd, buf, sizeof buf, 0) <= 0)
                        break; // the client went
                }
            }
        }
        close(fd);
    }

    std::vector<RawStep> m_script;
    End m_end = End::Close;
    bool m_readRequest = true;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<std::string> m_requests;
};

} // namespace quarntest
