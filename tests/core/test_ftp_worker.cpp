// ctest-label: thread
// FTP addresses run through the connection manager on worker threads, reporting to a recording
// owner window: the states and the server's address in order, a large file spilled to a
// temporary file, and a dialogue cut short by a stop or the time-out sweep.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "tests/core/connharness.h"
#include "tests/core/fakeftp.h"
#include "tests/support/ftpservers.h"
#include "tests/support/testenv.h"

namespace
{

using quarntest::DoneRecord;
using quarntest::Event;
using quarntest::Recorder;
using quarntest::Request;

// Every test here works on the one global connection manager, so it is reset on both sides of a
// test. TearDown stops whatever still runs before that reset, since a dialogue with m_silent would
// not end by itself.
class FtpWorkerTest : public testing::Test
{
protected:
    void SetUp() override { quarntest::ResetManager(); }
    void TearDown() override
    {
        theConnectionManager.StopAll();
        rec.WaitDone(rec.done.size(), 5000);
        quarntest::ResetManager();
    }

    // Starts a request to the scripted server, which never answers the given command, and pumps
    // until the dialogue has begun (state REQUESTING seen); the connection, or null.
    CConnection* StartSilentAt(const char* verb)
    {
        m_silent.replies[verb] = "";
        if (!m_silent.Start())
            return nullptr;
        Request r;
        r.url = m_silent.Url("/f.txt");
        r.owner = rec.hwnd();
        EXPECT_TRUE(quarntest::StartRequest(r));
        CConnection* conn = nullptr;
        // The states arrive as messages to the window of rec, so the loop has to be pumped for
        // them to be recorded. Each pass searches all events again; if REQUESTING never comes,
        // conn stays null and the caller's ASSERT_NE fails.
        quarntest::RunLoopUntil([&] {
            for (const Event& e : rec.events)
                if (e.msg == WM_CONN_STATE && e.lParam == CONN_REQUESTING)
                    conn = e.conn;
            return conn != nullptr;
        });
        return conn;
    }

    quarntest::FakeFtpServer m_silent;
    Recorder rec;
};

std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    // The factor alone repeats every 256 bytes; i / 1000 shifts the pattern each thousand, so that
    // misplaced blocks show. Bytes 1 and 257 are both 131, but byte 1025 is 132.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + i / 1000) & 0xFF);
    return s;
}

TEST_F(FtpWorkerTest, LargeFileSpillsAndTheStatesArriveInOrder)
{
    quarntest::TempDir tmp;
    const std::string root = tmp.File("root");
    std::filesystem::create_directories(root);
    ASSERT_TRUE(quarntest::WriteFile(root + "/big.bin", Pattern(300000)));
    quarntest::VsftpdServer server;
    ASSERT_TRUE(server.Start(root, "Worker test.\nSecond line.\n")) << server.Log();

    Request r;
    r.url = "ftp://localhost:" + std::to_string(server.Port()) + root + "/big.bin";
    r.spillFolder = tmp.File("spill");
    // The file is three times this limit, so its body cannot stay in memory and has to go to a
    // file in spillFolder.
    r.memoryLimit = 100000;
    DoneRecord d = quarntest::Fetch(r, rec, 20000);
    ASSERT_NE(d.conn, nullptr);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.contentType, "");
    // Once spilled, the data is found only through spillPath, while received still counts all
    // 300000 bytes.
    EXPECT_TRUE(d.body.empty());
    EXPECT_EQ(d.received, 300000u);
    EXPECT_NE(d.lastModified.GetTime(), 0);
    ASSERT_FALSE(d.spillPath.empty());
    EXPECT_EQ(std::filesystem::path(d.spillPath).filename().string().rfind("kvd", 0), 0u) << d.spillPath;
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing both 300000-byte
    // strings.
    EXPECT_TRUE(quarntest::ReadFile(d.spillPath) == Pattern(300000));
    std::filesystem::remove(d.spillPath);

    const std::vector<Event> ev = rec.EventsOf(d.conn);
    EXPECT_GE(CheckConnectByNameSequence(ev), 0);
    int addrReports = 0;
    for (const Event& e : ev)
        addrReports += e.msg == WM_CONN_SERVER_ADDR;
    EXPECT_EQ(addrReports, 1);
}

TEST_F(FtpWorkerTest, FolderListingArrivesAsPlainText)
{
    quarntest::TempDir tmp;
    const std::string root = tmp.File("root");
    std::filesystem::create_directories(root + "/pub");
    ASSERT_TRUE(quarntest::WriteFile(root + "/pub/readme.txt", "read me"));
    quarntest::VsftpdServer server;
    ASSERT_TRUE(server.Start(root, "Hello.\n")) << server.Log();
    Request r;
    // The closing slash names a folder, whose listing comes back as a text/plain body; the file
    // fetched above has no content type.
    r.url = server.BaseUrl() + "/pub/";
    DoneRecord d = quarntest::Fetch(r, rec, 20000);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.contentType, "text/plain");
    EXPECT_NE(d.body.find("readme.txt"), std::string::npos) << d.body;
}

TEST_F(FtpWorkerTest, StopAllCutsAWaitingDialogueShort)
{
    ASSERT_NE(StartSilentAt("PASS"), nullptr);
    const auto start = std::chrono::steady_clock::now();
    theConnectionManager.StopAll();
    ASSERT_TRUE(rec.WaitDone(1, 5000));
    // The server never answers PASS, so a quick end can only come from the stop; the clock starts
    // once the dialogue is already waiting.
    EXPECT_LT(quarntest::MsSince(start), 1000);
    EXPECT_EQ(rec.done[0].status, RS_ABORTED);
    EXPECT_TRUE(rec.done[0].body.empty());
}

TEST_F(FtpWorkerTest, TimeOutSweepRecordsTheTimeOut)
{
    CConnection* conn = StartSilentAt("USER");
    ASSERT_NE(conn, nullptr);
    const CTime changed(conn->m_stateTime.load());
    // The sweep is handed a made-up present, 361 seconds after the last state change against a
    // limit of 360, so the test need not wait. The result 1 is the one connection that ran out of
    // time.
    EXPECT_EQ(theConnectionManager.CheckTimeouts(changed + CTimeSpan(361), 360, true), 1);
    ASSERT_TRUE(rec.WaitDone(1, 5000));
    EXPECT_EQ(rec.done[0].status, RS_TIMED_OUT);
}

} // namespace
