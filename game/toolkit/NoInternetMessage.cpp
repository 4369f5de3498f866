/*
 * Makes a panel's hidden connection message and flashes it on demand, starting and ending at zero
 * opacity so one label serves again and again.
 */
#include "game/toolkit/NoInternetMessage.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "game/access/Narrator.h"
#include "game/access/TextSize.h"
#include "game/frame/SpaceDirector.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

namespace {
constexpr engine::Color3B kMessageColor{212, 72, 72};
} // namespace

engine::Ref<engine::Label> createNoInternetLabel(const engine::Size& panel) {
    auto label = engine::Label::createWithTTF("No internet connection", QxLanguage::getFontName(),
                                              SpaceDirector::getInstance()->getScaledFontSize(22));
    label->setColor(kMessageColor);
    label->setScale(textScaleFor(*label, 0.06f, panel));
    label->setOpacity(0);
    return label;
}

void flashNoInternetLabel(engine::Label* label, int tag) {
    // The tag should belong to this flash alone: another action running under it on the label
    // would suppress the message. Leaving here also skips the narrator, so presses during the 2.2
    // seconds are not announced again.
    if (label->getNumberOfRunningActionsByTag(tag) > 0) return;
    auto flash = engine::Sequence::create(engine::EaseOut::create(engine::FadeTo::create(0.6f, 255), 2.2f),
                                          engine::DelayTime::create(1.0f),
                                          engine::EaseIn::create(engine::FadeTo::create(0.6f, 0), 2.2f));
    flash->setTag(tag);
    label->runAction(flash);
    Narrator::sayShown(label->getString());
}

} // namespace game
