// The main window's handling of what worker threads report. Every worker waits while its message
// is handled, so the handlers only store texts into fixed buffers and note what changed; the
// pulse timer puts the changes on the screen (no widget, layout or allocation per message).
#include <cstring>

#include "core/net/connection.h"
#include "platform/datetime.h"
#include "platform/gui/guitext.h"
#include "platform/gui/toolbar.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "ui/mainframe.h"

namespace
{

enum : UINT {
    IDS_IDLE = 7079,
    IDS_REQUESTED = 7126,
    IDS_QUEUED = 7127,
    IDS_RATE = 7129,
    IDS_THREAD = 7130,
    IDS_PARSING = 7131,
    IDS_VIA = 7132,
    IDS_CONNECTING = 7133,
    IDS_CHECKING = 7134,
    IDS_PINGING = 7135,
    IDS_REQUESTING = 7136,
    IDS_RECEIVING = 7137,
    IDS_UPDATING_BYTES = 7138,
    IDS_RECEIVING_BYTES = 7139,
    IDS_UPDATING_PERCENT = 7140,
    IDS_RECEIVING_PERCENT = 7141,
};

// A piece of text by address and length. It owns nothing and needs no closing NUL, so the bytes
// must outlive the FormatInto call that uses it.
struct TextArg {
    const char* bytes;
    size_t length;
};

// The format's "%s" replaced by the arguments in turn and "%%" by '%'; cut to the room, never
// inside a UTF-8 character. Returns the length written (no NUL is counted; one is written).
size_t FormatInto(char* out, size_t room, const char* format, const TextArg* args, int count)
{
    size_t n = 0;
    int next = 0;
    bool cut = false;
    auto put = [&](const char* bytes, size_t length) {
        // One byte is kept back for the NUL, so the room must be at least 1. With room 8 and 5
        // bytes written, a piece of 4 is shortened to 2, and the set flag ends the loop.
        if (n + length > room - 1) {
            length = room - 1 - n;
            cut = true;
        }
        std::memcpy(out + n, bytes, length);
        n += length;
    };
    for (const char* p = format; *p && !cut; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // A "%s" with no argument left writes nothing. A '%' followed by anything other than
            // 's' or '%' is copied as it stands.
            if (next < count)
                put(args[next].bytes, args[next].length);
            ++next;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put("%", 1);
            ++p;
        } else {
            put(p, 1);
        }
    }
    if (cut)
        n = CutPointAtMost(out, n, n);
    out[n] = '\0';
    return n;
}

// Unsigned decimal into the buffer; returns the argument.
TextArg Decimal(unsigned long long value, char (&buffer)[24])
{
    // The digits are filled in from the end of the buffer backwards, and the loop runs once even
    // for 0, which gives "0". A 64-bit value has at most 20 digits, so 24 bytes are enough. The
    // result points into the caller's buffer: two numbers in one text need two buffers.
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    return {p, static_cast<size_t>(end - p)};
}

TextArg Text(const char* text)
{
    return {text, std::strlen(text)};
}

TextArg BufArg(const CBuf& buf)
{
    return {reinterpret_cast<const char*>(buf.GetData()), static_cast<size_t>(buf.GetLength())};
}

} // namespace

// Keeps the newest text for a pane until RefreshFromWorkers shows it. Several calls between two
// pulses leave only the last text, and one equal to the stored text doesn't set the flag, so the
// pane isn't redrawn for nothing.
void CMainFrame::PendingText::Set(const char* bytes, size_t n)
{
    if (n >= sizeof text)
        n = CutPointAtMost(bytes, n, sizeof text - 1);
    if (n == length && std::memcmp(text, bytes, n) == 0)
        return;
    std::memcpy(text, bytes, n);
    text[n] = '\0';
    length = n;
    dirty = true;
}

// The slot is not checked here; OnConnState has checked it before calling.
void CMainFrame::SetSlotImage(int slot, int image)
{
    if (m_slotImage[slot] != image) {
        m_slotImage[slot] = image;
        m_slotImageDirty[slot] = true;
    }
}

void CMainFrame::SetPendingMessage(const char* bytes, size_t n)
{
    m_pendingPane[0].Set(bytes, n);
}

std::string CMainFrame::SlotText(int slot) const
{
    if (slot < 0 || slot >= THREAD_SLOTS)
        return std::string();
    return std::string(m_slotText[slot], m_slotLength[slot]);
}

int CMainFrame::SlotImage(int slot) const
{
    return slot >= 0 && slot < THREAD_SLOTS ? m_slotImage[slot] : -1;
}

