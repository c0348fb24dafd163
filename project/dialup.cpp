/*
 * Wraps the dial-up service behind calls that take an entry's index or name. DialerLoad chooses
 * the service and empties both lists; after that the entry list is filled on first need and kept,
 * while the connection list is read anew for each question about connections. Indexes refer to
 * theRasEntries, and a connection is matched to an entry by name, since nothing else links the
 * two. Dialling combines these parts: it checks for a live connection, clears what is in the way,
 * completes the credentials and starts the call without waiting for its outcome.
 */
#include "project/dialup.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/exception.h"

BYTE g_bDialerAvailable = 0;
CGrowArray<RASENTRYNAMEA> theRasEntries(2, 2);
CGrowArray<RASCONNA> theRasConnections(2, 2);

namespace
{

// Setting the library changes nothing until DialerLoad copies it to g_service, through which the
// calls go.
CDialupService* g_library = nullptr; // what loading finds
CDialupService* g_service = nullptr; // what was loaded

// Copies text into a field of the service's records: at most bytes - 1 bytes and the NUL.
void CopyField(char* field, size_t bytes, const char* text)
{
    // The length is bounded by the target field, so a source that fills its own field without a
    // NUL is not read past that bound. A null text gives an empty field.
    const size_t n = text ? strnlen(text, bytes - 1) : 0;
    std::memcpy(field, text ? text : "", n);
    field[n] = '\0';
}

// The records of one enumeration: one more is appended while the service says they do not fit.
template <class Record, class Call> DWORD Enumerate(CGrowArray<Record>& array, Call call, DWORD& count)
{
    // The service gets at least one record with its size set. With three phone-book entries of 532
    // bytes, a service that reports a short buffer is called with 532, 1064 and 1596 bytes. The
    // array may end up longer than count (one blank record for an empty list), so callers cut it
    // afterwards.
    array.SetCount(0);
    DWORD answer;
    do {
        Record blank;
        std::memset(&blank, 0, sizeof blank);
        blank.size = sizeof(Record);
        array.Add(blank);
        DWORD bytes = static_cast<DWORD>(array.GetCount() * sizeof(Record));
        count = 0;
        answer = call(array.GetData(), &bytes, &count);
    } while (answer == DIAL_ERROR_BUFFER_TOO_SMALL);
    return answer;
}

bool EntriesReady()
{
    // True does not promise an entry: an empty phone book also enumerates successfully, and is
    // asked for again at the next call.
    return !theRasEntries.IsEmpty() || DialerEnumEntries();
}

bool ValidEntry(int n)
{
    return EntriesReady() && n >= 0 && n < theRasEntries.GetCount();
}

bool SameEntry(const RASCONNA& connection, int n)
{
    // Both names are fixed fields, so the comparison stops at the field size even without a NUL.
    return std::strncmp(connection.entryName, theRasEntries[n].entryName, RAS_ENTRY_NAME_BYTES) == 0;
}

DWORD QueryState(HRASCONN handle, DWORD& state)
{
    RASCONNSTATUSA status;
    std::memset(&status, 0, sizeof status);
    status.size = sizeof status;
    const DWORD answer = g_service->GetConnectStatus(handle, &status);
    state = status.state;
    return answer;
}

// After the service's hang-up: until the connection is gone, at most DIAL_HANGUP_WAIT_MS. The
// wait sleeps; no message is handled meanwhile.
void HangUpAndWait(HRASCONN handle)
{
    // The answer is ignored; only the status query shows whether the connection has gone. Any
    // answer but the invalid handle, other errors included, keeps the wait going until the time is
    // up. The query comes before the time check, so it is made at least once.
    g_service->HangUp(handle);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        DWORD state = 0;
        if (QueryState(handle, state) == DIAL_ERROR_INVALID_HANDLE)
            return;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (waited >= DIAL_HANGUP_WAIT_MS)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(DIAL_HANGUP_POLL_MS));
    }
}

// The stored dial parameters of the entry; false when the service has none.
bool StoredParams(const char* entry, RASDIALPARAMSA& params)
{
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    CopyField(params.entryName, sizeof params.entryName, entry);
    BOOL hasPassword = FALSE;
    return g_service->GetEntryDialParams(&params, &hasPassword) == DIAL_OK;
}

} // namespace

void SetDialupLibrary(CDialupService* service)
{
    g_library = service;
}

bool DialerLoad()
{
    g_service = g_library;
    g_bDialerAvailable = g_service ? 1 : 0;
    // Records of the previous service, and indexes into them, mean nothing to the new one.
    theRasEntries.SetCount(0);
    theRasConnections.SetCount(0);
    return g_bDialerAvailable != 0;
}

bool DialerEnumEntries()
{
    if (!g_bDialerAvailable)
        return false;
    try {
        DWORD count = 0;
        auto call = [](RASENTRYNAMEA* e, DWORD* bytes, DWORD* n) { return g_service->EnumEntries(e, bytes, n); };
        // A count above the records supplied is refused here, because SetCount would otherwise
        // extend the list with entries the service never filled.
        if (Enumerate(theRasEntries, call, count) != DIAL_OK || count > static_cast<DWORD>(theRasEntries.GetCount())) {
            theRasEntries.SetCount(0);
            return false;
        }
        theRasEntries.SetCount(static_cast<int>(count));
        return true;
    } catch (const CException&) {
        theRasEntries.SetCount(0);
        return false;
    }
}

