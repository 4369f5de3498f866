#pragma once
// Display names: 1 to 24 characters as the player sees them (a letter and the accents on it
// are one), of printable Unicode, without control, bidirectional or invisible formatting
// characters; kept composed (NFC) and unique among players whatever their case, so that two
// spellings of one name cannot both be taken.
#include <string>

namespace server {

constexpr size_t kMaxNameCharacters = 24;
// The marks one character may carry: enough for any script's letters, too few to pile up.
constexpr size_t kMaxCodePointsPerCharacter = 8;

struct NameCheck {
    bool ok = false;
    std::string name;  // as kept and shown: composed (NFC), spaces at either end dropped
    std::string key;   // case-folded and composed: two names with the same key are the same name
    std::string error; // why the name cannot be used
};

NameCheck checkName(const std::string& utf8);

} // namespace server
