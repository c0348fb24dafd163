/*
 * Turns secrets into storable text and back, using one key file shared by all processes of the
 * user. Sealing loads or makes the key, encrypts under a fresh random nonce and encodes the result
 * behind the marker; opening runs the same steps backwards and passes unmarked text through. Only
 * sealing may create the key.
 */
#include "platform/protect.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/regfile.h"
#include "platform/registry.h"

namespace
{

const char kMarker[] = "qprot1:";
const size_t kMarkerLen = sizeof kMarker - 1;
const char kKeyFile[] = "protect.key";

// The per-user key, made on first use. A key file of the wrong size is never replaced: the
// secrets sealed under it would be lost for good.
bool LoadKey(unsigned char key[crypto_secretbox_KEYBYTES], bool create)
{
    if (sodium_init() < 0)
        return false;
    std::string folder = RegStoreFolder();
    std::string path = folder + "/" + kKeyFile;
    std::string bytes;
    if (!regfile::ReadAll(path, bytes)) {
        // Opening passes create as false, because a new key could not open anything sealed before.
        // The folders are made only here, just before the first key is written.
        if (!create || errno != ENOENT || !regfile::MakeFolders(folder))
            return false;
        std::string fresh(crypto_secretbox_KEYBYTES, '\0');
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(&fresh[0]));
        // Two processes may get here at once; the first key written is the one both use.
        bool made = regfile::WriteAtomicNew(folder, kKeyFile, fresh) == 0 || errno == EEXIST;
        sodium_memzero(&fresh[0], fresh.size());
        // Reading the file back, rather than using the fresh bytes, gives the loser of a race the
        // winner's key.
        if (!made || !regfile::ReadAll(path, bytes))
            return false;
    }
    bool ok = bytes.size() == crypto_secretbox_KEYBYTES;
    if (ok)
        memcpy(key, bytes.data(), crypto_secretbox_KEYBYTES);
    sodium_memzero(&bytes[0], bytes.size());
    return ok;
}

} // namespace

bool IsProtectedSecret(const std::string& stored)
{
    // Text shorter than the marker compares unequal, so it counts as unprotected.
    return stored.compare(0, kMarkerLen, kMarker) == 0;
}

bool ProtectSecret(const std::string& plain, std::string& stored)
{
    stored.clear();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key, true))
        return false;
    // The layout is nonce (24 bytes), authentication tag (16), then the encrypted text. A 3-byte
    // secret needs 43 bytes, which become 60 base64 characters.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    int rc = crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                                   reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key);
    // The key is wiped before the result is looked at, so the failure path leaves no copy on the
    // stack either.
    sodium_memzero(key, sizeof key);
    if (rc != 0)
        return false;
    std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(&text[0], text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a terminating zero, which must not end up in the stored text.
    text.resize(strlen(text.c_str()));
    stored = kMarker + text;
    return true;
}

bool UnprotectSecret(const std::string& stored, std::string& plain)
{
    plain.clear();
    if (!IsProtectedSecret(stored)) {
        plain = stored;
        return true;
    }
    const char* text = stored.data() + kMarkerLen;
    size_t textLen = stored.size() - kMarkerLen;
    // An upper bound for the decoded size: 60 characters reserve 48 bytes, of which 43 are used.
    std::vector<unsigned char> box(textLen / 4 * 3 + 3);
    size_t boxLen = 0;
    const char* end = nullptr;
    if (sodium_base642bin(box.data(), box.size(), text, textLen, nullptr, &boxLen, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text + textLen || boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key, false))
        return false;
    const unsigned char* nonce = box.data();
    size_t sealedLen = boxLen - crypto_secretbox_NONCEBYTES;
    std::string out(sealedLen - crypto_secretbox_MACBYTES, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(&out[0]), nonce + crypto_secretbox_NONCEBYTES,
                                        sealedLen, nonce, key);
    sodium_memzero(key, sizeof key);
    // The tag check fails for altered data or another key; plain is filled only after it has
    // passed.
    if (rc != 0)
        return false;
    plain.swap(out);
    return true;
}