// Turns a connection's state into the slot's image and text, then builds the message pane's text
// from that slot text. The idle state returns early, because it updates the count and rate panes
// instead and touches the message only when all slots are idle. A state without a case sends the
// slot's present text to the message pane again.
LRESULT CMainFrame::OnConnState(const CConnection* conn, int state)
{
    if (!conn || conn->m_slot < 0 || conn->m_slot >= THREAD_SLOTS)
        return 0;
    const int slot = conn->m_slot;
    const CQuarnDoc* doc = g_pQuarnDoc;
    const CBuf& file = conn->m_url.GetFile();
    // These arguments point into the connection's own address. That holds because the worker waits
    // while its message is handled; they must not be kept after the return.
    const TextArg name = file.GetLength() > 0 ? BufArg(file) : Text("index.htm");
    const TextArg host = BufArg(conn->m_url.GetHost());
    char* slotText = m_slotText[slot];
    const size_t room = sizeof m_slotText[slot];
    const bool checking = conn->m_modifiedSince.GetTime() != 0;
    const bool probe = conn->m_probeX != 0 || conn->m_probeY != 0;
    char b1[24], b2[24], b3[24];
    switch (state) {
    case CONN_IDLE: {
        SetSlotImage(slot, 0);
        m_slotLength[slot] = FormatInto(slotText, room, QuarnString(IDS_IDLE), nullptr, 0);
        if (!doc)
            return 0;
        char text[128];
        // The same number buffer and text buffer serve all three panes in turn. This works because
        // Set copies the text before the next number is written.
        TextArg arg = Decimal(static_cast<unsigned long long>(doc->m_primaryQueue.GetCount()) +
                                  static_cast<unsigned long long>(doc->m_secondaryQueue.GetCount()),
                              b1);
        m_pendingPane[2].Set(text, FormatInto(text, sizeof text, QuarnString(IDS_QUEUED), &arg, 1));
        arg = Decimal(doc->m_requestCount, b1);
        m_pendingPane[3].Set(text, FormatInto(text, sizeof text, QuarnString(IDS_REQUESTED), &arg, 1));
        const long long seconds = CTime::GetCurrentTime().GetTime() - doc->m_transferStart.GetTime();
        // The added second avoids a division by zero in the first second: 5000 bytes after 4
        // seconds give 5000 / 5 = 1000. If the clock was set back, the divisor is 1.
        const unsigned long long rate =
            doc->m_bytesReceived / static_cast<unsigned long long>(seconds + 1 > 0 ? seconds + 1 : 1);
        arg = Decimal(rate, b1);
        m_pendingPane[4].Set(text, FormatInto(text, sizeof text, QuarnString(IDS_RATE), &arg, 1));
        bool allIdle = true;
        // A slot counts as idle when its stored text begins with 'I', and an empty text counts as
        // busy. The test depends on the wording in the string table: the idle text has to keep
        // that first letter, and no other state's text may start with it.
        for (int i = 0; i < THREAD_SLOTS && allIdle; ++i)
            allIdle = m_slotLength[i] > 0 && m_slotText[i][0] == 'I';
        if (allIdle) {
            const char* message = doc->m_activeScanCount ? QuarnString(IDS_PARSING) : "...";
            SetPendingMessage(message, std::strlen(message));
        }
        return 0;
    }
    case CONN_CONNECTING: {
        SetSlotImage(slot, 1);
        const UINT id = doc && doc->m_waitingFirstResponse ? IDS_VIA : IDS_CONNECTING;
        m_slotLength[slot] = FormatInto(slotText, room, QuarnString(id), &host, 1);
        break;
    }
    case CONN_REQUESTING:
    case CONN_RECEIVING: {
        SetSlotImage(slot, state == CONN_REQUESTING ? 2 : 3);
        // A date to compare with takes precedence over a probe, and a probe over the plain texts.
        // In the first two cases requesting and receiving share one text, and only the image
        // changes from 2 to 3.
        const UINT id = checking ? IDS_CHECKING
                        : probe  ? IDS_PINGING
                                 : (state == CONN_REQUESTING ? IDS_REQUESTING : IDS_RECEIVING);
        m_slotLength[slot] = FormatInto(slotText, room, QuarnString(id), &name, 1);
        break;
    }
    case CONN_PROGRESS: {
        // Loaded once, so that the test for zero and both divisions work with the same value even
        // if the length changes meanwhile.
        const unsigned long long expected = conn->m_contentLength.load();
        const unsigned long long received = conn->m_received;
        if (expected != 0) {
            // Images 4 to 7 stand for the quarters received: 300 of 1000 gives 4 + 1200 / 1000 =
            // 5. A complete file would give 8, so the value is held at 7.
            unsigned long long image = 4 + 4 * received / expected;
            SetSlotImage(slot, static_cast<int>(image > 7 ? 7 : image));
            const TextArg args[3] = {name, Decimal(received, b1), Decimal(100 * received / expected, b2)};
            m_slotLength[slot] = FormatInto(
                slotText, room, QuarnString(checking ? IDS_UPDATING_PERCENT : IDS_RECEIVING_PERCENT), args, 3);
        } else {
            // Without a known length there is no share to work out, so the image stays the one for
            // receiving and the text gives only the bytes.
            SetSlotImage(slot, 3);
            const TextArg args[2] = {name, Decimal(received, b1)};
            m_slotLength[slot] =
                FormatInto(slotText, room, QuarnString(checking ? IDS_UPDATING_BYTES : IDS_RECEIVING_BYTES), args, 2);
        }
        break;
    }
    default:
        break;
    }
    char message[400];
    // Slots count from 0 in the code and from 1 on the screen.
    const TextArg args[2] = {Decimal(static_cast<unsigned long long>(slot) + 1, b3), {slotText, m_slotLength[slot]}};
    SetPendingMessage(message, FormatInto(message, sizeof message, QuarnString(IDS_THREAD), args, 2));
    return 0;
}

// Moves the stored changes to the widgets and clears their flags, so an unchanged slot or pane
// costs only a test. Without a thread bar the image flags stay set, and the images are brought up
// to date at the first call that finds one.
void CMainFrame::RefreshFromWorkers()
{
    if (m_threadBar) {
        for (int slot = 0; slot < THREAD_SLOTS; ++slot) {
            if (!m_slotImageDirty[slot])
                continue;
            m_slotImageDirty[slot] = false;
            m_threadBar->SetButtonImage(slot, m_slotImage[slot]);
        }
    }
    for (int pane = 0; pane < STATUS_PANES; ++pane) {
        PendingText& pending = m_pendingPane[pane];
        if (!pending.dirty)
            continue;
        pending.dirty = false;
        m_panes.SetPaneText(pane, BytesToDisplay(pending.text, pending.length));
    }
}
