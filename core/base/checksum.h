// The CRC-32 of local file names (kept without the final inversion) and the base64 encoder of
// Basic credentials.
#pragma once

#include <cstdint>

class CBuf;

// Fills the process-wide table of the reflected polynomial 0xEDB88320 (entry 1 is 0x77073096).
void Crc32BuildTable();
// h = 0xFFFFFFFF, then h = (h >> 8) ^ table[(h ^ b) & 0xFF] per byte; h is returned as it stands,
// the complement of the usual CRC-32 ("abc" gives 0xCADBBE3D). Stored name sets depend on it.
uint32_t Crc32(const void* bytes, int length);
// Replaces the content by its base64 text (RFC 4648 alphabet, "=" padding), CR LF before the
// 77th character of a line; an empty buffer stays empty.
void Base64Encode(CBuf& buf);
