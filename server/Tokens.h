#pragma once
// The secrets of accounts: tokens of 32 random bytes (only their hashes are kept), account
// ids, and the short one-time link codes, all drawn from libsodium's random source.
#include <string>

namespace server {

// Starts libsodium; false when it cannot (no source of randomness).
bool startCrypto();

std::string newToken();     // 43 characters of URL-safe base64
std::string newAccountId(); // 32 hex digits
// The hash a token (or a link code) is kept and looked up by: 64 hex digits.
std::string secretHash(const std::string& secret);
// Compares two hashes in time that does not depend on where they differ.
bool sameHash(const std::string& a, const std::string& b);

// Link codes: 8 characters of Crockford's base 32 (40 bits), shown as XXXX-XXXX.
std::string newLinkCode();
// The code as typed (any case, with or without the dash and spaces, O for 0 and I or L for
// 1) in its plain form; "" when it cannot be a code.
std::string normalLinkCode(const std::string& typed);

} // namespace server
