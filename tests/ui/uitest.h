// Support for the main program's window tests: a private profile for each test, message boxes
// answered and recorded instead of shown, and the application started and ended as the program
// does it (with the idle processing of its loop, driven by the test).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "platform/gui/app.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/tray.h"
#include "platform/message.h"
#include "platform/registry.h"
#include "project/quarndoc.h"
#include "tests/support/gui/guitest.h"
#include "tests/support/testenv.h"
#include "ui/app.h"
#include "ui/mainframe.h"
#include "ui/resources.h"

namespace quarntest
{

// Writes a project file with these starting addresses (in-domain depth 5, same server); prepare
// may change its settings first.
inline bool WriteProject(const std::string& path, const std::vector<std::string>& addresses,
                         const std::function<void(CQuarnDoc&)>& prepare = nullptr)
{
    CQuarnDoc doc;
    for (const std::string& address : addresses) {
        CUrl url(address.c_str(), theDefaultUrl, false);
        bool isNew = false;
        const int index = doc.m_db.Add(url, LINK_HREF, ADDR_NONE, &isNew);
        if (index < 0)
            return false;
        doc.m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "", 5, 0, static_cast<DWORD>(index)));
    }
    // No wait between requests to one server: a test has no server to spare.
    doc.m_settings.SetNumber(PS_SERVER_WAIT, 0);
    if (prepare)
        prepare(doc);
    return doc.OnSaveDocument(path.c_str());
}

// Runs an outermost event loop (where idle processing happens) until the condition holds or the
// time runs out; true when it held.
inline bool RunLoopUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool held = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (condition()) {
            held = true;
            loop.quit();
        } else if (clock.elapsed() > timeoutMs) {
            loop.quit();
        }
    });
    poll.start(5);
    loop.exec();
    return held;
}

class TestApp : public CQuarnApp
{
public:
    TestApp()
    {
        // A failed connect makes a run probe two addresses: here they stay on this machine.
        m_probeAddress[0] = "http://127.0.0.1:1/";
        m_probeAddress[1] = "http://127.0.0.1:2/";
    }
    bool socketsStart = true;
    bool objectLinkingStarts = true;
    int quits = 0;
    // The test's loops go on after the window closed.
    void QuitMessageLoop() override { ++quits; }

protected:
    bool StartSockets() override { return socketsStart; }
    bool InitObjectLinking() override { return objectLinkingStarts; }
};

struct ShownBox {
    std::string text;
    unsigned type;
};

class UiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegStoreDeleteKey(HKEY_CURRENT_USER, "Software");
        RegStoreDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE");
        unsetenv("QUARN_SHOWCMD");
        InstallQuarnResources();
        CTrayIcon::OverrideTrayAvailable(0);
        SetMessageBoxHook([this](const QString& text, unsigned type) {
            boxes.push_back({text.toStdString(), type});
            return boxAnswer;
        });
    }

    void TearDown() override
    {
        Finish();
        SetMessageBoxHook(MessageBoxHook());
        SetModalDriver(ModalDriver());
        SetIdleHook(IdleHook());
        CTrayIcon::OverrideTrayAvailable(-1);
    }

    // Makes the application with this command line (after "quarn") and starts it.
    bool Start(const std::vector<std::string>& args = {})
    {
        app = std::make_unique<TestApp>();
        std::vector<const char*> argv{"quarn"};
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        app->SetCommandLine(static_cast<int>(argv.size()), argv.data());
        return app->InitInstance();
    }

    // Idle processing as the program's loop runs it.
    void UseIdle()
    {
        SetIdleHook([this](LONG count) {
            ++idleCalls;
            return app && app->OnIdle(count);
        });
    }

    // Closes the window (when it is still open) and ends the application.
    void Finish()
    {
        if (!app)
            return;
        boxAnswer = IDNO; // a modified project is not saved
        if (CMainFrame* frame = app->GetMainFrame())
            if (frame->isVisible() || frame->GetSafeHwnd())
                frame->close();
        QCoreApplication::processEvents();
        app->ExitInstance();
        SetIdleHook(IdleHook());
        app.reset();
    }

    CMainFrame* Frame() const { return app ? app->GetMainFrame() : nullptr; }

    std::unique_ptr<TestApp> app;
    std::vector<ShownBox> boxes;
    int boxAnswer = IDOK;
    int idleCalls = 0;
};

} // namespace quarntest
