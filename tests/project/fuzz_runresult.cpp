// Whole runs against a network whose every answer comes from the input: status, content type,
// redirect, header lines and body (pages built of link tags around random addresses, or raw
// bytes), with Pause, Stop and Abort pressed between answers and some of the project's settings
// chosen too. Every run must end, and the address database must hold together afterwards, also
// once saved and loaded back.
#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/page/linkinfo.h"
#include "tests/core/memarchive.h"
#include "tests/project/runharness.h"

namespace
{

using runtest::Answer;

// The temporary folder of this process: LLVMFuzzerInitialize sets it once, and each input works in
// its subfolder "p".
std::string g_root;

struct LoadHost : CAddrDbHost {
};

// Repeats are weights: 200 fills 4 of the 16 places, so a quarter of the picks give pages whose
// links can feed the run.
const WORD kStatuses[] = {200, 200, 200, 200, 301, 302, 304, 401, 403, 404, 500, 729, 801, 804, 805, 899};
const char* const kTypes[] = {"text/html", "text/html", "image/gif", "text/plain", "application/x-thing", ""};
const char* const kTags[] = {"<a href=\"",
                             "<img src=",
                             "<frame src='",
                             "<area href=\"",
                             "<body background=\"",
                             "<meta http-equiv=refresh content=\"0;url=",
                             "<script>window.open('",
                             "<applet code=\"",
                             "<base href=\""};
const char* const kAddresses[] = {
    "a.html", "b/",       "../c.gif", "http://b.test/x.html", "ftp://c.test/f",          "mailto:x@y.test", "#frag",
    "?q=1",   "d.html#x", "/",        "map.map?1,2",          "http://u:p@a.test/e.html"};

// Values 2 and 3 both land in default, so half of the parts carry a random address. In case 1 the
// closing quote is drawn apart from the tag, so a tag opened with a double quote may get a single
// one and run on into the next part.
std::string PagePart(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.ConsumeRandomLengthString(64); // raw bytes
    case 1: {
        std::string tag = in.PickValueInArray(kTags);
        return tag + in.PickValueInArray(kAddresses) + (in.ConsumeBool() ? "\">" : "'>");
    }
    default: {
        std::string tag = in.PickValueInArray(kTags);
        return tag + in.ConsumeRandomLengthString(40) + "\">";
    }
    }
}

Answer NextAnswer(FuzzedDataProvider& in, int& answered)
{
    Answer a;
    // From the 65th call on, or once the input is empty, the answer is a 404 without a body, so it
    // brings no new links.
    if (++answered > 64 || in.remaining_bytes() == 0) {
        a.status = 404; // the input is used up: the run winds down
        return a;
    }
    a.status = in.PickValueInArray(kStatuses);
    if (a.status >= 800)
        a.contentType.clear();
    else
        a.contentType = in.PickValueInArray(kTypes);
    if (a.status == 301 || a.status == 302)
        a.location = in.ConsumeBool() ? std::string(in.PickValueInArray(kAddresses)) : in.ConsumeRandomLengthString(40);
    // Seven answers in eight leave the header empty; ScriptedNet then builds a plain one from the
    // fields if the status is below 800.
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
        a.header = "HTTP/1.0 " + std::to_string(a.status) + " X\r\n" + in.ConsumeRandomLengthString(120) + "\r\n\r\n";
    // Zero means no date: ScriptedNet turns a 200 into a 304 only for a non-zero date not later
    // than the request's modifiedSince.
    a.lastModified = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<int64_t>(0, 0x7FFFFFFF);
    a.noLength = in.ConsumeBool();
    for (int parts = in.ConsumeIntegralInRange<int>(0, 12); parts > 0; --parts)
        a.body += PagePart(in);
    return a;
}

