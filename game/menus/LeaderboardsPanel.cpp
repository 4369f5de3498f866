/*
 * Builds a dimmed card and fills it in one of two layouts: a short local summary, or a board of
 * players from a server. init() picks the layout, and dragging, scrolling and the per-frame update
 * follow that choice. With a server, update() compares the service's board with the copy in
 * shown_, and showBoard() rewrites the row labels from that copy and the scroll offset first_.
 * close() fades everything out and the dimmer's last action removes the panel, so the owner must
 * drop its pointer once it has called close().
 */
#include "game/menus/LeaderboardsPanel.h"

#include <algorithm>
#include <cmath>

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
constexpr engine::Color3B kMeColor{255, 214, 130};
// The board's lines, in fractions of the screen's height, and the rows' inset from the card's
// sides in fractions of its width.
constexpr float kTitleY = 0.82f, kSubtitleY = 0.755f, kFirstRowY = 0.685f, kRowStep = 0.056f, kNoteY = 0.215f,
                kChaptersY = 0.155f, kInset = 0.035f, kRankWidth = 0.045f;

// The service's step count is read as a percentage and clamped, so -5 shows 0% and 130 shows 100%.
// Without a service the chapter shows 0%.
std::string chapterText(int chapter) {
    const services::GamesService* games = services::GamesService::get();
    const int steps = games ? games->achievementSteps("Chapter" + std::to_string(chapter)) : 0;
    const int percent = steps < 0 ? 0 : (steps > 100 ? 100 : steps);
    return "Chapter " + std::to_string(chapter) + "   " + std::to_string(percent) + "%";
}
} // namespace

LeaderboardsPanel::LeaderboardsPanel() = default;
LeaderboardsPanel::~LeaderboardsPanel() = default;

