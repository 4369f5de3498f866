/*
 * Draws tokens, ids and link codes at random, hashes secrets for keeping, and brings typed codes
 * to one form. startCrypto() has to succeed before the rest is used. newLinkCode() returns its
 * code with a dash and normalLinkCode() takes it out, so the two forms hash differently.
 */
#include "server/Tokens.h"

#include <sodium.h>

#include <array>

namespace server {

namespace {
constexpr char kCodeAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ"; // Crockford: no I, L, O, U
constexpr size_t kCodeLength = 8;

std::string hex(const unsigned char* bytes, size_t n) {
    // One byte more for the NUL that sodium_bin2hex writes, dropped again below: 16 bytes need 33
    // and give 32 digits.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}
} // namespace

bool startCrypto() { return sodium_init() >= 0; }

std::string newToken() {
    std::array<unsigned char, 32> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.find('\0'));
    // Wipes the raw token from the stack; unlike a plain memset, this is not optimized away.
    sodium_memzero(bytes.data(), bytes.size());
    return out;
}

std::string newAccountId() {
    std::array<unsigned char, 16> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    return hex(bytes.data(), bytes.size());
}

std::string secretHash(const std::string& secret) {
    std::array<unsigned char, 32> h;
    crypto_generichash(h.data(), h.size(), reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    return hex(h.data(), h.size());
}

bool sameHash(const std::string& a, const std::string& b) {
    // sodium_memcmp reads the same length from both, so the sizes are compared first.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string newLinkCode() {
    std::string code;
    for (size_t i = 0; i < kCodeLength; ++i) code += kCodeAlphabet[randombytes_uniform(32)];
    return code.substr(0, 4) + "-" + code.substr(4);
}

std::string normalLinkCode(const std::string& typed) {
    std::string out;
    for (char c : typed) {
        if (c == '-' || c == ' ') continue;
        // Capitals come first, so that the replacements below catch small letters too: "o1il-abcd"
        // becomes "0111ABCD".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == 'O') c = '0';
        if (c == 'I' || c == 'L') c = '1';
        bool known = false;
        for (const char* a = kCodeAlphabet; *a; ++a) known = known || *a == c;
        // A ninth character refuses the whole code instead of being cut off.
        if (!known || out.size() == kCodeLength) return "";
        out += c;
    }
    return out.size() == kCodeLength ? out : "";
}

} // namespace server
