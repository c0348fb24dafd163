// Recording stand-ins for the faces through which the document reaches the user and its views,
// and little-endian byte writers for building project files by hand from their layouts.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "project/docviews.h"
#include "project/quarndoc.h"

namespace docfake
{

// Lets a test drive a document without a user interface: the fakes log each call that matters and
// answer from plain fields the test sets beforehand. FakeDoc ties a host, a tree and a file list
// to one document, so a test sets answers, runs the document, then reads the logs. A progress
// window belongs to whoever asked for it, so its log is shared with the host and outlives it. The
// byte writers build file images: U8, U16 and U32 encode numbers, Put places them at fixed
// offsets, and the record builders chain such calls.
struct FakeProgress : CDocProgress {
    struct Log {
        std::string caption;
        bool bar = false, percent = false;
        int delay = 0, lower = 0, upper = 0, step = 0, steps = 0, polls = 0;
        // The default -1 never matches, since the count of polls goes up from 0.
        int cancelAtPoll = -1; // the poll (counted from 1) that answers Cancel
        bool closed = false;
    };
    explicit FakeProgress(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    ~FakeProgress() override { m_log->closed = true; }
    void SetRange(int lower, int upper) override { m_log->lower = lower, m_log->upper = upper; }
    void SetStep(int step) override { m_log->step = step; }
    void StepIt() override { ++m_log->steps; }
    // True for exactly one poll: with cancelAtPoll 3, polls 1 and 2 answer false, poll 3 true, and
    // poll 4 false again.
    bool CheckCancel() override { return ++m_log->polls == m_log->cancelAtPoll; }
    std::shared_ptr<FakeProgress::Log> m_log;
};

struct FakeHost : CDocHost {
    // The field order matters, because ShowRunMessage fills this by position.
    struct RunMessage {
        std::string text;
        bool counts, force;
        int error;
    };
    std::vector<std::string> infos;
    std::vector<RunMessage> runMessages;
    std::vector<std::string> statusTexts;
    std::vector<std::string> exceptions;
    std::vector<std::string> questions;
    std::vector<std::string> dialogTitles, dialogFilters;
    std::vector<std::shared_ptr<FakeProgress::Log>> progress;
    // Copied into each log by CreateProgress, so a later change does not reach windows that
    // already exist.
    int cancelAtPoll = -1; // for the progress windows made from now on
    bool answerOk = true;
    std::string fileName; // empty: the file dialog is cancelled
    std::string lastProject, lastRunProject;
    int runMode = 0;
    DWORD timeLimit = 0;
    bool exitWhenDone = false;
    int exitRequests = 0;
    int statusPaneResets = 0;
    std::vector<UINT> posted; // commands posted to the main window

    void ShowInfoMessage(const CString& text) override { infos.emplace_back(text.GetString()); }
    void ShowRunMessage(const CString& text, bool counts, bool force, int error) override
    {
        runMessages.push_back({text.GetString(), counts, force, error});
    }
    void SetStatusText(const CString& text) override { statusTexts.emplace_back(text.GetString()); }
    void ReportException(const CException& e) override { exceptions.emplace_back(e.GetErrorMessage().GetString()); }
    bool AskOkCancel(const CString& text) override
    {
        questions.emplace_back(text.GetString());
        return answerOk;
    }
    bool AskFileName(bool, const CString& title, const CString& filter, const char*, CString& path) override
    {
        // Title and filter are logged before the answer is chosen, so a cancelled dialog leaves
        // its trace too; path is then left untouched.
        dialogTitles.emplace_back(title.GetString());
        dialogFilters.emplace_back(filter.GetString());
        if (fileName.empty())
            return false;
        path = fileName.c_str();
        return true;
    }
    std::unique_ptr<CDocProgress> CreateProgress(const CString& caption, bool bar, bool percent, int delay) override
    {
        auto log = std::make_shared<FakeProgress::Log>();
        log->caption = caption.GetString();
        log->bar = bar, log->percent = percent, log->delay = delay;
        log->cancelAtPoll = cancelAtPoll;
        // The host keeps its own reference, so a test can still read the counts and the closed
        // flag after the window is destroyed.
        progress.push_back(log);
        return std::make_unique<FakeProgress>(log);
    }
    void ResetStatusPanes() override { ++statusPaneResets; }
    void PostCommand(UINT command) override { posted.push_back(command); }
    void SetLastProject(const CString& path) override { lastProject = path.GetString(); }
    void SetLastRunProject(const CString& path) override { lastRunProject = path.GetString(); }
    int GetRunMode() override { return runMode; }
    void SetRunMode(int mode) override { runMode = mode; }
    DWORD GetTimeLimit() override { return timeLimit; }
    void SetTimeLimit(DWORD minutes) override { timeLimit = minutes; }
    bool GetExitWhenDone() override { return exitWhenDone; }
    void RequestExit() override { ++exitRequests; }
};

struct FakeTree : CDocTree {
    struct Item {
        int index, parent;
        bool disabled, sorted;
    };
    // In order of insertion; one index may occur more than once.
    std::vector<Item> items;
    std::unordered_map<int, size_t> where; // first item of each index
    int selected = -1;
    bool open = false;
    int selectFirstCalls = 0;

