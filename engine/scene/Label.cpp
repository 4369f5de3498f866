/*
 * Renders text with SDL_ttf into one texture for the whole label, which is then drawn as a single
 * rectangle. New text, size or alignment rebuilds that texture at once through relayout(), while
 * changes to letter colours only set layoutDirty_ and leave the work to draw(). Plain letters are
 * painted white and tinted when drawn; once there are letter colours, every colour is painted in
 * and the tint is white. Letters are counted in code points, newlines included, and
 * codePointOffsets() maps them to bytes.
 */
#include "engine/scene/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Opened fonts stay open for the whole run: labels are rebuilt often, fonts are few.
struct FontCache {
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
    ~FontCache() {
        for (auto& [key, font] : fonts)
            if (font) TTF_CloseFont(font);
    }
};

TTF_Font* openFont(const std::string& file, int pixelSize) {
    static FontCache cache;
    auto& fonts = cache.fonts;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        logOnce(std::string("cannot start the font library: ") + TTF_GetError());
        return nullptr;
    }
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        logOnce("missing font: " + file + " (looked in " + FileUtils::getInstance()->whereLooked(file) + ")");
        return nullptr;
    }
    // Keyed by the resolved path, so two names that lead to the same file share one font at each
    // size.
    auto key = std::make_pair(path, pixelSize);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f) logOnce("cannot open font: " + path + " (" + TTF_GetError() + ")");
    fonts[key] = f; // a failure is remembered too, so it is tried once
    return f;
}

// Byte offsets of each code point, plus the end; bad bytes count as one letter each.
std::vector<size_t> codePointOffsets(const std::string& s) {
    std::vector<size_t> offs;
    size_t i = 0;
    while (i < s.size()) {
        offs.push_back(i);
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xC3 is 110 in its top three bits, so two bytes. A stray
        // continuation byte matches none of the patterns and counts as one.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        if (i + len > s.size()) len = 1;
        // A byte that is not a continuation cuts the length to 1, which also ends this loop; the
        // bytes after it are then looked at afresh as letters of their own.
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
        i += len;
    }
    offs.push_back(s.size());
    return offs;
}

char32_t decodeAt(const std::string& s, size_t from, size_t to) {
    const auto c0 = static_cast<unsigned char>(s[from]);
    const size_t len = to - from;
    if (len == 1) return c0;
    // The lead byte keeps 5, 4 or 3 payload bits, and each later byte adds 6. For C3 A9 that is 3,
    // then 3 * 64 + 0x29 = 0xE9. A bad byte, one long, has already come back as its own value.
    char32_t cp = c0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[from + k]) & 0x3F);
    return cp;
}

} // namespace

Ref<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize) {
    Ref<Label> l(new Label());
    return l->initWithTTF(text, fontFile, fontSize) ? l : Ref<Label>();
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize) {
    if (!initWithTexture(nullptr, Rect::ZERO)) return false;
    text_ = text;
    font_ = fontFile;
    fontSize_ = fontSize;
    relayout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontSize(float fontSize) {
    if (fontSize == fontSize_) return;
    fontSize_ = fontSize;
    relayout();
}

void Label::setLetterColor(int first, int last, const Color3B& color) {
    if (last < first) return;
    letterColors_.push_back({first, last, color});
    // Only marked, so colouring many letters in a row costs one rebuild at the next draw. The
    // label's size does not depend on these colours, since lines are measured whole.
    layoutDirty_ = true;
}

void Label::clearLetterColors() {
    if (letterColors_.empty()) return;
    letterColors_.clear();
    layoutDirty_ = true;
}

void Label::setAlignment(Alignment a) {
    if (a == align_) return;
    align_ = a;
    relayout();
}

void Label::setColor(const Color3B& c) {
    if (c == getColor()) return;
    Sprite::setColor(c);
    // Plain letters take the new colour as a tint, but painted ones have the old colour in the
    // texture wherever no range covers them.
    if (!letterColors_.empty()) layoutDirty_ = true;
}

// The offsets include the end of the text, which is not a letter.
int Label::getStringLength() const { return static_cast<int>(codePointOffsets(text_).size()) - 1; }

std::vector<char32_t> Label::missingGlyphs() const {
    std::vector<char32_t> missing;
    // The same pixel size as relayout() uses, so both share one cached font.
    const int px = std::max(1, static_cast<int>(std::lround(fontSize_ * Director::getInstance()->getContentScaleFactor())));
    TTF_Font* font = openFont(font_, px);
    if (!font) return missing;
    const std::vector<size_t> offs = codePointOffsets(text_);
    for (size_t i = 0; i + 1 < offs.size(); ++i) {
        const char32_t cp = decodeAt(text_, offs[i], offs[i + 1]);
        if (cp == U' ' || cp == U'\n' || cp == U'\t' || cp == U'\r') continue;
        if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)) &&
            std::find(missing.begin(), missing.end(), cp) == missing.end())
            missing.push_back(cp);
    }
    return missing;
}

