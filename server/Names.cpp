/*
 * Turns a player's name into two strings, one to show and one to compare by. checkName works in a
 * fixed order: decode, refuse unwanted code points, trim, bound the length, compose, fold, compose
 * again, then measure the characters a player sees. The helpers signal failure by a false or empty
 * result, which checkName turns into an error message. Callers must look at ok first, because the
 * strings are filled in only at the end.
 */
#include "server/Names.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace server {

namespace {

// Decodes UTF-8 strictly (no overlong forms, no surrogates, nothing past U+10FFFF).
bool decode(const std::string& s, std::vector<char32_t>& out) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // n is how many continuation bytes the lead byte calls for: 0x41 gives 0, 0xC3 gives 1,
        // 0xE2 gives 2, and a stray continuation byte such as 0x80 gives -1.
        int n = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : -1;
        if (n < 0 || (n > 0 && i + static_cast<size_t>(n) >= s.size())) return false;
        char32_t cp = n == 0 ? b : n == 1 ? (b & 0x1f) : n == 2 ? (b & 0x0f) : (b & 0x07);
        for (int k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c >> 6) != 0x2) return false;
            cp = (cp << 6) | (c & 0x3f);
        }
        // The least code point each length may encode. The bytes C0 AF decode to 0x2F, below the
        // 0x80 that two bytes need, so this overlong form is refused.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        out.push_back(cp);
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

std::u16string utf16(const std::vector<char32_t>& cps) {
    std::u16string out;
    for (char32_t cp : cps) {
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // Code points past U+FFFF take two units: U+1F600 becomes D83D DE00.
            out += static_cast<char16_t>(U16_LEAD(cp));
            out += static_cast<char16_t>(U16_TRAIL(cp));
        }
    }
    return out;
}

std::string utf8(const std::u16string& s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // This call only measures, so the overflow it reports is expected. The status must be reset
    // before the second call, as ICU functions do nothing when handed a failed one.
    u_strToUTF8(nullptr, 0, &length, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), &status);
    std::string out(static_cast<size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, &length, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                &status);
    // The buffer has no room for ICU's terminator, which is a warning and still counts as success.
    return U_SUCCESS(status) ? out : std::string();
}

// ICU's composition (NFC) of s; false when ICU cannot.
bool compose(const std::u16string& s, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return false;
    const auto* in = reinterpret_cast<const UChar*>(s.data());
    const int32_t length = unorm2_normalize(nfc, in, static_cast<int32_t>(s.size()), nullptr, 0, &status);
    // Overflow is the normal outcome of measuring into no buffer; other failures are real.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    out.assign(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, in, static_cast<int32_t>(s.size()), reinterpret_cast<UChar*>(out.data()), length, &status);
    return U_SUCCESS(status);
}

// Full case folding ("ß" and "SS" fold alike, so do "Σ", "σ" and "ς").
bool fold(const std::u16string& s, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* in = reinterpret_cast<const UChar*>(s.data());
    // Folding can change the length, so it is measured first instead of reusing the size of s.
    const int32_t length = u_strFoldCase(nullptr, 0, in, static_cast<int32_t>(s.size()), U_FOLD_CASE_DEFAULT, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    out.assign(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFoldCase(reinterpret_cast<UChar*>(out.data()), length, in, static_cast<int32_t>(s.size()), U_FOLD_CASE_DEFAULT,
                  &status);
    return U_SUCCESS(status);
}

// Characters a name may not hold: they are not printed, or they change how the text around
// them is laid out or read.
const char* refused(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    const int8_t type = u_charType(c);
    if (type == U_CONTROL_CHAR) return "a control character";
    // Bidirectional controls are format characters too, so this test must precede the wider one
    // below to give its own message.
    if (u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL) || cp == 0x200e || cp == 0x200f || cp == 0x61c)
        return "a bidirectional control character";
    // This also refuses the zero-width joiner U+200D and the variation selector U+FE0F, so emoji
    // built with them cannot be used.
    if (type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
        u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return "an invisible formatting character";
    if (type == U_PRIVATE_USE_CHAR) return "a private-use character";
    // Which characters are unassigned depends on the Unicode version of the ICU library in use.
    if (type == U_UNASSIGNED || type == U_SURROGATE) return "a character that is not one";
    return nullptr;
}

// The characters a player sees (extended grapheme clusters): the length of each, in UTF-16
// units; empty when ICU cannot tell.
std::vector<int32_t> characters(const std::u16string& s) {
    std::vector<int32_t> lengths;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(s.data()),
                                   static_cast<int32_t>(s.size()), &status);
    if (U_FAILURE(status)) return lengths;
    int32_t from = ubrk_first(it);
    // Each length is the distance between neighbouring boundaries, so together they add up to the
    // size of s.
    for (int32_t to = ubrk_next(it); to != UBRK_DONE; from = to, to = ubrk_next(it)) lengths.push_back(to - from);
    ubrk_close(it);
    return lengths;
}

} // namespace