    void DeleteAllItems() override { items.clear(), where.clear(), selected = -1; }
    // As the real tree: nothing is inserted under a parent that has no item.
    void InsertAddress(int index, int parent, bool disabled, bool sorted) override
    {
        // A negative parent means the top level. The position is taken before the push, so it is
        // that of the new item, and emplace leaves an existing entry alone: index 5 inserted at
        // positions 0 and 2 stays mapped to 0.
        if (parent < 0 || Find(parent)) {
            where.emplace(index, items.size());
            items.push_back({index, parent, disabled, sorted});
        }
    }
    // Removes every item of the index but neither the items under it nor the selection, which may
    // go on naming a deleted index.
    void DeleteAddress(int index) override
    {
        // Erasing moves the next item into place i, so i steps back to visit that place again. At
        // i = 0 the unsigned value wraps and the loop's increment brings it back to 0.
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].index == index)
                items.erase(items.begin() + static_cast<long>(i--));
        where.clear();
        // Positions have shifted, so the map is rebuilt. Walking backwards writes the lowest
        // position last: for indexes 5, 7, 5 the entry for 5 is first 2, then 0.
        for (size_t i = items.size(); i-- > 0;)
            where[items[i].index] = i;
    }
    bool HasItems() override { return !items.empty(); }
    int GetSelectedAddress() override { return selected; }
    bool IsSelectedOpen() override { return open; }
    void SelectFirst() override
    {
        ++selectFirstCalls;
        // On an empty tree the call is counted but the old selection stays.
        if (!items.empty())
            selected = items[0].index;
    }
    // The pointer leads into the vector, so it holds only until the next insertion or deletion.
    const Item* Find(int index) const
    {
        auto it = where.find(index);
        return it == where.end() ? nullptr : &items[it->second];
    }
};

struct FakeFileList : CDocFileList {
    // One entry per call, so an address drawn twice since the last clearing appears twice.
    std::vector<std::pair<int, int>> shown; // index, content class
    std::vector<Row> selectedRows;
    bool focus = false;
    int clears = 0;
    void DeleteAllRows() override { ++clears, shown.clear(); }
    void AddOrRedrawAddress(int index, int contentClass) override { shown.emplace_back(index, contentClass); }
    bool HasFocus() override { return focus; }
    void GetSelectedRows(std::vector<Row>& rows) override { rows = selectedRows; }
};

// A document wired to recording fakes.
struct FakeDoc {
    // The fakes are declared before the document, so they are destroyed after it and the pointers
    // it was given stay valid throughout its destructor.
    FakeHost host;
    FakeTree tree;
    FakeFileList list;
    CQuarnDoc doc;
    FakeDoc()
    {
        doc.SetHost(&host);
        doc.SetTree(&tree);
        doc.SetFileList(&list);
    }
};

// ---- Little-endian byte writers ----

