// ctest-label: thread
// End to end: a server-side map on nginx (127.0.0.1) answers the probes with redirects; the
// probes go out through the connection manager on worker threads, the answers fill the grid as
// the result processing does, and the grid gives the expected areas.
#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "core/page/imagemap.h"
#include "platform/message.h"
#include "tests/support/servers.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{

// x 15 ... 285 are columns 0 to 9; y 15 ... 225 rows 0 to 7 (step 30).
const char kMapLocation[] = R"(
    location = /cgi/map {
        if ($args ~ "^615,") { return 204; }
        if ($args ~ "^(15|45|75|105|135|165|195|225|255|285),465$") { return 302 /page.html; }
        if ($args ~ "^(15|45|75|105|135|165|195|225|255|285),") { return 302 /left.html; }
        if ($args ~ ",(15|45|75|105|135|165|195|225)$") { return 302 /right-top.html; }
        return 302 /right-bottom.html;
    }
)";

std::string Area(int l, int t, int r, int b, const std::string& href)
{
    return "<AREA SHAPE=RECT COORDS=" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
           std::to_string(b) + " HREF=\"" + href + "\" kvdabs=\"" + href + "\">";
}

struct ProbeRun {
    CMapProbeGrid grid;
    std::string pageText; // the page that holds the map
    int done = 0;
    int redirects = 0;
};

TEST(ImageMapHttp, ProbesAnsweredWithRedirectsGiveTheAreas)
{
    quarntest::TempDir root("quarn-imagemap");
    ASSERT_TRUE(quarntest::WriteFile(root.File("page.html"), "<a href=/cgi/map><img src=m.gif ismap></a>"));
    quarntest::NginxServer nginx;
    ASSERT_TRUE(nginx.Start(root.Path(), kMapLocation)) << nginx.Log();
    const std::string base = nginx.BaseUrl();

    const int step = 30;
    ProbeRun run;
    run.pageText = base + "/page.html";
    RebuildMapProbeGrid(run.grid, GetMapProbeColumns(step), GetMapProbeRows(step));

    // The answer rules of the result processing for a probe.
    HWND owner = CreateMessageTarget([&run](UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
        if (msg != WM_CONN_DONE)
            return 0;
        CConnection* conn = reinterpret_cast<CConnection*>(wParam);
        CBuf target = conn->m_redirect.GetText();
        bool redirect = conn->m_status >= 300 && conn->m_status <= 399 && conn->m_status != 304;
        if (redirect && !target.Equals(run.pageText.c_str())) {
            SetMapProbeCellText(run.grid, conn->m_probeX, conn->m_probeY, target.GetText());
            ++run.redirects;
        } else {
            SetMapProbeCellText(run.grid, conn->m_probeX, conn->m_probeY, nullptr);
        }
        ++run.done;
        return 0;
    });
    ASSERT_NE(owner, HWND(0));

    CUrl map((base + "/cgi/map").c_str(), theDefaultUrl, false);
    ASSERT_EQ(map.GetScheme(), SCHEME_HTTP);
    const int total = GetMapProbeColumns(step) * GetMapProbeRows(step);
    int x = 0, y = 0, started = 0;
    bool more = FirstMapProbePoint(x, y, step);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((more || run.done < started) && std::chrono::steady_clock::now() < deadline) {
        // At most ten probes under way, as the run's connection limit allows.
        while (more && started - run.done < 10) {
            CUrl probe = MakeMapProbeAddress(map, x, y);
            CConnectionRequest request;
            request.url = probe;
            request.ownerWnd = owner;
            request.tag = 7;
            request.referer = run.pageText.c_str();
            request.userAgent = "quarn-test";
            request.maxSize = 1;
            request.probeX = GetMapProbeCell(x, step);
            request.probeY = GetMapProbeCell(y, step);
            ASSERT_TRUE(theConnectionManager.StartConnection(request));
            ++started;
            more = NextMapProbePoint(x, y, step);
        }
        WaitAndPumpMessages(50);
    }
    // Let the last workers remove themselves before the owner goes.
    for (int i = 0; i < 100 && theConnectionManager.GetCount() > 0; ++i)
        WaitAndPumpMessages(20);
    DestroyMessageTarget(owner);

    ASSERT_EQ(started, total);
    ASSERT_EQ(run.done, total) << nginx.Log();
    // Every cell but column 20 (no redirect) and the left half's last row (back to the page).
    EXPECT_EQ(run.redirects, total - 16 - 10);

    CBuf areas;
    CBufArray targets;
    BuildClientMapAreas(run.grid, step, areas, targets);
    EXPECT_EQ(std::string(areas.GetData(), static_cast<size_t>(areas.GetLength())),
              Area(0, 0, 300, 450, base + "/left.html") + Area(300, 0, 600, 240, base + "/right-top.html") +
                  Area(300, 240, 600, 480, base + "/right-bottom.html"));
    ASSERT_EQ(targets.GetCount(), 3);
    EXPECT_TRUE(targets[0].Equals((base + "/left.html").c_str()));
}

} // namespace
