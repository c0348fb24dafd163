// One running copy per user: the lock file and the local socket that wakes the running copy
// (process.h).
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/datetime.h"
#include "platform/fileops.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace
{

const char kRequest[] = "show";
const char kAnswer[] = "ok\n";
// How long a connected peer may take to say what it wants; it holds up no one but other peers.
constexpr int kRequestWaitMs = 2000;
constexpr size_t kMaxRequest = 64;

// A socket address for a path. One too long for sun_path is reached through the folder's open
// descriptor (/proc/self/fd/N/name), which folder must keep open while the address is used.
bool SocketAddress(const std::string& path, sockaddr_un& address, socklen_t& length, int& folder)
{
    folder = -1;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string name = path;
    if (name.size() >= sizeof address.sun_path) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return false;
        folder = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return false;
        name = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
        if (name.size() >= sizeof address.sun_path) {
            close(folder);
            folder = -1;
            return false;
        }
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    return true;
}

// Writes every byte, waiting at most until the deadline.
bool SendAll(int fd, const char* data, size_t size, long long deadline)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        const long long left = deadline - GetMonotonicMs();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

// Reads until the peer ends its data, a newline or the limit, waiting at most until the
// deadline. False on a time-out or an error.
bool ReadLine(int fd, std::string& text, long long deadline)
{
    text.clear();
    for (;;) {
        const long long left = deadline - GetMonotonicMs();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char buffer[kMaxRequest];
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<size_t>(n));
        if (text.find('\n') != std::string::npos || text.size() > kMaxRequest)
            return true;
    }
}

} // namespace

CSingleInstance::CSingleInstance(std::string name) : m_name(std::move(name))
{
}

CSingleInstance::~CSingleInstance()
{
    if (m_server.joinable()) {
        const uint64_t one = 1;
        if (write(m_wakeFd, &one, sizeof one) != sizeof one) {
            // an eventfd write fails only on overflow: the server is awake anyway
        }
        m_server.join();
    }
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    if (m_listenFd >= 0) {
        close(m_listenFd);
        unlink(SocketPath(m_name).c_str()); // still ours: the lock is held until below
    }
    if (m_lockFd >= 0)
        close(m_lockFd); // gives the lock up; the file stays, so no later start races a new one
}

std::string CSingleInstance::Folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        return runtime;
    return RegStoreFolder();
}

std::string CSingleInstance::LockPath(const std::string& name)
{
    return Folder() + "/" + name + ".lock";
}

std::string CSingleInstance::SocketPath(const std::string& name)
{
    return Folder() + "/" + name + ".socket";
}

InstanceState CSingleInstance::Acquire()
{
    if (m_state)
        return *m_state;
    m_state = InstanceState::Unavailable;
    if (m_name.empty() || m_name.find('/') != std::string::npos || m_name.find('\0') != std::string::npos)
        return *m_state;
    const std::string folder = Folder();
    if (!fileops::MakeFolderPath(folder.c_str(), 0700))
        return *m_state;
    m_lockFd = open(LockPath(m_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return *m_state;
    int locked;
    do {
        locked = flock(m_lockFd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(m_lockFd);
        m_lockFd = -1;
        if (held)
            m_state = InstanceState::OtherRuns;
        return *m_state;
    }
    m_state = InstanceState::First;

    // A socket file left by a copy that died is no one's now.
    const std::string socketPath = SocketPath(m_name);
    unlink(socketPath.c_str());
    sockaddr_un address;
    socklen_t length = 0;
    int folderFd = -1;
    if (!SocketAddress(socketPath, address, length, folderFd))
        return *m_state;
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The folder is the user's alone, and every peer's uid is checked; the mode is one more fence.
    const bool bound = m_listenFd >= 0 && bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       chmod(address.sun_path, 0600) == 0;
    if (folderFd >= 0)
        close(folderFd);
    if (!bound || listen(m_listenFd, 8) != 0) {
        if (m_listenFd >= 0)
            close(m_listenFd);
        m_listenFd = -1;
    }
    return *m_state;
}

bool CSingleInstance::Listen(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_listenFd < 0 || m_server.joinable())
        return false;
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return false;
    m_window = window;
    m_msg = msg;
    m_wParam = wParam;
    m_lParam = lParam;
    try {
        m_server = std::thread([this] { Serve(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CSingleInstance::Serve()
{
    for (;;) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents)
            return;
        const int connection = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection >= 0) {
            Answer(connection);
            close(connection);
        }
    }
}

void CSingleInstance::Answer(int connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        peer.uid != geteuid())
        return;
    const long long deadline = GetMonotonicMs() + kRequestWaitMs;
    std::string request;
    if (!ReadLine(connection, request, deadline))
        return;
    if (!request.empty() && request.back() == '\n')
        request.pop_back();
    if (request != kRequest)
        return;
    if (PostMessage(m_window, m_msg, m_wParam, m_lParam))
        SendAll(connection, kAnswer, sizeof kAnswer - 1, deadline);
}

bool CSingleInstance::RequestShow(const std::string& name, int timeoutMs)
{
    const long long deadline = GetMonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0);
    sockaddr_un address;
    socklen_t length = 0;
    int folderFd = -1;
    if (!SocketAddress(SocketPath(name), address, length, folderFd))
        return false;
    bool answered = false;
    // The running copy may hold the lock and not listen yet: try again until the deadline.
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            std::string reply;
            const std::string request = std::string(kRequest) + "\n";
            answered = SendAll(fd, request.data(), request.size(), deadline) && ReadLine(fd, reply, deadline) &&
                       reply == kAnswer;
            close(fd);
            break;
        }
        close(fd);
        if (GetMonotonicMs() + 50 >= deadline)
            break;
        usleep(50 * 1000);
    }
    if (folderFd >= 0)
        close(folderFd);
    return answered;
}
