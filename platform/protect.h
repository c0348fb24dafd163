// Secrets kept for the current user (the profile's passwords): sealed with libsodium's
// crypto_secretbox under a random per-user key, which lives in the 0600 file protect.key of the
// registry store and is made on first use. The protected form is text: the marker "qprot1:" and
// the base64 of nonce and sealed bytes. A stored text without the marker is a secret kept in plain
// text by an older profile and reads as itself; callers write it protected the next time.
#pragma once

#include <string>

// Seals a secret; false (and an empty stored text) when the key cannot be had. Never falls back
// to plain text.
bool ProtectSecret(const std::string& plain, std::string& stored);
// Opens a stored secret: a protected one is decrypted, a plain one returned as it is. False and
// an empty plain text when a protected value is damaged or sealed under another key.
bool UnprotectSecret(const std::string& stored, std::string& plain);
// True when the stored text carries the protected form's marker.
bool IsProtectedSecret(const std::string& stored);
