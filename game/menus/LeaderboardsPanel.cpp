#include "game/menus/LeaderboardsPanel.h"

#include <algorithm>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/access/AccessSettings.h"
#include "game/frame/SpaceDirector.h"
#include "game/gameplay/QxGesture.h"
#include "game/toolkit/QxLanguage.h"
#include "services/GamesService.h"

namespace game {

namespace {
constexpr float kFade = 0.3f;
constexpr engine::Color3B kTitleColor{209, 193, 160};
constexpr engine::Color3B kLineColor{230, 225, 211};
constexpr engine::Color3B kCardColor{42, 48, 60};
} // namespace

LeaderboardsPanel::LeaderboardsPanel() = default;
LeaderboardsPanel::~LeaderboardsPanel() = default;

engine::Ref<LeaderboardsPanel> LeaderboardsPanel::create(const engine::Rect& cover) {
    engine::Ref<LeaderboardsPanel> p(new LeaderboardsPanel());
    p->cover_ = cover;
    return p->init() ? p : engine::Ref<LeaderboardsPanel>();
}

bool LeaderboardsPanel::init() {
    if (!engine::Layer::init()) return false;
    const engine::Size size = getContentSize();
    const float W = size.width;
    const float H = size.height;

    gesture_ = std::make_unique<QxGesture>(this);
    gesture_->setBeginCallback([this](engine::Touch*) {
        if (!closing_) {
            auto cb = closeCallback_;
            if (cb)
                cb();
            else
                close();
        }
        return true;
    });

    auto dimmer = engine::Sprite::create();
    dimmer->setTextureRect(engine::Rect(0, 0, W, H));
    dimmer->setPosition(W / 2, H / 2);
    dimmer->setColor({30, 35, 45});
    dimmer->setOpacity(0);
    dimmer->runAction(engine::FadeTo::create(kFade, 200));
    addChild(dimmer);
    dimmer_ = dimmer.get();

    // Centred, and wide and high enough to hide what it covers with a margin on each side.
    constexpr float kMargin = 0.02f;
    float cardW = 0.46f * W, cardH = 0.56f * H;
    if (cover_.size.width > 0 && cover_.size.height > 0) {
        cardW = std::max(cardW, 2 * (std::max(W / 2 - cover_.getMinX(), cover_.getMaxX() - W / 2) + kMargin * W));
        cardH = std::max(cardH, 2 * (std::max(H / 2 - cover_.getMinY(), cover_.getMaxY() - H / 2) + kMargin * H));
    }
    auto card = engine::Sprite::create();
    card->setTextureRect(engine::Rect(0, 0, cardW, cardH));
    card->setPosition(W / 2, H / 2);
    card->setColor(kCardColor);
    card->setOpacity(0);
    card->runAction(engine::FadeTo::create(kFade, 255));
    addChild(card);
    card_ = card.get();

    const services::GamesService* games = services::GamesService::get();
    const long best = games ? games->bestScore("Levels completed") : 0;
    addLine("Leaderboards", 0.68f * H, kTitleColor, 26);
    addLine("Levels completed   " + std::to_string(best), 0.56f * H, kLineColor, 20);
    for (int chapter = 1; chapter <= 3; ++chapter) {
        const std::string name = "Chapter" + std::to_string(chapter);
        const int steps = games ? games->achievementSteps(name) : 0;
        const int percent = steps < 0 ? 0 : (steps > 100 ? 100 : steps);
        addLine("Chapter " + std::to_string(chapter) + "   " + std::to_string(percent) + "%",
                (0.46f - 0.08f * static_cast<float>(chapter - 1)) * H, kLineColor, 20);
    }
    return true;
}

void LeaderboardsPanel::addLine(const std::string& text, float y, const engine::Color3B& color, float fontSize) {
    auto label = engine::Label::createWithTTF(text, QxLanguage::getFontName(),
                                              SpaceDirector::getInstance()->getScaledFontSize(fontSize));
    label->setAnchorPoint({0.5f, 0.5f});
    // Larger texts keep to their line (the lines lie 0.08 of the height apart) and to the card.
    const engine::Size own = label->getContentSize();
    if (Access::get().textSize > AccessSettings::kTextSizes.front() && own.width > 0 && own.height > 0 && card_) {
        const float H = getContentSize().height;
        label->setScale(std::min({1.0f, 0.075f * H / own.height, 0.9f * card_->getContentSize().width / own.width}));
    }
    label->setPosition(getContentSize().width / 2, y);
    label->setColor(color);
    label->setOpacity(0);
    label->runAction(engine::FadeTo::create(kFade, 255));
    addChild(label);
    labels_.push_back(label.get());
}

std::vector<std::string> LeaderboardsPanel::getLines() const {
    std::vector<std::string> lines;
    for (const auto* l : labels_)
        lines.push_back(l->getString());
    return lines;
}

void LeaderboardsPanel::close() {
    if (closing_) return;
    closing_ = true;
    for (engine::Node* n : std::vector<engine::Node*>{card_}) {
        n->stopAllActions();
        n->runAction(engine::FadeTo::create(kFade, 0));
    }
    for (engine::Label* l : labels_) {
        l->stopAllActions();
        l->runAction(engine::FadeTo::create(kFade, 0));
    }
    dimmer_->stopAllActions();
    LeaderboardsPanel* self = this;
    dimmer_->runAction(engine::Sequence::create(engine::FadeTo::create(kFade, 0),
                                                engine::CallFunc::create([self] { self->removeFromParent(true); })));
}

} // namespace game
