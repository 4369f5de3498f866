#pragma once
// Display names: 1 to 24 characters of printable Unicode (spaces at either end dropped), no
// control, bidirectional or invisible formatting characters, unique among players whatever
// their case.
#include <string>

namespace server {

constexpr size_t kMaxNameCharacters = 24;

struct NameCheck {
    bool ok = false;
    std::string name;  // as kept and shown
    std::string key;   // case-folded: two names with the same key are the same name
    std::string error; // why the name cannot be used
};

NameCheck checkName(const std::string& utf8);

} // namespace server
