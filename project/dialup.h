// Dial-up networking: the wrapper around the system's dial-up service. The service is loaded once
// at start-up; when it is missing every operation gives its neutral answer (false, 0, an empty
// text) and the program runs on the default Internet connection. This platform has no dial-up
// service of its own, so DialerLoad finds none unless a test has put one in its place.
//
// Everything here runs on the user interface thread.
#pragma once

#include <cstddef>

#include "core/base/growarray.h"
#include "platform/cstring.h"
#include "platform/message.h"
#include "platform/types.h"

using HRASCONN = DWORD;

// Answers of the service.
enum : DWORD {
    DIAL_OK = 0,
    DIAL_ERROR_INVALID_HANDLE = 6, // the connection is gone
    DIAL_ERROR_BUFFER_TOO_SMALL = 603,
};

// Connection states, as the progress messages and the status query report them.
enum : DWORD {
    RASCS_OpenPort = 0,
    RASCS_ConnectDevice = 2,
    RASCS_Authenticate = 5,
    RASCS_AuthNotify = 6,
    RASCS_LogonNetwork = 21,
    RASCS_Connected = 0x2000,
    RASCS_Disconnected = 0x2001,
};

// The message in which dialling progress reaches the window that dialled: wParam the state,
// lParam the error (0 none).
constexpr UINT WM_RASDIALEVENT = 0xCCCD;

constexpr size_t RAS_ENTRY_NAME_BYTES = 257; // with the terminating NUL
constexpr size_t RAS_PHONE_NUMBER_BYTES = 129;
constexpr size_t RAS_USER_NAME_BYTES = 257;
constexpr size_t RAS_PASSWORD_BYTES = 257;

// The service's records, in the sizes that select their version; only the fields named are used.
#pragma pack(push, 1)
struct RASENTRYNAMEA {
    DWORD size; // 532
    char entryName[RAS_ENTRY_NAME_BYTES];
    BYTE unused[532 - 4 - RAS_ENTRY_NAME_BYTES];
};
struct RASCONNA {
    DWORD size; // 704
    HRASCONN handle;
    char entryName[RAS_ENTRY_NAME_BYTES];
    BYTE unused[704 - 8 - RAS_ENTRY_NAME_BYTES];
};
struct RASCONNSTATUSA {
    DWORD size; // 288
    DWORD state;
    BYTE unused[288 - 8];
};
struct RASDIALPARAMSA {
    DWORD size; // 1060
    char entryName[RAS_ENTRY_NAME_BYTES];
    char phoneNumber[RAS_PHONE_NUMBER_BYTES];
    BYTE unused1[519 - 261 - RAS_PHONE_NUMBER_BYTES];
    char userName[RAS_USER_NAME_BYTES];
    char password[RAS_PASSWORD_BYTES];
    BYTE unused2[1060 - 776 - RAS_PASSWORD_BYTES];
};
#pragma pack(pop)
static_assert(sizeof(RASENTRYNAMEA) == 532 && offsetof(RASENTRYNAMEA, entryName) == 4, "entry record");
static_assert(sizeof(RASCONNA) == 704 && offsetof(RASCONNA, handle) == 4 && offsetof(RASCONNA, entryName) == 8,
              "connection record");
static_assert(sizeof(RASCONNSTATUSA) == 288 && offsetof(RASCONNSTATUSA, state) == 4, "status record");
static_assert(sizeof(RASDIALPARAMSA) == 1060 && offsetof(RASDIALPARAMSA, entryName) == 4 &&
                  offsetof(RASDIALPARAMSA, phoneNumber) == 261 && offsetof(RASDIALPARAMSA, userName) == 519 &&
                  offsetof(RASDIALPARAMSA, password) == 776,
              "dial parameters");

// The seven entry points of the service. Every call answers DIAL_OK or an error code.
class CDialupService
{
public:
    virtual ~CDialupService() = default;
    // The phone-book entries into the array of *bytes bytes (records with their size set):
    // *count gets the number of entries, *bytes the size they need; 603 when they do not fit.
    virtual DWORD EnumEntries(RASENTRYNAMEA* entries, DWORD* bytes, DWORD* count) = 0;
    // The open connections, likewise.
    virtual DWORD EnumConnections(RASCONNA* connections, DWORD* bytes, DWORD* count) = 0;
    // 6 once the connection is gone.
    virtual DWORD GetConnectStatus(HRASCONN connection, RASCONNSTATUSA* status) = 0;
    virtual DWORD HangUp(HRASCONN connection) = 0;
    // Starts dialling the entry of the parameters with the default phone book; progress is
    // posted to the window as WM_RASDIALEVENT.
    virtual DWORD Dial(const RASDIALPARAMSA* params, HWND notify, HRASCONN* connection) = 0;
    virtual DWORD GetErrorString(DWORD error, char* text, DWORD bytes) = 0;
    // The user name and password stored with the entry named in the parameters.
    virtual DWORD GetEntryDialParams(RASDIALPARAMSA* params, BOOL* hasPassword) = 0;
};

// What loading the dial-up service finds: none on this platform; tests put a fake in its place.
// The caller keeps it alive while it is set.
void SetDialupLibrary(CDialupService* service);

// Set only while a service is loaded; every operation below tests it first.
extern BYTE g_bDialerAvailable;
// The phone-book entries and the open connections, refreshed before each use.
extern CGrowArray<RASENTRYNAMEA> theRasEntries;
extern CGrowArray<RASCONNA> theRasConnections;

// Loads the service (once at start-up); false when there is none.
bool DialerLoad();
bool DialerEnumEntries();
bool DialerEnumConnections();
// Index of the entry of exactly that name (case-sensitive) in theRasEntries, -1 when none.
int DialerFindEntry(const char* entry);
// The entry's name; empty past the end and when unavailable.
CString DialerEntryName(int n);
bool DialerIsConnected(int n);
bool DialerIsConnectedByName(const char* entry);
// Hangs up every open connection and waits for each; false when the connections cannot be read.
bool DialerHangUpAll();
// Hangs up the first connection of the entry and waits; true also when there was none.
bool DialerHangUp(int n);
bool DialerHangUpByName(const char* entry);

// Results of DialerDial.
enum : int {
    DIAL_NOT_STARTED = 0,
    DIAL_ALREADY_CONNECTED = 1,
    DIAL_STARTED = 2,
};
// Dials entry n; progress goes to the window. Empty texts: the entry's own user name and
// password, and its own number.
int DialerDial(HWND notify, int n, const char* userName, const char* password, const char* phoneNumber,
               bool hangUpOthers);
CString DialerGetEntryUserName(const char* entry);
CString DialerGetEntryPassword(const char* entry);

// How long a hang-up is waited for, and how often the connection is looked at meanwhile.
constexpr int DIAL_HANGUP_WAIT_MS = 3000;
constexpr int DIAL_HANGUP_POLL_MS = 100;