inline std::string U8(uint32_t v)
{
    return std::string(1, static_cast<char>(v & 0xFF));
}
inline std::string U16(uint32_t v)
{
    // Low byte first, higher bits dropped: 0x12345 gives 45 23.
    return U8(v) + U8(v >> 8);
}
inline std::string U32(uint32_t v)
{
    return U16(v) + U16(v >> 16);
}
inline void Put(std::string& bytes, size_t offset, const std::string& value)
{
    // Keeps the length only while the value fits: one running past the end makes the string
    // longer, and an offset beyond the end throws.
    bytes.replace(offset, value.size(), value);
}
inline uint32_t Get(const std::string& bytes, size_t offset, int width)
{
    uint32_t v = 0;
    // Starts at the highest byte: 34 12 gives 0x12, then 0x1234. The unsigned cast keeps bytes
    // from 0x80 up from being sign-extended over the higher bits.
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

// A string pool: u32 string count, u32 byte count, then the NUL-terminated texts.
inline std::string Pool(const std::vector<std::string>& texts)
{
    std::string chars;
    // The NUL counts as a byte: "a" and "bc" give a count of 2 and 5 bytes of text, 13 bytes with
    // the header.
    for (const std::string& t : texts)
        chars += t + '\0';
    return U32(static_cast<uint32_t>(texts.size())) + U32(static_cast<uint32_t>(chars.size())) + chars;
}

// The platform string form: a length byte below 255, else 0xFF and a 16-bit length.
inline std::string PlatformString(const std::string& text)
{
    // 255 itself needs the long form, as 0xFF is the marker: 254 is written FE, 255 as FF FF 00.
    if (text.size() < 255)
        return U8(static_cast<uint32_t>(text.size())) + text;
    return U8(0xFF) + U16(static_cast<uint32_t>(text.size())) + text;
}

// A 3429-byte settings record: zeros with the given text fields and numbers put in.
struct SettingsBytes {
    std::string bytes = std::string(3429, '\0');
    SettingsBytes& Num(size_t offset, int width, uint32_t v)
    {
        // Widths other than 1 and 2 write four bytes.
        Put(bytes, offset, width == 1 ? U8(v) : width == 2 ? U16(v) : U32(v));
        return *this;
    }
    SettingsBytes& Text(size_t offset, const std::string& text)
    {
        // Writes one byte more than the text, and leaves what follows the NUL as it was.
        Put(bytes, offset, text + '\0');
        return *this;
    }
};

// A 46-byte address record.
struct RecordBytes {
    std::string bytes = std::string(46, '\0');
    RecordBytes(uint32_t scheme, uint32_t host, uint32_t path, uint32_t file, uint32_t port, uint32_t kind,
                uint32_t referrer)
    {
        // Fields are packed without padding, so the 16-bit ones start at odd offsets up to 7.
        Put(bytes, 0, U8(scheme));
        Put(bytes, 1, U16(host));
        Put(bytes, 3, U16(path));
        Put(bytes, 5, U16(file));
        Put(bytes, 7, U16(port));
        Put(bytes, 9, U8(kind));
        Put(bytes, 10, U16(referrer));
        // The one preset that is neither zero nor a parameter; At can overwrite it.
        Put(bytes, 36, U16(0xFFFF));
    }
    RecordBytes& At(size_t offset, int width, uint32_t v)
    {
        Put(bytes, offset, width == 1 ? U8(v) : width == 2 ? U16(v) : U32(v));
        return *this;
    }
};

// A 390-byte starting-address record.
inline std::string StartBytes(uint32_t boundary, uint32_t index, const std::string& account,
                              const std::string& password, const std::string& title, uint32_t depth, uint32_t extDepth)
{
    std::string b(390, '\0');
    Put(b, 1, U8(boundary));
    Put(b, 2, U32(index));
    // The next text starts at 70, so 63 characters and the NUL fit here and in the one after it;
    // the third has room for 127, up to 262.
    Put(b, 6, account + '\0');
    Put(b, 70, password + '\0');
    Put(b, 134, title + '\0');
    Put(b, 262, U16(depth));
    Put(b, 264, U16(extDepth));
    return b;
}

} // namespace docfake