// A command pressed between answers, now and then.
void MaybePress(FuzzedDataProvider& in, runtest::RunHost& host)
{
    // With no bytes left ConsumeIntegralInRange returns its minimum, 0, which would press Stop at
    // every further answer.
    if (in.remaining_bytes() == 0)
        return;
    switch (in.ConsumeIntegralInRange<int>(0, 31)) {
    case 0:
        host.PostCommand(ID_PROJECT_STOP);
        break;
    case 1:
        host.PostCommand(ID_PROJECT_ABORT);
        break;
    case 2: // paused and resumed
        // A single Pause could leave the run waiting with nothing here to resume it, and RunToEnd
        // would time out.
        host.PostCommand(ID_PROJECT_PAUSE);
        host.PostCommand(ID_PROJECT_PAUSE);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // RunToEnd turns a QEventLoop, which needs the application object; being static, it lives on
    // for every input.
    static QCoreApplication app(*argc, *argv);
    char templ[] = "/tmp/quarn-fuzz-run-XXXXXX";
    if (!mkdtemp(templ))
        std::abort();
    g_root = templ;
    // The profile store and the trash stay inside the fuzzer's own folder.
    setenv("HOME", g_root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", g_root.c_str(), 1);
    // Registered after g_root was constructed, so it runs before that string is destroyed.
    // std::abort skips exit handlers: after a failed check the folder stays.
    std::atexit([] { std::filesystem::remove_all(g_root); });
    return 0;
}

// Settings, boundary and depth are drawn first, then the answers as requests come in. Reordering
// the draws gives saved inputs another meaning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string folder = g_root + "/p";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        // Destruction goes in reverse: the driver takes its idle hook off before doc goes, and doc
        // goes before the net, clock and host it was given.
        runtest::RunHost host;
        runtest::ManualClock clock;
        runtest::ScriptedNet net;
        CQuarnDoc doc;
        runtest::IdleDriver driver(doc);
        host.doc = &doc;
        doc.SetHost(&host);
        doc.SetClock(&clock);
        doc.SetNet(&net);
        doc.SetPathName((folder + "/site.kvd").c_str());
        doc.m_settings.SetNumber(PS_SERVER_WAIT, 0);
        doc.m_settings.SetFlag(PS_REPLICATE_DIRS, in.ConsumeBool());
        doc.m_settings.SetFlag(PS_EXPLORE_IMAGE_MAPS, in.ConsumeBool());
        doc.m_settings.SetFlag(PS_SHORT_NAMES, in.ConsumeBool());
        doc.m_settings.SetFlag(PS_OBEY_ROBOTS, in.ConsumeBool());
        doc.m_settings.SetFlag(PS_SCRIPTS_OFF, in.ConsumeBool());
        doc.m_settings.SetNumber(PS_UNRETRIEVED_LINKS, in.ConsumeIntegralInRange<int>(0, 2));
        doc.m_settings.SetNumber(PS_PROBE_STEP, in.ConsumeIntegralInRange<int>(0, 600));
        CUrl start("http://a.test/", theDefaultUrl, false);
        int index = doc.m_db.Add(start, LINK_HREF, ADDR_NONE, nullptr);
        // A negative index would pass the cast to DWORD below as a huge record number: -1 becomes
        // 0xFFFFFFFF.
        if (index < 0)
            std::abort();
        const BYTE boundary = in.ConsumeIntegralInRange<BYTE>(0, 4);
        const WORD depth = in.ConsumeIntegralInRange<WORD>(0, 6);
        doc.m_db.StartAddrs().Add(CStartAddr(0, boundary, "", "", "", depth, 0, static_cast<DWORD>(index)));

        int answered = 0;
        // MaybePress goes first, so a command is already posted when the answer is delivered to
        // the document.
        net.answerFor = [&](const CRunRequest&) {
            MaybePress(in, host);
            return NextAnswer(in, answered);
        };
        doc.OnProjectStart();
        if (!driver.RunToEnd(60000))
            std::abort(); // a run that never ends
        WaitForWorkerThreads(10000);
        if (!doc.m_db.Validate())
            std::abort();
        // What the run left saves and loads back whole.
        const std::string saved = coretest::Stored([&](CArchive& ar) {
            if (!doc.m_db.Serialize(ar, 0xBABA1000))
                std::abort();
        });
        LoadHost loadHost;
        CAddrDb again;
        again.SetHost(&loadHost);
        CActiveAddrDb active(again);
        bool loaded = false;
        coretest::Loaded(saved, [&](CArchive& ar) { loaded = again.Serialize(ar, 0xBABA1000); });
        // A load can succeed and still drop records, so the counts are compared too; the records'
        // contents are not.
        if (!loaded || again.GetRecordCount() != doc.m_db.GetRecordCount() || !again.Validate())
            std::abort();
    }
    return 0;
}