NameCheck checkName(const std::string& text) {
    NameCheck r;
    std::vector<char32_t> cps;
    if (!decode(text, cps)) {
        r.error = "the name is not valid UTF-8";
        return r;
    }
    // Runs before the trimming, so a tab at the end is refused as a control character, while a
    // no-break space there is dropped.
    for (char32_t cp : cps) {
        if (const char* what = refused(cp)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
            r.error = std::string("the name holds ") + what + " (" + hex + ")";
            return r;
        }
    }
    // Spaces of any kind at either end are dropped: a name of spaces alone is no name.
    auto space = [](char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0; };
    while (!cps.empty() && space(cps.back())) cps.pop_back();
    size_t first = 0;
    while (first < cps.size() && space(cps[first])) ++first;
    cps.erase(cps.begin(), cps.begin() + static_cast<std::ptrdiff_t>(first));
    if (cps.empty()) {
        r.error = "the name is empty";
        return r;
    }
    // A name longer than a screen's worth is refused before ICU is asked anything of it.
    if (cps.size() > kMaxNameCharacters * kMaxCodePointsPerCharacter) {
        // The bound is 24 * 8 = 192 code points, counted before composition: a letter and a
        // separate accent count as two here even if they merge later.
        r.error = "the name is longer than " + std::to_string(kMaxNameCharacters) + " characters";
        return r;
    }
    std::u16string composed, folded, key;
    // Folding can break composed text apart: U+01F0 folds to j and U+030C. Composing again gives
    // such names one key however they were typed.
    if (!compose(utf16(cps), composed) || !fold(composed, folded) || !compose(folded, key)) {
        r.error = "the name cannot be read as Unicode text";
        return r;
    }
    const std::vector<int32_t> seen = characters(composed);
    // The name is not empty by now, so no characters means that ICU failed.
    if (seen.empty()) {
        r.error = "the name cannot be read as Unicode text";
        return r;
    }
    if (seen.size() > kMaxNameCharacters) {
        r.error = "the name is longer than " + std::to_string(kMaxNameCharacters) + " characters";
        return r;
    }
    // An offset into composed in UTF-16 units, the same measure as the lengths in seen.
    int32_t start = 0;
    for (int32_t units : seen) {
        const auto* cluster = reinterpret_cast<const UChar*>(composed.data()) + start;
        start += units;
        // Counts code points, so a surrogate pair is one. A base with seven marks makes 8 and
        // passes; an eighth mark is refused. Marks that composition merged into the base no longer
        // count.
        if (static_cast<size_t>(u_countChar32(cluster, units)) > kMaxCodePointsPerCharacter) {
            r.error = "a character of the name carries more than " + std::to_string(kMaxCodePointsPerCharacter - 1) +
                      " marks";
            return r;
        }
    }
    r.name = utf8(composed);
    r.key = utf8(key);
    // utf8 returns an empty string when it fails, so either one being empty means failure.
    r.ok = !r.name.empty() && !r.key.empty();
    if (!r.ok) r.error = "the name cannot be read as Unicode text";
    return r;
}

} // namespace server