// cover_ has to be set before init(), which sizes the card from it. A failed init() gives an empty
// Ref.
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

    const services::GamesService* games = services::GamesService::get();
    // Read once: the layout, the touch handling and the scrolling all rely on this staying the
    // same for the panel's life.
    server_ = games && games->hasServer();
    gesture_ = std::make_unique<QxGesture>(this);
    // When the owner has set a callback, closing is left to it; otherwise the panel closes itself.
    // The callable is copied first so that it survives a change to closeCallback_ made during the
    // call.
    auto closeNow = [this] {
        if (closing_) return;
        auto cb = closeCallback_;
        if (cb)
            cb();
        else
            close();
    };
    gesture_->setBeginCallback([this, closeNow](engine::Touch* t) {
        // The board's rows move with a drag, so its card waits to see whether the finger moves.
        if (!server_) {
            closeNow();
        } else {
            // Each touch starts afresh, so an earlier drag can't keep this touch from counting as
            // a tap.
            dragFrom_ = t->getLocation().y;
            dragged_ = false;
        }
        return true;
    });
    // Turns finger travel into whole rows. With rows 50 high, a move of 120 upwards gives rows =
    // 2, scroll(-2) shows two later rows, and dragFrom_ advances by 100, which leaves 20 towards
    // the next row.
    gesture_->setMovedCallback([this](engine::Touch* t) {
        if (!server_ || closing_) return;
        const float rowHeight = kRowStep * getContentSize().height;
        const float dy = t->getLocation().y - dragFrom_;
        if (std::abs(dy) < rowHeight) return;
        // y grows upwards: a finger moving up brings the rows below into sight.
        const int rows = static_cast<int>(dy / rowHeight);
        scroll(-rows);
        dragFrom_ += static_cast<float>(rows) * rowHeight;
        // Set even when the list is already at its end, so such a drag doesn't close the card on
        // release.
        dragged_ = true;
    });
    // The local card was asked to close when the touch began, so only the server's card closes on
    // release.
    gesture_->setEndCallback([this, closeNow](engine::Touch*) {
        if (server_ && !dragged_) closeNow();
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
    float cardW = server_ ? 0.6f * W : 0.46f * W, cardH = server_ ? 0.8f * H : 0.56f * H;
    // The card stays centred, so it must reach the cover's farther edge on both sides. With W =
    // 1000 and a cover from x = 100 to 850, the reach is max(400, 350) + 20 = 420 and the card
    // becomes at least 840 wide. A cover without area leaves the default size.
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

    // The lines come after the card because they are placed and fitted by card_'s size.
    if (server_)
        initServer(W, H);
    else
        initLocal(H);
    return true;
}

// The score and chapters are read once here and don't change while the card is open. The chapter
// lines sit at 0.46, 0.38 and 0.30 of the height.
void LeaderboardsPanel::initLocal(float H) {
    const services::GamesService* games = services::GamesService::get();
    const long best = games ? games->bestScore("Levels completed") : 0;
    addLine("Leaderboards", 0.68f * H, kTitleColor, 26);
    addLine("Levels completed   " + std::to_string(best), 0.56f * H, kLineColor, 20);
    for (int chapter = 1; chapter <= 3; ++chapter) {
        addLine(chapterText(chapter), (0.46f - 0.08f * static_cast<float>(chapter - 1)) * H, kLineColor, 20);
    }
}

void LeaderboardsPanel::initServer(float W, float H) {
    addLine("Leaderboards", kTitleY * H, kTitleColor, 26);
    subtitle_ = addLine("Levels completed", kSubtitleY * H, kTitleColor, 18);
    const float left = W / 2 - card_->getContentSize().width / 2 + kInset * W;
    const float right = W / 2 + card_->getContentSize().width / 2 - kInset * W;
    // What remains for a name and its number after the rank column and its gap. With the default
    // card, left is 0.235 W and right 0.765 W, so this is 0.53 W - 0.06 W = 0.47 W.
    rowWidth_ = right - left - (kRankWidth + 0.015f) * W;
    // Ranks and numbers are anchored at their right edge so that their digits line up, names at
    // their left. Each row adds its labels in the order rank, left, right, which getLines()
    // depends on.
    for (int i = 0; i < kRows; ++i) {
        const float y = (kFirstRowY - kRowStep * static_cast<float>(i)) * H;
        Row row;
        row.rank = addLine("", y, kLineColor, 20);
        row.rank->setAnchorPoint({1, 0.5f});
        row.rank->setPosition(left + kRankWidth * W, y);
        row.left = addLine("", y, kLineColor, 20);
        row.left->setAnchorPoint({0, 0.5f});
        row.left->setPosition(left + (kRankWidth + 0.015f) * W, y);
        row.right = addLine("", y, kLineColor, 20);
        row.right->setAnchorPoint({1, 0.5f});
        row.right->setPosition(right, y);
        rows_.push_back(row);
    }
    note_ = addLine("", kNoteY * H, kTitleColor, 20);
    std::string chapters;
    for (int chapter = 1; chapter <= 3; ++chapter) chapters += (chapter > 1 ? "  ·  " : "") + chapterText(chapter);
    chapters_ = addLine(chapters, kChaptersY * H, kLineColor, 16);
    // The card is first drawn from the default shown_; the answer to this request reaches it
    // through update(), which has to be scheduled for that.
    if (auto* games = services::GamesService::get()) games->refreshBoard();
    showBoard();
    scheduleUpdate();
}

// The labels are rewritten only when the board differs from the one shown. first_ is kept, so a
// fresh answer doesn't throw the player back to the top.
void LeaderboardsPanel::update(float) {
    const services::GamesService* games = services::GamesService::get();
    if (!server_ || closing_ || !games) return;
    // The answers come in over frames; the card shows each as it arrives.
    if (services::OnlineBoard now = games->board(); !(now == shown_)) {
        shown_ = std::move(now);
        showBoard();
    }
}

// A positive count moves towards the top. With 100 entries and 8 rows, first_ stays within 0 to
// 92; a list of 8 or fewer can't move.
void LeaderboardsPanel::scroll(int rows) {
    if (!server_) return;
    const int most = std::max(0, static_cast<int>(shown_.top.size()) - kRows);
    first_ = std::clamp(first_ - rows, 0, most);
    showBoard();
}

// Works on a copy of the rows in sight, so placing the player's own row leaves shown_ unchanged.
// The start is capped at the list's length, because first_ may lie past the end of a shorter list
// that has just arrived.
void LeaderboardsPanel::showBoard() {
    using State = services::OnlineBoard::State;
    const services::OnlineBoard& b = shown_;
    auto nameOf = [](const services::BoardRow& r) { return r.name.empty() ? QxLanguage::getValue(KEY_NO_NAME) : r.name; };
    // The rows in sight: the top from the first row scrolled to, and this player's own row in
    // the last place when it would be out of sight.
    std::vector<services::BoardRow> rows(b.top.begin() + std::min<size_t>(first_, b.top.size()), b.top.end());
    if (rows.size() > kRows) rows.resize(kRows);
    const bool mineInSight = std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.me; });
    const auto mine = std::find_if(b.around.begin(), b.around.end(), [](const auto& r) { return r.me; });
    // With ranks 1 to 8 in sight and the player at 57, rank 57 takes the eighth place. When fewer
    // rows are in sight, the player's row is appended only if its rank number is higher than the
    // last one shown.
    if (!mineInSight && mine != b.around.end()) {
        if (rows.size() == kRows) rows.back() = *mine;
        else if (mine->rank > (rows.empty() ? 0 : rows.back().rank)) rows.push_back(*mine);
    }
    // Every label is written on each call, so unused rows go blank and lose an earlier highlight.
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const bool has = i < rows.size();
        row.rank->setString(has ? std::to_string(rows[i].rank) + "." : "");
        row.left->setString(has ? nameOf(rows[i]) : "");
        row.right->setString(has ? std::to_string(rows[i].completed) : "");
        const engine::Color3B color = has && rows[i].me ? kMeColor : kLineColor;
        row.rank->setColor(color);
        row.left->setColor(color);
        row.right->setColor(color);
        // A long name is made smaller, never cut, and never runs into its number.
        const float room = rowWidth_ - row.right->getContentSize().width - 0.03f * getContentSize().width;
        // The content size leaves the scale out, so the name is measured at full size each time:
        // 500 wide with room for 400 gives 0.8, and a shorter name returns to 1.
        const float width = row.left->getContentSize().width;
        row.left->setScale(width > room && width > 0 ? room / width : 1.0f);
    }
    // While a refresh is awaited, a board that already has rows keeps its rank note; a failure
    // replaces it even with rows in sight. Without a positive rank the note stays empty.
    std::string note;
    if (b.state == State::Waiting && b.top.empty()) note = QxLanguage::getValue(KEY_BOARD_WAITING);
    else if (b.state == State::Offline || b.state == State::Failed) note = QxLanguage::getValue(KEY_BOARD_OFFLINE);
    else if (b.rank > 0) note = QxLanguage::format(KEY_RANK_OF, {std::to_string(b.rank), std::to_string(b.players)});
    note_->setString(note);
    // Without an answer yet the card says so in the middle, where the rows will be.
    const float H = getContentSize().height;
    note_->setPositionY((rows.empty() ? 0.5f : kNoteY) * H);
}

