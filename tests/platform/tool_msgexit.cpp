// Ends its application object while a worker is blocked in a send to a target of the main thread.
// Prints the worker's result ("released 0") and exits 0 when the worker was let go.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/message.h"
#include "tests/platform/blocked_sender.h"

int main(int argc, char** argv)
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    HWND hwnd = CreateMessageTarget([](UINT, WPARAM, LPARAM) -> LRESULT { return 5; });
    quarntest::BlockedSender sender(hwnd);
    app.reset(); // the program ends without handling its message
    LRESULT result = sender.Result(5000);
    if (result == -1) {
        std::printf("still blocked\n");
        std::fflush(stdout);
        std::_Exit(2);
    }
    std::printf("released %ld, later send %ld\n", static_cast<long>(result),
                static_cast<long>(SendMessage(hwnd, WM_USER + 1, 0, 0)));
    return 0;
}
