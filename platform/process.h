// Processes: starting a child with an argument vector and waiting for it, the start-up show
// state, the single-instance lock and its local socket, and freedesktop autostart entries.
//
// A child is started with posix_spawn, never through a shell: argv[0] is the program's path (no
// search of PATH) and every argument reaches it as one vector element. It inherits no descriptor
// but its standard input, output and error: everything else is closed in the child, whatever was
// opened without close-on-exec. Its signal mask is empty and the usual signals are at their
// defaults. It runs at normal scheduling priority, also when started from a thread at idle
// priority (RunAtNormalPriority, thread.h). Every routine reports failure by its result.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/message.h"

// ---- Show states ----
// How a program shows its main window at start-up, carried to a child in QUARN_SHOWCMD.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

// The show state this program was started with: QUARN_SHOWCMD when it holds one of the four
// values above, else SW_SHOWNORMAL.
int GetStartupShowCommand();

// ---- Starting and waiting ----
struct SpawnOptions {
    // The child's environment, "NAME=value" each; unset: this process's own, read at the call.
    // Copy it on the thread that owns the environment when another thread starts the child.
    std::optional<std::vector<std::string>> environment;
    // QUARN_SHOWCMD for the child (SW_HIDE to SW_SHOWMAXIMIZED), replacing any in the
    // environment; -1 leaves the environment as it is.
    int showCommand = -1;
    // The child's standard input is read from this file; empty: this process's own.
    std::string inputPath;
    // The child's standard output and error are appended to this file (made 0600 when new);
    // empty: this process's own.
    std::string outputPath;
    // The child's working folder; empty: this process's own.
    std::string workingFolder;
};

// This process's environment, "NAME=value" each.
std::vector<std::string> CurrentEnvironment();

// Starts argv[0] with argv as its argument vector. The child's id, or -1 (errno set) when it
// cannot be started: no such program, an empty vector, a text holding a NUL byte (which no
// argument vector can carry whole), an input or output file that cannot be opened.
pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options = SpawnOptions());

enum class ProcessEnd {
    Exited,    // it ended by itself; code is its exit code
    Signalled, // a signal ended it; code is the signal's number
    Lost,      // it is not (or no longer) a child of this process: how it ended cannot be known
};
struct ProcessExit {
    ProcessEnd how = ProcessEnd::Lost;
    int code = 0;
    bool Succeeded() const { return how == ProcessEnd::Exited && code == 0; }
};

// Starts the program and leaves it to run: a thread of its own waits for it, so that it never
// lingers as a zombie. False when it cannot be started.
bool StartDetachedProcess(const std::vector<std::string>& argv, const SpawnOptions& options = SpawnOptions());

// Waits without a time limit until the child ends, and reaps it. Only this child is waited for
// (never any other child of the process), on any thread.
ProcessExit WaitProcess(pid_t pid);
// Waits at most timeoutMs (0: only looks). True, with how it ended, once it has ended and is
// reaped; false while it still runs.
bool WaitProcessFor(pid_t pid, int timeoutMs, ProcessExit& end);
// Asks the child to end (SIGTERM), kills it (SIGKILL) when it still runs after graceMs, and
// reaps it.
ProcessExit StopProcess(pid_t pid, int graceMs);

// ---- Single instance ----
// One running copy of a program per user: an exclusive lock (flock) on "<name>.lock" in
// $XDG_RUNTIME_DIR, or in the profile store's folder when that is not set, and a local socket
// "<name>.socket" beside it. The lock goes with the process that holds it, however that ends, so
// a lock file left by a dead process never blocks a new start. The socket accepts only the
// request "show", only from a process of the same user (its uid checked with SO_PEERCRED), and
// answers it with "ok"; anything else is closed unanswered.
enum class InstanceState {
    First,       // this process holds the lock: it is the one instance
    OtherRuns,   // another process holds it
    Unavailable, // no lock could be made (no folder to put it in): nothing tells the copies apart
};

class CSingleInstance
{
public:
    // name: a file name without '/' (for instance "quarnplan").
    explicit CSingleInstance(std::string name);
    // Stops answering, removes the socket and gives the lock up.
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Takes the lock. As the first instance, the socket listens at once; requests wait in it
    // until Listen. Calling it again returns the state found the first time.
    InstanceState Acquire();
    // As the first instance: from now on every accepted "show" posts msg (wParam, lParam) to
    // window, on a thread of its own. False when this is not the first instance, the socket does
    // not listen, or it already answers.
    bool Listen(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    // For a second start: asks the running instance to show its window. True once it has
    // answered "ok"; waits at most timeoutMs for it (it may be starting up itself).
    static bool RequestShow(const std::string& name, int timeoutMs);

    // The folder of the lock and the socket, and their paths.
    static std::string Folder();
    static std::string LockPath(const std::string& name);
    static std::string SocketPath(const std::string& name);

private:
    void Serve();
    void Answer(int connection);

    std::string m_name;
    std::optional<InstanceState> m_state;
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::thread m_server;
    HWND m_window = 0;
    UINT m_msg = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;
};

// ---- Autostart ----
// Entries that the desktop starts at log-in: "<name>.desktop" in $XDG_CONFIG_HOME/autostart
// (~/.config/autostart without it), after the freedesktop Autostart rules.

// The folder and the path of an entry.
std::string AutostartFolder();
std::string AutostartEntryPath(const std::string& name);

// The Exec= value that runs argv, as the Desktop Entry rules read it back: an argument holding a
// reserved character (blank, tab, newline, " ' \ > < ~ | & ; $ * ? # ( ) `) or none at all is put
// in double quotes, inside which ", `, $ and \ get a backslash; every % is doubled; then the
// value is escaped as every string value is (\ as \\, newline \n, tab \t, carriage return \r).
std::string DesktopExecValue(const std::vector<std::string>& argv);

// Writes the entry (atomically; the folder is made as needed): an application named title,
// started with argv. False when argv is empty, a text holds a NUL byte or the file cannot be
// written (the old entry is then untouched).
bool WriteAutostartEntry(const std::string& name, const std::string& title, const std::vector<std::string>& argv);
// Removes the entry; true when none is left.
bool RemoveAutostartEntry(const std::string& name);
