/*
 * Turns text into letters for the preferences store and back. encryptString packs the text into
 * bytes, runs the first block through the cipher and spells each byte as two letters;
 * decryptString undoes these steps in reverse and gives an empty string for input it cannot
 * accept. Both take the key from one shared slot, filled on first use or by setKey. The same text
 * under the same key gives the same letters, so enciphered keys can serve as lookup names.
 */
#include "game/frame/QxEncryption.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/base/Log.h"

namespace game {

namespace {
constexpr uint32_t kDelta = 0x9E3779B9u;

std::optional<QxEncryption::Key>& keySlot() {
    static std::optional<QxEncryption::Key> k;
    return k;
}

uint32_t readWord(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void writeWord(uint8_t* p, uint32_t w) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

void QxEncryption::tea_encrypt(uint32_t v[2], const Key& k) {
    uint32_t v0 = v[0], v1 = v[1], sum = 0;
    for (int i = 0; i < 32; ++i) {
        sum += kDelta;
        v0 += ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        v1 += ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void QxEncryption::tea_decrypt(uint32_t v[2], const Key& k) {
    uint32_t v0 = v[0], v1 = v[1], sum = 0xC6EF3720u; // kDelta * 32
    for (int i = 0; i < 32; ++i) {
        // Encryption changes v0 first and v1 second, so each round here undoes v1 first, while v0
        // still has the value that v1 was mixed with.
        v1 -= ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
        v0 -= ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        sum -= kDelta;
    }
    v[0] = v0;
    v[1] = v1;
}

void QxEncryption::encrypt(uint8_t block[8]) {
    uint32_t v[2] = {readWord(block), readWord(block + 4)};
    tea_encrypt(v, key());
    writeWord(block, v[0]);
    writeWord(block + 4, v[1]);
}

void QxEncryption::decrypt(uint8_t block[8]) {
    uint32_t v[2] = {readWord(block), readWord(block + 4)};
    tea_decrypt(v, key());
    writeWord(block, v[0]);
    writeWord(block + 4, v[1]);
}

std::string QxEncryption::encryptString(const std::string& plain) {
    if (plain.empty()) return {};
    // Rounds up to whole blocks of 8: 1 character takes 8 bytes, 9 take 16. A zero added here is
    // what ends the text in decryptString.
    std::vector<uint8_t> buf((plain.size() + 7) / 8 * 8, 0);
    for (size_t i = 0; i < plain.size(); ++i) buf[i] = static_cast<uint8_t>(plain[i]);
    // Only the first block is enciphered; the rest is plain nibble text.
    encrypt(buf.data());
    std::string out;
    out.reserve(buf.size() * 2);
    for (uint8_t b : buf) {
        // The byte 0x4F becomes 'O' ('K' + 4) and 'P' ('A' + 15).
        out.push_back(char('K' + (b >> 4)));
        out.push_back(char('A' + (b & 0x0F)));
    }
    return out;
}

std::string QxEncryption::decryptString(const std::string& cipher) {
    // Anything the store never writes reads as missing rather than as half a block.
    if (cipher.size() < 16 || cipher.size() % 2 != 0) return {};
    std::vector<uint8_t> buf(cipher.size() / 2);
    for (size_t i = 0; i < buf.size(); ++i) {
        char hi = cipher[2 * i], lo = cipher[2 * i + 1];
        if (hi < 'K' || hi > 'Z' || lo < 'A' || lo > 'P') return {};
        buf[i] = static_cast<uint8_t>(((hi - 'K') << 4) | (lo - 'A'));
    }
    decrypt(buf.data());
    std::string out;
    for (uint8_t b : buf) {
        if (b == 0) break;
        if (b >= 128) return {};
        out.push_back(static_cast<char>(b));
    }
    return out;
}

QxEncryption::Key QxEncryption::builtInKey() { return {0x56454C4Cu, 0x4F52415Fu, 0x3A7D19C4u, 0xB2E3F05Du}; }

bool QxEncryption::parseKey(const std::string& hex, Key& out) {
    std::string h = hex;
    if (h.size() >= 2 && h[0] == '0' && (h[1] == 'x' || h[1] == 'X')) h = h.substr(2);
    if (h.size() != 32) return false;
    Key k{};
    for (size_t i = 0; i < 32; ++i) {
        int d = hexDigit(h[i]);
        if (d < 0) return false;
        // Digits enter each word from its high end, and the first eight make k[0].
        k[i / 8] = (k[i / 8] << 4) | uint32_t(d);
    }
    out = k;
    return true;
}

// The environment is read once, when the slot is still empty; later changes to it have no effect,
// and a key given to setKey before the first call keeps it from being read at all.
const QxEncryption::Key& QxEncryption::key() {
    auto& slot = keySlot();
    if (!slot) {
        Key k = builtInKey();
        if (const char* env = std::getenv("VELLORA_PREFS_KEY"); env && *env) {
            if (!parseKey(env, k)) {
                engine::logOnce("VELLORA_PREFS_KEY is not 32 hex digits; using the game's own key");
                k = builtInKey();
            }
        }
        slot = k;
    }
    return *slot;
}

// Entries written under another key are no longer found, as their names were enciphered with it
// too.
void QxEncryption::setKey(const Key& k) { keySlot() = k; }

} // namespace game
