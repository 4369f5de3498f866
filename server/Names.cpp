#include "server/Names.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace server {

namespace {

// Decodes UTF-8 strictly (no overlong forms, no surrogates, nothing past U+10FFFF).
bool decode(const std::string& s, std::vector<char32_t>& out) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : -1;
        if (n < 0 || (n > 0 && i + static_cast<size_t>(n) >= s.size())) return false;
        char32_t cp = n == 0 ? b : n == 1 ? (b & 0x1f) : n == 2 ? (b & 0x0f) : (b & 0x07);
        for (int k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c >> 6) != 0x2) return false;
            cp = (cp << 6) | (c & 0x3f);
        }
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        out.push_back(cp);
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

// Characters a name may not hold: they are not printed, or they change how the text around
// them is laid out or read.
const char* refused(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return "a control character";
    if (cp == 0x61c || cp == 0x200e || cp == 0x200f || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069))
        return "a bidirectional control character";
    if (cp == 0xad || (cp >= 0x200b && cp <= 0x200d) || (cp >= 0x2060 && cp <= 0x2064) || cp == 0xfeff ||
        cp == 0x2028 || cp == 0x2029 || (cp >= 0xfff9 && cp <= 0xfffb) || cp == 0x180e || cp == 0x34f ||
        (cp >= 0xfe00 && cp <= 0xfe0f) || (cp >= 0xe0000 && cp <= 0xe0fff))
        return "an invisible formatting character";
    if ((cp >= 0xe000 && cp <= 0xf8ff) || cp >= 0xf0000) return "a private-use character";
    if ((cp >= 0xfdd0 && cp <= 0xfdef) || (cp & 0xfffe) == 0xfffe) return "a character that is not one";
    return nullptr;
}

char32_t folded(char32_t cp) {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    return utf8 ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8)) : cp;
}

} // namespace

NameCheck checkName(const std::string& utf8) {
    NameCheck r;
    std::vector<char32_t> cps;
    if (!decode(utf8, cps)) {
        r.error = "the name is not valid UTF-8";
        return r;
    }
    while (!cps.empty() && cps.back() == U' ') cps.pop_back();
    size_t first = 0;
    while (first < cps.size() && cps[first] == U' ') ++first;
    cps.erase(cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(first));
    if (cps.empty()) {
        r.error = "the name is empty";
        return r;
    }
    if (cps.size() > kMaxNameCharacters) {
        r.error = "the name is longer than " + std::to_string(kMaxNameCharacters) + " characters";
        return r;
    }
    for (char32_t cp : cps) {
        if (const char* what = refused(cp)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
            r.error = std::string("the name holds ") + what + " (" + hex + ")";
            return r;
        }
        encode(cp, r.name);
        encode(folded(cp), r.key);
    }
    r.ok = true;
    return r;
}

} // namespace server
