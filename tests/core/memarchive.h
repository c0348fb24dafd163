// Test helpers: the bytes an archive writes, and an archive that reads given bytes.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "platform/archive.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUARN_TEST_HAS_SANITIZER 1
#endif
#endif
#ifndef QUARN_TEST_HAS_SANITIZER
#define QUARN_TEST_HAS_SANITIZER 0
#endif

namespace coretest
{

// The bytes that store() writes through a storing archive over a memory file.
inline std::string Stored(const std::function<void(CArchive&)>& store)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        ar.Close();
    }
    size_t n = static_cast<size_t>(file.GetLength());
    BYTE* block = file.Detach();
    std::string bytes(reinterpret_cast<const char*>(block), n);
    std::free(block);
    return bytes;
}

// Runs load() over a loading archive of the bytes; returns how many bytes it left unread.
inline unsigned long long Loaded(std::string bytes, const std::function<void(CArchive&)>& load)
{
    CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), bytes.size(), 0);
    CArchive ar(&file, CArchive::load);
    load(ar);
    return ar.GetBytesLeft();
}

// A read-only file of `size` bytes that exist only while they are read: `head`, then zeros. It
// stands for a damaged file of gigabytes without the memory or disk space one would take.
class VirtualFile : public CFile
{
public:
    VirtualFile(std::string head, ULONGLONG size) : m_head(std::move(head)), m_size(size) {}
    UINT Read(void* buffer, UINT count) override
    {
        ULONGLONG left = GetBytesLeft();
        UINT n = left < count ? static_cast<UINT>(left) : count;
        BYTE* out = static_cast<BYTE*>(buffer);
        for (UINT i = 0; i < n; ++i) {
            ULONGLONG at = m_position + i;
            if (at >= m_head.size()) {
                std::memset(out + i, 0, n - i);
                break;
            }
            out[i] = static_cast<BYTE>(m_head[static_cast<size_t>(at)]);
        }
        m_position += n;
        return n;
    }
    void Write(const void*, UINT) override { throw CFileException(CFileException::accessDenied); }
    ULONGLONG Seek(LONGLONG offset, UINT from) override
    {
        LONGLONG base = from == begin     ? 0
                        : from == current ? static_cast<LONGLONG>(m_position)
                                          : static_cast<LONGLONG>(m_size);
        m_position = static_cast<ULONGLONG>(base + offset);
        return m_position;
    }
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_size; }
    ULONGLONG GetBytesLeft() const override { return m_position < m_size ? m_size - m_position : 0; }
    void Close() override {}
    void Abort() override {}

private:
    std::string m_head;
    ULONGLONG m_size;
    ULONGLONG m_position = 0;
};

inline std::string U32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Caps the address space at what the process uses now plus 256 MiB, so that a hostile length
// that the code would try to honour fails loudly instead of being quietly overcommitted. Under the
// address sanitizer (which reserves vast shadow regions) no cap is set.
class AddressSpaceCap
{
public:
    AddressSpaceCap()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || QUARN_TEST_HAS_SANITIZER
        m_set = false;
#else
        unsigned long long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%llu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        m_set = pages > 0 && getrlimit(RLIMIT_AS, &m_old) == 0;
        if (m_set) {
            rlimit cap = m_old;
            cap.rlim_cur = pages * 4096ULL + (256ULL << 20);
            m_set = setrlimit(RLIMIT_AS, &cap) == 0;
        }
#endif
    }
    ~AddressSpaceCap()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_old);
    }
    bool IsSet() const
    {
        return m_set;
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

private:
    rlimit m_old{};
    bool m_set;
};

} // namespace coretest
