// Second process for the registry tests.
//   tool_regwriter write KEY WRITER COUNT   writes WRITER<i> for i < COUNT into HKCU\KEY, and after each
//                                           one rewrites and reads back the shared value "Shared"
//   tool_regwriter read KEY NAME TEXT       exits 0 when the REG_SZ value NAME of HKCU\KEY is TEXT
//   tool_regwriter churn KEY COUNT          deletes HKCU\KEY COUNT times (whether or not it exists)
//   tool_regwriter protect KEY NAME         stores NAME protected as the REG_SZ value NAME of HKCU\KEY
// Exit status 0 when everything held, 1 otherwise (with a line on stderr).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/protect.h"
#include "platform/registry.h"
#include "tests/platform/regpattern.h"

int main(int argc, char** argv)
{
    if (argc != 5 && !(argc == 4 && (std::string(argv[1]) == "churn" || std::string(argv[1]) == "protect"))) {
        fprintf(stderr, "usage: tool_regwriter write|read|churn|protect KEY ...\n");
        return 2;
    }
    std::string mode = argv[1], key = argv[2];
    if (mode == "read") {
        RegValue v;
        return RegStoreRead(HKEY_CURRENT_USER, key, argv[3], v) && v.type == REG_SZ && v.data == argv[4] ? 0 : 1;
    }
    if (mode == "protect") {
        std::string stored;
        return ProtectSecret(argv[3], stored) && RegStoreWrite(HKEY_CURRENT_USER, key, argv[3], REG_SZ, stored) ? 0 : 1;
    }
    if (mode == "churn") {
        int count = atoi(argv[3]);
        for (int i = 0; i < count; ++i)
            RegStoreDeleteKey(HKEY_CURRENT_USER, key);
        return 0;
    }
    std::string writer = argv[3];
    unsigned count = static_cast<unsigned>(atoi(argv[4]));
    for (unsigned i = 0; i < count; ++i) {
        std::string data = regpattern::Make(writer, i);
        if (!RegStoreWrite(HKEY_CURRENT_USER, key, writer + std::to_string(i), REG_BINARY, data) ||
            !RegStoreWrite(HKEY_CURRENT_USER, key, "Shared", REG_BINARY, data)) {
            fprintf(stderr, "%s: write %u failed\n", writer.c_str(), i);
            return 1;
        }
        RegValue v;
        if (RegStoreRead(HKEY_CURRENT_USER, key, "shared", v) && !regpattern::Valid(v.data)) {
            fprintf(stderr, "%s: torn shared value after write %u\n", writer.c_str(), i);
            return 1;
        }
    }
    return 0;
}
