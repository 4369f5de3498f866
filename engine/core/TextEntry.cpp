/*
 * Holds the text of the single open field and reports changes and the ending to its sink. A set
 * sink is what makes the field open, so letting go of it closes the field. Text from the host
 * passes through typedText(), which keeps it valid and within the limit.
 */
#include "engine/core/TextEntry.h"

#include <utility>

namespace engine {

namespace {
// The length of the UTF-8 sequence starting at s[i] (0 when it is not a valid one), and its code point.
size_t sequence(const std::string& s, size_t i, char32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // The lead byte gives its low bits, each following byte six more: C3 A9 gives 3, then 3 << 6 |
    // 0x29 = 0xE9.
    cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no characters.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80, for example, decodes to 0, below the 0x80 that two bytes must reach.
    if (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n;
}
} // namespace

std::string typedText(const std::string& utf8, size_t max) {
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < utf8.size() && count < max;) {
        char32_t cp = 0;
        const size_t n = sequence(utf8, i, cp);
        if (n == 0) {
            // Skipping a single byte lets reading pick up again at the next valid sequence.
            ++i;
            continue;
        }
        if (cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0)) {
            out.append(utf8, i, n);
            ++count;
        }
        i += n;
    }
    return out;
}

size_t codePoints(const std::string& utf8) {
    size_t count = 0;
    // Continuation bytes are not counted, so each sequence counts once, by its lead byte.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

TextEntry& TextEntry::get() {
    static TextEntry entry;
    return entry;
}

void TextEntry::open(const std::string& text, size_t maxChars, Sink sink) {
    if (isOpen()) end(Event::Cancelled);
    max_ = maxChars;
    text_ = typedText(text, max_);
    sink_ = std::move(sink);
    if (hooks_.start) hooks_.start(text_, max_);
}

void TextEntry::close() {
    if (!isOpen()) return;
    sink_ = nullptr;
    if (hooks_.stop) hooks_.stop();
}

void TextEntry::type(const std::string& utf8) {
    if (!isOpen()) return;
    // With a limit of 10 and 8 held, 2 more fit. The min keeps the unsigned subtraction from
    // wrapping.
    const size_t room = max_ - std::min(max_, codePoints(text_));
    const std::string more = typedText(utf8, room);
    if (more.empty()) return;
    text_ += more;
    // The sink runs from a copy, since it may close the field or open another and so replace sink_
    // during the call.
    Sink sink = sink_;
    sink(text_, Event::Changed);
}

void TextEntry::replace(const std::string& utf8) {
    if (!isOpen()) return;
    text_ = typedText(utf8, max_);
    Sink sink = sink_;
    sink(text_, Event::Changed);
}

void TextEntry::erase() {
    if (!isOpen() || text_.empty()) return;
    // Steps back over continuation bytes to the lead byte, so a whole code point goes.
    size_t at = text_.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) --at;
    text_.erase(at);
    Sink sink = sink_;
    sink(text_, Event::Changed);
}

void TextEntry::enter() { end(Event::Done); }
void TextEntry::cancel() { end(Event::Cancelled); }

void TextEntry::end(Event event) {
    if (!isOpen()) return;
    // The sink may open another field: it is let go first.
    Sink sink = std::exchange(sink_, nullptr);
    if (hooks_.stop) hooks_.stop();
    sink(text_, event);
}

} // namespace engine
