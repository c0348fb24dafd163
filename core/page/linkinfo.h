// One link found by a page scan (CLinkInfo), the kinds it can have (LinkKind), and where the scan
// reports it (CNotifyTarget).
#pragma once

#include "core/base/buf.h"
#include "core/base/url.h"
#include "platform/message.h"
#include "platform/types.h"

#include <functional>

class CHtmlScanner;

// Sent once per link, blocking: wParam the CLinkInfo, lParam a pointer to the page's index (i32).
// A non-zero result asks for the link to be rewritten with the CLinkInfo's replacement text.
constexpr UINT WM_SCAN_LINK = WM_USER + 200; // 0x4C8
// Sent when a threaded scan is done: wParam the CHtmlScanner, lParam 0. The handler takes the
// page text before it returns; the scan thread then deletes the scanner.
constexpr UINT WM_SCAN_DONE = WM_USER + 201; // 0x4C9
// A run of a page's links in one exchange, blocking: wParam a CLinkBatch, lParam a pointer to the
// page's index (i32), as for WM_SCAN_LINK. A scan sends it in place of WM_SCAN_LINK when its target
// names this message: a creator whose handler answers runs fills {WM_SCAN_LINKS, window}, one whose
// handler knows only WM_SCAN_LINK fills {WM_SCAN_LINK, window} and meets every link on its own.
//
// The contract: the handler answers the links one after the other, in the batch's order, each
// exactly as it would answer a WM_SCAN_LINK for it (the same CLinkInfo, the same page index, and
// while a link is answered its scanner's IsReportingScriptLink() says whether that link was found
// in script text), and stores each answer in the batch; AnswerLinkBatch does all of that given the
// handler's WM_SCAN_LINK code. Nothing in a batch depends on the answer to another link of the same
// batch (the scanner ends a batch where that would be so, see htmlscanner.h), and the handler must
// not read the scanner's other state: the scan may have gone on past the link being answered.
constexpr UINT WM_SCAN_LINKS = WM_USER + 202; // 0x4CA

// Where a link was found; the same byte is stored in the address records.
enum LinkKind : BYTE {
    LINK_NONE = 0,
    LINK_HREF = 1,               // href outside a link tag; script link to a page
    LINK_IMAGE = 2,              // src of img, image, input; file param; script link to an image
    LINK_BACKGROUND = 3,         // background
    LINK_SRC = 4,                // src of any other tag (frame, iframe, embed ...)
    LINK_SIMPLE_FORM = 5,        // action of a form of submit and hidden inputs only, with its query
    LINK_APPLET_CODE = 6,        // code of applet, app, object; src in javaclass
    LINK_REFRESH = 8,            // url in the content of a meta http-equiv tag
    LINK_BASE = 9,               // base href
    LINK_CODEBASE = 10,          // codebase of an applet (also the inserted ".")
    LINK_SERVER_MAP = 11,        // the address of a server-side image map
    LINK_APP_CODEBASE = 13,      // codebase of an app tag ("classes/" added)
    LINK_LOWSRC = 14,            // lowsrc
    LINK_DYNSRC = 15,            // dynsrc; a param value ending in ".swf"
    LINK_FORM = 17,              // action of any other form
    LINK_OBJECT = 18,            // class, data, classid, codebase of an object tag
    LINK_ARCHIVE = 19,           // archive of applet or app
    LINK_RESOURCE = 20,          // isresource param; src of a resource outside an applet
    LINK_CODEBASE_RESOURCE = 21, // isresource and incodebase param (against the code base)
    LINK_APPLET_RESOURCE = 22,   // src of a resource inside an applet
    LINK_APPLET_RESOURCE2 = 23,  // kept for records of older projects; never found by the scan
    LINK_STYLE_URL = 24,         // url( in a style element; never rewritten
    LINK_STYLESHEET = 26,        // href of a link tag
    LINK_SCRIPT_SRC = 27,        // src of a script tag
    LINK_SCRIPT_PAGE = 28,       // inside the scanner only: a script link to a page, reported as 1
    LINK_SCRIPT_IMAGE = 29       // inside the scanner only: a script link to an image, reported as 2
};

// True for the kinds found in script text, which carry the script marker.
inline bool IsScriptLinkKind(int kind)
{
    return kind == LINK_SCRIPT_PAGE || kind == LINK_SCRIPT_IMAGE;
}

// Message, window and a window flag; creators fill {WM_SCAN_LINK or WM_SCAN_LINKS, main frame, 1}.
struct CNotifyTarget {
    UINT message = 0;
    HWND window = 0;
    BYTE isWindow = 0;

    CNotifyTarget() = default;
    CNotifyTarget(UINT msg, HWND hwnd) : message(msg), window(hwnd), isWindow(1) {}
    bool IsValid() const { return window != 0 && message != 0; }
    // Sends the message (blocking); 0 when the target is not valid.
    LRESULT Send(WPARAM wParam, LPARAM lParam) const;
};

// One reported link; lives on the reporter's stack for the length of the report.
struct CLinkInfo {
    CUrl address;                    // resolved against the page base or the code base
    BYTE kind = LINK_NONE;           // as reported (28 and 29 become 1 and 2)
    CBuf replacement;                // filled by the owner: the text that replaces the link (empty: leave it)
    LONG addressIndex = -1;          // filled by the owner; preset to the last applet index for 22 and 23
    BYTE relink = 0;                 // the scanner's re-link flag
    CHtmlScanner* scanner = nullptr; // null when the report does not come from a page scan
};

// The links of one WM_SCAN_LINKS exchange; valid while the message is handled.
struct CLinkBatch {
    CLinkInfo* links = nullptr;       // count links, in the order found
    const BYTE* fromScript = nullptr; // per link: found in script text
    LRESULT* answers = nullptr;       // per link: the handler's answer, as WM_SCAN_LINK would return it
    int count = 0;
};

// The WM_SCAN_LINK code of a handler: given that message's wParam and lParam, its answer.
using LinkAnswerFn = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;
// Answers a WM_SCAN_LINKS message (its wParam and lParam) with one call of answerOne per link, in
// order, as described above; returns 1.
LRESULT AnswerLinkBatch(WPARAM wParam, LPARAM lParam, const LinkAnswerFn& answerOne);
