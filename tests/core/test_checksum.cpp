// CRC-32 in the stored (uninverted) form and the base64 encoder with its line breaks.
#include "core/base/checksum.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/buf.h"

namespace
{

// Checks the CRC-32 and base64 functions against fixed vectors and against values worked out in
// the tests. Encoded() copies the input into a CBuf, has Base64Encode replace the content in place
// and returns the result by length. The CRC tests call Crc32 directly on bytes and a count, so a
// NUL is data like any other byte.
std::string Encoded(const std::string& in)
{
    CBuf b(in.data(), static_cast<int>(in.size()));
    Base64Encode(b);
    return std::string(b.GetData() ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

TEST(Crc32, StoredFormIsTheComplementOfTheUsualCrc)
{
    // Crc32 works from a table, which has to be built before the first sum.
    Crc32BuildTable();
    struct Case {
        std::string bytes;
        uint32_t crc;
    } cases[] = {
        {"", 0xFFFFFFFFu},
        {"abc", 0xCADBBE3Du},        // the usual CRC-32 is 0x352441C2
        {"123456789", ~0xCBF43926u}, // the usual check value, complemented
        {"a", ~0xE8B7BE43u},
        {std::string("\0", 1), ~0xD202EF8Du},
        {"The quick brown fox jumps over the lazy dog", ~0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc32(c.bytes.data(), static_cast<int>(c.bytes.size())), c.crc) << c.bytes;
    // No bytes leave the start value as it is, and the null pointer is not read.
    EXPECT_EQ(Crc32(nullptr, 0), 0xFFFFFFFFu);
}

TEST(Crc32, HighBytesIndexTheTableUnsigned)
{
    // These bytes are negative when taken as signed char and would then index in front of the
    // table.
    const unsigned char bytes[] = {0xFF, 0x80, 0xE9};
    // Computed bit by bit, independently of the table.
    uint32_t h = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        h ^= b;
        for (int k = 0; k < 8; ++k)
            h = (h >> 1) ^ ((h & 1) ? 0xEDB88320u : 0u);
    }
    EXPECT_EQ(Crc32(bytes, 3), h);
}

TEST(Base64, Vectors)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encoded(c.in), c.out) << c.in;
    // The final zero byte is data: three bytes fill one group of four characters, without padding.
    EXPECT_EQ(Encoded(std::string("\xff\xfe\x00", 3)), "//4A");
    EXPECT_EQ(Encoded(std::string("\xfb\xff", 2)), "+/8=");
}

TEST(Base64, LinesOf76Characters)
{
    // 57 bytes are 19 groups of three, and 19 * 4 = 76 characters fill one line exactly. A break
    // comes only when more follows.
    std::string in57(57, 'x');
    std::string out57 = Encoded(in57);
    EXPECT_EQ(out57.size(), 76u);
    EXPECT_EQ(out57.find('\r'), std::string::npos);

    std::string out58 = Encoded(std::string(58, 'x'));
    // The 58th byte adds a line break and one padded group.
    ASSERT_EQ(out58.size(), 76u + 2 + 4);
    EXPECT_EQ(out58.substr(0, 76), out57);
    EXPECT_EQ(out58.substr(76, 2), "\r\n");
    EXPECT_EQ(out58.substr(78), "eA==");

    // 114 bytes make exactly two full lines and no break at the end.
    std::string out114 = Encoded(std::string(114, 'x'));
    EXPECT_EQ(out114.size(), 76u + 2 + 76);
    EXPECT_NE(out114.substr(out114.size() - 2), "\r\n");
}

TEST(Base64, EmptyStaysEmpty)
{
    CBuf b;
    Base64Encode(b);
    EXPECT_TRUE(b.IsEmpty());
    // Encoding nothing must not give the buffer storage.
    EXPECT_EQ(b.GetData(), nullptr);
}

} // namespace
