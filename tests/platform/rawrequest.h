// A bare client of the single-instance socket, for the tests: it says exactly what it is given.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

// Connects to the socket at path, sends text, ends its side and reads the answer until the peer
// closes (at most waitMs). False when it cannot connect; answer then stays empty.
inline bool RawRequest(const std::string& path, const std::string& text, std::string& answer, int waitMs = 10000)
{
    answer.clear();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    if (!text.empty() && send(fd, text.data(), text.size(), MSG_NOSIGNAL) < 0) {
        close(fd);
        return true;
    }
    shutdown(fd, SHUT_WR);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0)
            break;
        char buffer[256];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}
