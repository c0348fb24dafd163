// Fuzz target: compile any pattern and match it against any text.
//
// Input: one flags byte (bit 0: ignore case), one start-offset byte, then the pattern up to the
// first NUL and the text after it. Pattern and text go into blocks of exactly their size so that
// any read past either terminator is caught.
#include "core/base/regex.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

char* ExactCopy(const uint8_t* data, size_t n)
{
    char* block = new char[n + 1];
    if (n)
        std::memcpy(block, data, n);
    block[n] = 0;
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    bool ignoreCase = data[0] & 1;
    int start = data[1];
    data += 2;
    size -= 2;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t patternLength = split ? static_cast<size_t>(split - data) : size;
    char* pattern = ExactCopy(data, patternLength);
    size_t textOffset = split ? patternLength + 1 : size;
    char* text = ExactCopy(data + textOffset, size - textOffset);
    int textLength = static_cast<int>(std::strlen(text));

    CRegex re(pattern, ignoreCase);
    int length = -1;
    int offset = re.MatchEx(text, &length, start);
    if (offset >= 0) {
        // A match lies inside the text, at or after the start.
        if (offset < start || length < 0 || offset + length > textLength)
            std::abort();
    } else if (length != 0) {
        std::abort();
    }

    if (re.Match(text, start) != offset)
        std::abort();
    // A copy matches exactly as the original.
    CRegex copy(re);
    int copyLength = -1;
    if (copy.MatchEx(text, &copyLength, start) != offset || (offset >= 0 && copyLength != length))
        std::abort();

    delete[] pattern;
    delete[] text;
    return 0;
}
