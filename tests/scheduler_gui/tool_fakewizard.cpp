// A stand-in for the main program's new-project flow ("-s255 -w"), started by New... of the
// scheduler's Project page. It appends its argument vector and QUARN_SHOWCMD to $QUARN_FAKE_LOG,
// waits $QUARN_FAKE_SLEEP_MS (default 200), and leaves $QUARN_FAKE_PROJECT as the "Project"
// value of slot 255: a single blank when that is empty, as the main program writes an empty
// text; no key at all when it is unset.
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "scheduler/regpath.h"

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("QUARN_FAKE_LOG")) {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << (i + 1 < argc ? " " : "");
        const char* show = std::getenv("QUARN_SHOWCMD");
        out << "|" << (show ? show : "(unset)") << "\n";
    }
    const char* sleep = std::getenv("QUARN_FAKE_SLEEP_MS");
    usleep(static_cast<useconds_t>((sleep ? std::atol(sleep) : 200) * 1000));
    if (const char* project = std::getenv("QUARN_FAKE_PROJECT")) {
        const std::string key = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule255\\";
        RegWritePathString(HKEY_LOCAL_MACHINE, CStrRef((key + "Project").c_str()), CStrRef(*project ? project : " "));
        RegWritePathString(HKEY_LOCAL_MACHINE, CStrRef((key + "Result").c_str()), CStrRef("saved"));
    }
    return 0;
}