void Label::relayout() {
    layoutDirty_ = false;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Rendered at the size in real pixels: 24 at a scale of 1.5 opens the font at 36. Never below
    // 1, however small the size.
    const int px = std::max(1, static_cast<int>(std::lround(fontSize_ * scale)));
    TTF_Font* font = openFont(font_, px);
    if (!font || text_.empty()) {
        setTexture(static_cast<Texture*>(nullptr));
        setTextureRect(Rect::ZERO);
        colorsBaked_ = false;
        return;
    }

    // The label's colour tints white letters when drawn; with letter colours both are painted.
    colorsBaked_ = !letterColors_.empty();
    const std::vector<size_t> offs = codePointOffsets(text_);
    const int letters = static_cast<int>(offs.size()) - 1;
    std::vector<Color3B> colorOf(static_cast<size_t>(letters), colorsBaked_ ? getColor() : Color3B::WHITE);
    // Ranges include both ends and are cut to the text, so they may outlive a longer string. Where
    // two overlap, the one added later wins.
    for (const LetterColor& lc : letterColors_)
        for (int i = std::max(0, lc.first); i <= std::min(lc.last, letters - 1); ++i) colorOf[static_cast<size_t>(i)] = lc.color;

    struct Line { int firstLetter, endLetter, width; };
    std::vector<Line> lines;
    int start = 0;
    for (int i = 0; i <= letters; ++i) {
        if (i == letters || text_[offs[static_cast<size_t>(i)]] == '\n') {
            lines.push_back({start, i, 0});
            start = i + 1;
        }
    }
    auto substr = [&](int a, int b) { return text_.substr(offs[static_cast<size_t>(a)], offs[static_cast<size_t>(b)] - offs[static_cast<size_t>(a)]); };
    int width = 0;
    for (Line& l : lines) {
        int w = 0, h = 0;
        if (l.endLetter > l.firstLetter) TTF_SizeUTF8(font, substr(l.firstLetter, l.endLetter).c_str(), &w, &h);
        l.width = w;
        width = std::max(width, w);
    }
    const int skip = TTF_FontLineSkip(font);
    // Lines stand skip apart and the last needs the font's full height: with a skip of 30 and a
    // height of 28, three lines take 88.
    const int height = std::max(TTF_FontHeight(font), skip * static_cast<int>(lines.size() - 1) + TTF_FontHeight(font));
    if (width <= 0 || height <= 0) {
        setTexture(static_cast<Texture*>(nullptr));
        // Text of nothing but newlines has no width to paint, yet the label keeps the height of
        // its lines.
        setTextureRect(Rect(0, 0, 0, static_cast<float>(height) / scale));
        return;
    }

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!canvas) return;
    SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, 0, 0, 0, 0));
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        const int lineX = align_ == Alignment::Left ? 0 : align_ == Alignment::Center ? (width - l.width) / 2 : width - l.width;
        const int lineY = static_cast<int>(li) * skip;
        int runStart = l.firstLetter;
        // Each stretch of letters of one colour is rendered by itself, as SDL_ttf paints a string
        // in a single colour.
        while (runStart < l.endLetter) {
            int runEnd = runStart + 1;
            while (runEnd < l.endLetter && colorOf[static_cast<size_t>(runEnd)] == colorOf[static_cast<size_t>(runStart)]) ++runEnd;
            int advance = 0, h = 0;
            // The run starts where the text before it ends, kerning included.
            if (runStart > l.firstLetter) TTF_SizeUTF8(font, substr(l.firstLetter, runStart).c_str(), &advance, &h);
            const Color3B c = colorOf[static_cast<size_t>(runStart)];
            SDL_Surface* run = TTF_RenderUTF8_Blended(font, substr(runStart, runEnd).c_str(), SDL_Color{c.r, c.g, c.b, 255});
            if (run) {
                // Copied with its alpha as it is. Blending onto the clear canvas would mix the
                // soft edges with its black and darken them.
                SDL_SetSurfaceBlendMode(run, SDL_BLENDMODE_NONE);
                SDL_Rect dst{lineX + advance, lineY, run->w, run->h};
                SDL_BlitSurface(run, nullptr, canvas, &dst);
                SDL_FreeSurface(run);
            }
            runStart = runEnd;
        }
    }
    // The canvas now belongs to the texture and must not be freed here.
    Ref<Texture> tex = Texture::createWithSurface(canvas, "label:" + font_);
    setTexture(tex.get());
}

void Label::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    // Has to come before the texture and size are read, as a rebuild replaces them.
    if (layoutDirty_) relayout();
    if (!getTexture()) return;
    const Size& cs = getContentSize();
    const Color3B tint = colorsBaked_ ? Color3B::WHITE : getColor();
    renderer.addRect(Rect(0, 0, cs.width, cs.height), nodeToWorld, getTexture(), uvRect(), Color4B(tint, getOpacity()),
                     getBlendMode());
}

} // namespace engine
