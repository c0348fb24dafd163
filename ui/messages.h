// Telling the user something from any part of the program: an information message that closes by
// itself when nobody is watching, a run's final message (also the scheduled run's result), the
// self-closing message window, the status bar's message pane and the version text.
#pragma once

#include <QSize>

#include "platform/cstring.h"
#include "platform/gui/dialog.h"
#include "platform/types.h"

class QTimer;

// Ids of the message texts used here.
enum : UINT {
    IDS_VERSION = 7024,
    IDS_COUNTS = 7111,
    IDS_NO_FILES_READ = 7112,
    IDS_FIRST_RESPONSE = 7206,
    IDS_NO_NEWER_VERSIONS = 7227,
    IDS_NO_HELP_FILE = 7229,
};

extern const char QUARN_VERSION[]; // "1.29.1981"

// Unattended: the command line's exit-when-done, the document's restart-when-done, or the
// project's own exit-when-done setting; for a run's final message also a start hidden.
bool IsUnattended(bool forRunMessage);

void ShowInfoMessage(const CString& text);
void ShowRunMessage(const CString& text, bool appendCounts, bool forceBox, int error);
// Shown only while the main window is visible, not minimised and the active window.
void ShowTimedMessage(const CString& text, int seconds);
void SetStatusText(const CString& text);
void SetStatusTextF(const char* format, int value);
CString GetVersionString();

// The text area of the timed message for a text measured W by H pixels: wider than 460 pixels
// wraps into as many more lines as 460 goes into W.
QSize TimedMessageTextArea(QSize measured);

// The self-closing message window (template 136): the text in static 1119 beside icon 151,
// sized around the text, ended by its timer (result 0) or by Esc.
class CTimedMessageDlg : public CDialog
{
public:
    CTimedMessageDlg(const CString& text, int seconds, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    // The timer's interval in milliseconds; 0 when it could not be set (the dialog ends at once).
    int TimerInterval() const { return m_interval; }

private:
    CString m_text;
    int m_seconds;
    int m_interval = 0;
    QTimer* m_timer = nullptr;
};
