#include "game/levels/recipes/LessonLabel.h"

#include "game/access/Contrast.h"
#include "game/access/TextSize.h"
#include "game/frame/SpaceDirector.h"
#include "game/gameplay/Level.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

namespace {
constexpr engine::Color3B kLessonColor{209, 193, 160};
constexpr float kFontSize = 22;
constexpr float kHeightShare = 0.06f; // of the screen's height
} // namespace

engine::Label* addLessonLabel(Level& level, const std::string& text, const engine::Vec2& position) {
    auto label = engine::Label::createWithTTF(text, QxLanguage::getFontName(),
                                              SpaceDirector::getInstance()->getScaledFontSize(kFontSize));
    if (!label) return nullptr;
    label->setColor(textColor(kLessonColor));
    label->setPosition(position);
    // A font that failed to open lays out nothing: keep the scale rather than divide by 0.
    label->setScale(textScaleFor(*label, kHeightShare, level.getContentSize()));
    label->setOpacity(0);
    level.addChild(label);
    return label;
}

} // namespace game
