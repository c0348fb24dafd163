// What a test's child process reads about itself from /proc, and the records in which it tells
// the test; header-only so that the small tool programs can use it without the test support
// library.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace quarntest
{

// The descriptors this process holds beyond 0, 1 and 2; -1 when /proc cannot be read.
inline int InheritedDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    const int own = dirfd(dir);
    int count = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != own)
            ++count;
    }
    closedir(dir);
    return count;
}

// The "policy" line of a sched file (/proc/self/sched, /proc/<pid>/task/<tid>/sched); -1 when
// it cannot be read.
inline int SchedPolicyFromProc(const std::string& schedFile)
{
    FILE* f = std::fopen(schedFile.c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    int policy = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "policy", 6) == 0) {
            const char* colon = std::strchr(line, ':');
            if (colon)
                policy = std::atoi(colon + 1);
        }
    }
    std::fclose(f);
    return policy;
}

// A record: "RUN\n", then "key length value\n" per field (values may hold any byte), then "END\n".
inline std::string RecordField(const char* key, const std::string& value)
{
    return std::string(key) + " " + std::to_string(value.size()) + " " + value + "\n";
}

struct RunRecord {
    std::vector<std::string> args; // every "arg" field in order
    std::map<std::string, std::string> fields;
    long long Number(const char* key) const { return std::stoll(fields.at(key)); }
};

// The records of a text that holds them one after another; one not yet closed by "END" (still
// being written) is left out.
inline std::vector<RunRecord> ParseRunRecords(const std::string& text)
{
    std::vector<RunRecord> runs;
    bool closed = true;
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const size_t newline = text.find('\n', at);
        if (newline == std::string::npos)
            break;
        if (space == std::string::npos || newline < space) {
            if (text.compare(at, newline - at, "RUN") == 0) {
                if (!closed)
                    runs.pop_back();
                runs.emplace_back();
                closed = false;
            } else if (text.compare(at, newline - at, "END") == 0) {
                closed = true;
            }
            at = newline + 1;
            continue;
        }
        const std::string key = text.substr(at, space - at);
        const size_t lengthEnd = text.find(' ', space + 1);
        if (lengthEnd == std::string::npos)
            break;
        const size_t length = std::stoul(text.substr(space + 1, lengthEnd - space - 1));
        const std::string value = text.substr(lengthEnd + 1, length);
        if (!runs.empty()) {
            if (key == "arg")
                runs.back().args.push_back(value);
            else
                runs.back().fields[key] = value;
        }
        at = lengthEnd + 1 + length + 1;
    }
    if (!closed)
        runs.pop_back();
    return runs;
}

} // namespace quarntest