// Adds a centred line that fades in and records it in labels_, through which close() fades it out
// and getLines() reads it.
engine::Label* LeaderboardsPanel::addLine(const std::string& text, float y, const engine::Color3B& color, float fontSize) {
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
    return label.get();
}

std::vector<std::string> LeaderboardsPanel::getLines() const {
    std::vector<std::string> lines;
    for (const auto* l : labels_) {
        // A row's rank, name and number read as one line.
        const bool rowPart =
            std::any_of(rows_.begin(), rows_.end(), [l](const Row& r) { return r.right == l || r.left == l; });
        if (l->getString().empty()) continue;
        // A filled row has its rank label recorded first, so lines.back() is that rank and the
        // parts join as "3.   name   12".
        if (rowPart)
            lines.back() += "   " + l->getString();
        else
            lines.push_back(l->getString());
    }
    return lines;
}

void LeaderboardsPanel::close() {
    if (closing_) return;
    closing_ = true;
    // A fade-in still running would work against the fade-out, so it is stopped first.
    for (engine::Node* n : std::vector<engine::Node*>{card_}) {
        n->stopAllActions();
        n->runAction(engine::FadeTo::create(kFade, 0));
    }
    for (engine::Label* l : labels_) {
        l->stopAllActions();
        l->runAction(engine::FadeTo::create(kFade, 0));
    }
    // The removal waits for a fade as long as the card's and the labels', so nothing vanishes
    // abruptly.
    dimmer_->stopAllActions();
    LeaderboardsPanel* self = this;
    dimmer_->runAction(engine::Sequence::create(engine::FadeTo::create(kFade, 0),
                                                engine::CallFunc::create([self] { self->removeFromParent(true); })));
}

} // namespace game
