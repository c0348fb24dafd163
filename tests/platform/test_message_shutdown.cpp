// ctest-label: thread
// The end of the program releases blocked senders. Kept apart from the other message tests,
// since ShutdownMessages ends delivery for the rest of the process.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/message.h"
#include "tests/platform/blocked_sender.h"

namespace
{

TEST(MessageShutdown, DestroyingTheApplicationReleasesABlockedSender)
{
    QProcess tool;
    tool.start(QStringLiteral(QUARN_BINARY_DIR "/tests/tool_msgexit"), {});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.readAllStandardOutput().trimmed().toStdString(), "released 0, later send 0");
}

// Threads that left the pool after their jobs are joined when the program ends, even when no later
// job or EndIdleWorkerThreads came to join them (the thread checker fails the tool otherwise).
TEST(MessageShutdown, ThreadsThatLeftThePoolAreJoinedAtExit)
{
    QProcess tool;
    tool.start(QStringLiteral(QUARN_BINARY_DIR "/tests/tool_threadexit"), {});
    ASSERT_TRUE(tool.waitForFinished(30000));
    const std::string errors = tool.readAllStandardError().toStdString();
    EXPECT_EQ(errors.find("thread leak"), std::string::npos) << errors;
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.readAllStandardOutput().trimmed().toStdString(), "ran 24");
}

TEST(MessageShutdown, ShutdownReleasesBlockedSendersAndStopsDelivery)
{
    bool called = false;
    HWND hwnd = CreateMessageTarget([&](UINT, WPARAM, LPARAM) -> LRESULT {
        called = true;
        return 5;
    });
    ASSERT_NE(hwnd, 0u);
    quarntest::BlockedSender sender(hwnd);
    ShutdownMessages();
    EXPECT_EQ(sender.Result(5000), 0);
    EXPECT_FALSE(called);
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 0, 0), 0);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER + 1, 0, 0));
    std::atomic<LRESULT> late{-1};
    std::thread lateWorker([&]() { late = SendMessage(hwnd, WM_USER + 1, 0, 0); });
    lateWorker.join();
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(CreateMessageTarget([](UINT, WPARAM, LPARAM) -> LRESULT { return 1; }), 0u);
    PumpMessages();
    EXPECT_FALSE(called);
}

} // namespace
