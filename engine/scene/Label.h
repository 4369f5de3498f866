#pragma once
// Text from a TrueType file at a size in points. The content size is the laid-out text's
// size. The label's colour tints every letter; ranges of letters can take their own colour.
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"

namespace engine {

class Label : public Sprite {
public:
    // fontFile is looked up through FileUtils. A font that cannot be opened logs once and
    // the label lays out nothing (zero size) but stays usable.
    static Ref<Label> createWithTTF(const std::string& text, const std::string& fontFile, float fontSize);
    std::string getClassName() const override { return "Label"; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    const std::string& getFontFile() const { return font_; }
    float getFontSize() const { return fontSize_; }
    // Lays the text out again at another size.
    void setFontSize(float fontSize);
    // Letters are counted in UTF-8 code points from 0; last is included.
    void setLetterColor(int first, int last, const Color3B& color);
    void clearLetterColors();
    int getStringLength() const; // in code points
    // Code points the font has no glyph for (for checks that a font covers a text).
    std::vector<char32_t> missingGlyphs() const;

    // Lines of a text with several lines line up on this side.
    enum class Alignment { Left, Center, Right };
    void setAlignment(Alignment a);
    Alignment getAlignment() const { return align_; }
    // Letter colours are painted into the picture, so the label's colour then has to be too.
    void setColor(const Color3B& c) override;

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Label() = default;
    bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize);

private:
    void relayout();
    struct LetterColor { int first, last; Color3B color; };
    std::string text_, font_;
    float fontSize_ = 12;
    std::vector<LetterColor> letterColors_;
    bool layoutDirty_ = true;
    bool colorsBaked_ = false;
    Alignment align_ = Alignment::Left;
};

} // namespace engine
