// A project for the run's tests: a document in a temporary folder wired to the recording host,
// the scripted network (or the real one) and a clock moved by hand, with helpers to add starting
// addresses and read what the run stored.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "tests/project/runharness.h"
#include "tests/support/testenv.h"

namespace runtest
{

struct RunProject {
    quarntest::TempDir dir{"quarn-run"};
    RunHost host;
    ManualClock clock;
    ScriptedNet net;
    CQuarnDoc doc;
    IdleDriver driver{doc};

    explicit RunProject(bool scripted = true)
    {
        host.doc = &doc;
        doc.SetHost(&host);
        doc.SetClock(&clock);
        if (scripted)
            doc.SetNet(&net);
        doc.SetPathName((dir.Path() + "/site.kvd").c_str());
        // A run of a test waits for no server: one second between requests to one server would
        // only slow it down.
        doc.m_settings.SetNumber(PS_SERVER_WAIT, 0);
    }
    ~RunProject()
    {
        if (doc.IsRunning()) {
            doc.OnProjectAbort();
            doc.EndRun();
        }
        WaitForWorkerThreads(10000);
    }

    // Adds a starting address (boundary mode, depth) and returns its record index.
    int AddStart(const std::string& address, BYTE boundary = 1, WORD depth = 5, const char* account = "",
                 const char* password = "")
    {
        CUrl url(address.c_str(), theDefaultUrl, false);
        bool isNew = false;
        int index = doc.m_db.Add(url, LINK_HREF, ADDR_NONE, &isNew);
        EXPECT_GE(index, 0) << address;
        doc.m_db.StartAddrs().Add(CStartAddr(0, boundary, account, password, "", depth, 0, static_cast<DWORD>(index)));
        return index;
    }
    // The record of an address, null when the database does not hold it.
    CAddrRec* Find(const std::string& address)
    {
        CUrl url(address.c_str(), theDefaultUrl, false);
        return doc.m_db.GetRecord(doc.m_db.Find(url));
    }
    WORD Status(const std::string& address)
    {
        CAddrRec* rec = Find(address);
        return rec ? rec->GetStatus() : 0xFFFF;
    }
    // Starts the run with the requests held, and turns the loop until the first one is under way.
    bool StartHeld()
    {
        net.hold = true;
        doc.OnProjectStart();
        return driver.RunUntil([this] { return net.InFlight() == 1; }, 5000);
    }
    // Starts the run and turns the loop until it has ended; false when it did not end in time.
    bool Run(int timeoutMs = 30000)
    {
        doc.OnProjectStart();
        return driver.RunToEnd(timeoutMs);
    }
    std::string Folder() const { return dir.Path() + "/site/"; }
    std::string Stored(const std::string& relative) const { return quarntest::ReadFile(Folder() + relative); }
    // The text of the last final message.
    std::string Final() const { return host.finalMessages.empty() ? std::string() : host.finalMessages.back().text; }
};

// A page of the scripted network.
inline Answer Page(const std::string& body)
{
    Answer a;
    a.body = body;
    return a;
}
inline Answer File(const std::string& body, const std::string& type)
{
    Answer a;
    a.body = body;
    a.contentType = type;
    return a;
}
// A connect that fails before anything was sent.
inline Answer ConnectFailed()
{
    Answer a;
    a.status = RS_CONNECT_FAILED;
    a.sent = false;
    a.body.clear();
    a.contentType.clear();
    return a;
}
inline Answer Status(WORD status)
{
    Answer a;
    a.status = status;
    a.body = "";
    if (status >= 800)
        a.contentType.clear(); // no answer came
    return a;
}

// The text as a browser reads an address: each %XX as its byte.
inline std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace runtest
