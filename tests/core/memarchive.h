// Test helpers: the bytes an archive writes, and an archive that reads given bytes.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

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
