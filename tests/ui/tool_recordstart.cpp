// Stands in for a program that another one starts: writes its arguments, its working folder and
// its show state, one per line, to the file named by QUARN_RECORD_START, then ends.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* out = std::getenv("QUARN_RECORD_START");
    if (!out)
        return 2;
    FILE* f = std::fopen(out, "w");
    if (!f)
        return 3;
    char cwd[PATH_MAX];
    std::fprintf(f, "cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    const char* show = std::getenv("QUARN_SHOWCMD");
    std::fprintf(f, "show=%s\n", show ? show : "");
    for (int i = 0; i < argc; ++i)
        std::fprintf(f, "arg=%s\n", argv[i]);
    std::fclose(f);
    return 0;
}