bool DialerEnumConnections()
{
    if (!g_bDialerAvailable)
        return false;
    try {
        DWORD count = 0;
        auto call = [](RASCONNA* c, DWORD* bytes, DWORD* n) { return g_service->EnumConnections(c, bytes, n); };
        if (Enumerate(theRasConnections, call, count) != DIAL_OK) {
            theRasConnections.SetCount(0);
            return false;
        }
        // A service that reports more than it filled gives what it filled.
        if (count < static_cast<DWORD>(theRasConnections.GetCount()))
            theRasConnections.SetCount(static_cast<int>(count));
        return true;
    } catch (const CException&) {
        theRasConnections.SetCount(0);
        return false;
    }
}

int DialerFindEntry(const char* entry)
{
    // A null name or an unreadable phone book gives -1, which ValidEntry rejects, so the by-name
    // calls can pass the result straight on.
    if (!entry || !EntriesReady())
        return -1;
    for (int i = 0; i < theRasEntries.GetCount(); ++i)
        if (std::strncmp(theRasEntries[i].entryName, entry, RAS_ENTRY_NAME_BYTES) == 0)
            return i;
    return -1;
}

CString DialerEntryName(int n)
{
    if (!ValidEntry(n))
        return CString();
    return CString(theRasEntries[n].entryName,
                   static_cast<int>(strnlen(theRasEntries[n].entryName, RAS_ENTRY_NAME_BYTES)));
}

bool DialerIsConnected(int n)
{
    if (!ValidEntry(n) || !DialerEnumConnections())
        return false;
    // Several connections may bear the entry's name; one that is still dialling or cannot be
    // queried does not end the search.
    for (const RASCONNA& connection : theRasConnections) {
        DWORD state = 0;
        if (SameEntry(connection, n) && QueryState(connection.handle, state) == DIAL_OK && state == RASCS_Connected)
            return true;
    }
    return false;
}

bool DialerIsConnectedByName(const char* entry)
{
    return DialerIsConnected(DialerFindEntry(entry));
}

bool DialerHangUpAll()
{
    if (!DialerEnumConnections())
        return false;
    // A copy: a hang-up may call back into code that enumerates again.
    const CGrowArray<RASCONNA> connections(theRasConnections);
    for (const RASCONNA& connection : connections)
        HangUpAndWait(connection.handle);
    return true;
}

bool DialerHangUp(int n)
{
    if (!ValidEntry(n) || !DialerEnumConnections())
        return false;
    for (const RASCONNA& connection : theRasConnections)
        if (SameEntry(connection, n)) {
            // The loop ends right after the wait, so it never steps on through a list that may
            // have been refilled meanwhile.
            HangUpAndWait(connection.handle);
            break;
        }
    return true;
}

bool DialerHangUpByName(const char* entry)
{
    return DialerHangUp(DialerFindEntry(entry));
}

int DialerDial(HWND notify, int n, const char* userName, const char* password, const char* phoneNumber,
               bool hangUpOthers)
{
    if (!ValidEntry(n))
        return DIAL_NOT_STARTED;
    // This test must precede the hang-up of the others, which would also drop the entry's own live
    // connection.
    if (DialerIsConnected(n))
        return DIAL_ALREADY_CONNECTED;
    if (hangUpOthers)
        DialerHangUpAll();

    RASDIALPARAMSA params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    const CString entry = DialerEntryName(n);
    CopyField(params.entryName, sizeof params.entryName, entry);
    if (userName)
        CopyField(params.userName, sizeof params.userName, userName);
    if (password)
        CopyField(params.password, sizeof params.password, password);
    if (phoneNumber)
        CopyField(params.phoneNumber, sizeof params.phoneNumber, phoneNumber);
    // Each field is completed separately: a given user name with an empty password keeps the name
    // and takes the stored password. If the service has no stored parameters, dialling goes ahead
    // with what is there. The stored number is not copied, so an empty number stays empty.
    if (!params.userName[0] || !params.password[0]) {
        RASDIALPARAMSA stored;
        if (StoredParams(entry, stored)) {
            if (!params.userName[0])
                CopyField(params.userName, RAS_USER_NAME_BYTES, stored.userName);
            if (!params.password[0])
                CopyField(params.password, RAS_PASSWORD_BYTES, stored.password);
        }
    }

    // A connection of the entry that exists without being connected is in the way.
    DialerHangUp(n);

    // The handle is not kept; a later hang-up finds the connection again by its entry name.
    HRASCONN handle = 0;
    return g_service->Dial(&params, notify, &handle) == DIAL_OK ? DIAL_STARTED : DIAL_NOT_STARTED;
}

CString DialerGetEntryUserName(const char* entry)
{
    RASDIALPARAMSA params;
    // This asks by name without the entry list, so it must test availability itself before
    // StoredParams uses g_service.
    if (!g_bDialerAvailable || !StoredParams(entry, params))
        return CString();
    return CString(params.userName, static_cast<int>(strnlen(params.userName, RAS_USER_NAME_BYTES)));
}

CString DialerGetEntryPassword(const char* entry)
{
    RASDIALPARAMSA params;
    if (!g_bDialerAvailable || !StoredParams(entry, params))
        return CString();
    // The length is bounded by the field, in case the service filled it without a NUL.
    return CString(params.password, static_cast<int>(strnlen(params.password, RAS_PASSWORD_BYTES)));
}
