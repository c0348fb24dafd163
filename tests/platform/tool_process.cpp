// The second process of the process tests. Modes:
//   report FILE ...             appends what it was started with to FILE: its arguments,
//                               QUARN_SHOWCMD, QUARN_TEST_VAR, the descriptors it inherited beyond
//                               0-2 and its scheduling policy; then writes "text on stdout" and
//                               "text on stderr" to its outputs
//   exit N | signal N           ends with exit code N, or by signal N
//   sleep MS                    sleeps, then exits 0
//   instance NAME LOG [SHOWS]   one copy of a program: as the first instance it appends "ready" to
//                               LOG, then "show W L" for every show request, and ends normally after
//                               SHOWS of them (default: never); as a later one it asks the first to
//                               show itself and exits 0 when that was answered, 3 when not
//   second NAME                 a later copy only: as instance, but exits 8 at once when it finds
//                               itself the first
//   request-as UID NAME         becomes user UID, then sends "show" to NAME's socket: exit 0 when it
//                               was answered "ok", 3 when it was closed unanswered, 7 when it could
//                               not connect, 4 when the user cannot be taken
#include <QCoreApplication>

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "platform/message.h"
#include "platform/process.h"
#include "tests/platform/rawrequest.h"
#include "tests/support/procinfo.h"

namespace
{

constexpr UINT kShowMsg = WM_USER + 17;

bool Append(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

int Report(int argc, char** argv)
{
    const int inherited = quarntest::InheritedDescriptors();
    std::string record = "RUN\n";
    for (int i = 0; i < argc; ++i)
        record += quarntest::RecordField("arg", argv[i]);
    const char* show = std::getenv("QUARN_SHOWCMD");
    record += quarntest::RecordField("show", show ? show : "(unset)");
    const char* var = std::getenv("QUARN_TEST_VAR");
    record += quarntest::RecordField("var", var ? var : "(unset)");
    record += quarntest::RecordField("inherited", std::to_string(inherited));
    record += quarntest::RecordField("policy", std::to_string(sched_getscheduler(0)));
    record += "END\n";
    if (!Append(argv[2], record))
        return 2;
    std::fputs("text on stdout\n", stdout);
    std::fflush(stdout);
    std::fputs("text on stderr\n", stderr);
    return 0;
}

int Instance(int argc, char** argv, bool secondOnly)
{
    QCoreApplication app(argc, argv);
    const std::string name = argv[2], log = secondOnly ? std::string() : argv[3];
    const int wanted = argc > 4 ? std::atoi(argv[4]) : -1;
    CSingleInstance instance(name);
    const InstanceState state = instance.Acquire();
    if (state == InstanceState::OtherRuns)
        return CSingleInstance::RequestShow(name, 20000) ? 0 : 3;
    if (state != InstanceState::First)
        return 5;
    if (secondOnly)
        return 8;
    int shows = 0;
    const HWND window = CreateMessageTarget([&](UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg != kShowMsg)
            return 0;
        Append(log, "show " + std::to_string(wParam) + " " + std::to_string(lParam) + "\n");
        if (++shows == wanted)
            QCoreApplication::quit();
        return 1;
    });
    if (!window || !instance.Listen(window, kShowMsg, 7, 0x201))
        return 6;
    Append(log, "ready\n");
    const int rc = QCoreApplication::exec();
    DestroyMessageTarget(window);
    return rc;
}

int RequestAs(char** argv)
{
    const uid_t uid = static_cast<uid_t>(std::atol(argv[2]));
    if (setgid(static_cast<gid_t>(uid)) != 0 || setuid(uid) != 0 || geteuid() != uid)
        return 4;
    std::string answer;
    if (!RawRequest(CSingleInstance::SocketPath(argv[3]), "show\n", answer))
        return 7;
    return answer == "ok\n" ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    if (mode == "report" && argc >= 3)
        return Report(argc, argv);
    if (mode == "exit" && argc >= 3)
        return std::atoi(argv[2]);
    if (mode == "signal" && argc >= 3) {
        raise(std::atoi(argv[2]));
        return 2;
    }
    if (mode == "sleep" && argc >= 3) {
        usleep(static_cast<useconds_t>(std::atol(argv[2]) * 1000));
        return 0;
    }
    if (mode == "instance" && argc >= 4)
        return Instance(argc, argv, false);
    if (mode == "second" && argc >= 3)
        return Instance(argc, argv, true);
    if (mode == "request-as" && argc >= 4)
        return RequestAs(argv);
    return 2;
}
