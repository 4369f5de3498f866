#pragma once
// The cipher of the preferences store: TEA on the first 8 bytes of the zero-padded text,
// then every byte as two capital letters (high nibble K..Z, low nibble A..P).
#include <array>
#include <cstdint>
#include <string>

namespace game {

class QxEncryption {
public:
    using Key = std::array<uint32_t, 4>;

    static std::string encryptString(const std::string& plain);
    // Empty when the text is not one the store writes: shorter than 16 letters, of odd
    // length, with a letter outside K..Z / A..P, or deciphering to a byte of 128 or more.
    static std::string decryptString(const std::string& cipher);

    // Enciphers / deciphers one 8-byte block in place (big-endian words).
    static void encrypt(uint8_t block[8]);
    static void decrypt(uint8_t block[8]);
    static void tea_encrypt(uint32_t v[2], const Key& k);
    static void tea_decrypt(uint32_t v[2], const Key& k);

    // The key every entry is written and read with. It comes from the setting
    // VELLORA_PREFS_KEY (32 hex digits) and defaults to the game's own key, so stores
    // written by earlier builds stay readable.
    static const Key& key();
    static void setKey(const Key& k);
    static Key builtInKey();
    // Parses 32 hex digits (optionally with a 0x prefix); false when the text is not one.
    static bool parseKey(const std::string& hex, Key& out);
};

} // namespace game
