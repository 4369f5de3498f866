/*
 * Keeps the level circles of all pages in one list and handles page turns, ring highlights and
 * presses. Pages report their circles through addLevelCircleToVector while the grid loads, and the
 * order of arrival gives the level number, so an index into circles_ is also a level. Touches and
 * the menu's focus meet in pressCircle, which selects a level or plays it. Progress and the
 * selected level come from GameDirector, while currentLevel_ decides which ring shows.
 */
#include "game/menus/SeasonsPagesController.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/frame/GameDirector.h"
#include "game/gameplay/QxGesture.h"
#include "game/menus/SeasonPage.h"

namespace game {

SeasonsPagesController::SeasonsPagesController() = default;
SeasonsPagesController::~SeasonsPagesController() = default;

engine::Ref<SeasonsPagesController> SeasonsPagesController::createWithSize(const engine::Size& size) {
    engine::Ref<SeasonsPagesController> c(new SeasonsPagesController());
    return c->initWithSize(size) ? c : engine::Ref<SeasonsPagesController>();
}

bool SeasonsPagesController::initWithSize(const engine::Size& size) {
    if (!QxGrid::initWithSize(size)) return false;
    gesture_ = std::make_unique<QxGesture>(this);
    gesture_->setBeginCallback([this](engine::Touch* t) { return onTouchBegan(t); });
    // Starting from the stored selection lets the menu choose its opening page from
    // getCurrentLevel.
    currentLevel_ = GameDirector::getInstance()->getLevelSelected();
    return true;
}

void SeasonsPagesController::addLevelCircleToVector(GridTile* circle) {
    MainMenuCircleButton b;
    b.tile = circle;
    b.level = circleCounter_;
    // With 3 as the completed value, levels 0 to 3 are open and level 4 onwards is locked.
    b.state = GameDirector::getInstance()->getLevelCompleted() < b.level ? MainMenuCircleButton::kLocked
                                                                         : MainMenuCircleButton::kOpen;
    engine::Node* ring = circle ? circle->getChildByTag(kRingTag) : nullptr;
    // Taken now, before updateAllMenuLevelsButtons shrinks the ring, as this is the size it must
    // grow back to.
    b.ringScale = ring ? ring->getScaleX() : 1.0f;
    circles_.push_back(b);
    ++circleCounter_;
}

int SeasonsPagesController::getStateByGridTile(GridTile* tile) const {
    for (const auto& c : circles_)
        if (c.tile == tile) return c.state;
    // 0 is none of the three states, so an unknown tile is not mistaken for a locked one.
    return 0;
}

// Marks the circles again from the director's progress. It sets the opacity of locked circles
// only; the rest get theirs from the fade in turnPage.
void SeasonsPagesController::loadAllLevelsStates() {
    auto director = GameDirector::getInstance();
    const int completed = director->getLevelCompleted();
    const int selected = director->getLevelSelected();
    for (size_t i = 0; i < circles_.size(); ++i) {
        auto& c = circles_[i];
        const int level = static_cast<int>(i);
        // The selected test comes first, so a selected level is never dimmed.
        if (level == selected) {
            c.state = MainMenuCircleButton::kSelected;
        } else if (level > completed) {
            c.state = MainMenuCircleButton::kLocked;
            if (c.tile) c.tile->setOpacity(100);
        } else {
            c.state = MainMenuCircleButton::kOpen;
        }
    }
}

// Shows the ring of currentLevel_ and hides the others, so the level has to be set before the
// call. Hidden rings rest at scale 0.5, which makes the next highlight grow into place.
void SeasonsPagesController::updateAllMenuLevelsButtons(bool animated) {
    for (const auto& c : circles_) {
        if (!c.tile) continue;
        engine::Node* ring = c.tile->getChildByTag(kRingTag);
        if (!ring) continue;
        // An unfinished fade or scale from an earlier press would otherwise go on pulling against
        // the new values.
        ring->stopAllActions();
        const bool current = c.level == currentLevel_;
        const float scale = current ? c.ringScale : 0.5f;
        const uint8_t opacity = current ? 255 : 0;
        if (!animated) {
            ring->setScale(scale);
            ring->setOpacity(opacity);
            continue;
        }
        const float d = current ? 0.18f : 0.3f;
        ring->runAction(engine::Spawn::create(engine::FadeTo::create(d, opacity), engine::ScaleTo::create(d, scale)));
    }
}

// Slides the new page to the centre and the old one out on the opposite side, while their circles
// fade in and out. Even without animation the changes run as actions of 0.01 seconds, so with an
// old page the callback comes later, not during the call.
void SeasonsPagesController::turnPage(int page, int previousPage, bool animated,
                                      const std::function<void()>& callback) {
    GridTile* newPage = getTileByCoords(page, 0);
    GridTile* oldPage = getTileByCoords(previousPage, 0);
    const bool backward = page <= previousPage;

    setCurrentPage(page);
    // Has to come before the fades below: it stops all ring actions and would cut off the fading
    // ring of the old page.
    updateAllMenuLevelsButtons(false);

    const engine::Size size = getContentSize();
    const float slide = animated ? 0.55f : 0.01f;
    if (oldPage) {
        // With both widths at 420, going from page 0 to 1 parks the old page at x = -420, and
        // going from 1 to 0 parks it at 840, both clear of the window.
        const float parkX = backward ? size.width + oldPage->getContentSize().width : -oldPage->getContentSize().width;
        auto move = engine::EaseInOut::create(engine::MoveTo::create(slide, {parkX, size.height / 2}), 1.4f);
        // The callback is captured by copy, since the caller's function object may be gone when
        // the slide ends.
        auto done = engine::CallFunc::create([callback] {
            if (callback) callback();
        });
        oldPage->runAction(engine::Sequence::create(move, done));
    } else if (callback) {
        // Nothing slides out, but whoever switched touches off for the slide waits for this.
        callback();
    }
    if (newPage) {
        newPage->runAction(
            engine::EaseInOut::create(engine::MoveTo::create(slide, {size.width / 2, size.height / 2}), 1.4f));
    }

    const float fadeOut = animated ? 0.2f : 0.01f;
    const float fadeIn = animated ? 1.0f : 0.01f;
    auto circlesOf = [](GridTile* p) -> const std::vector<engine::Ref<GridTile>>* {
        auto* season = dynamic_cast<SeasonPage*>(p);
        return season ? &season->getGrid()->getTiles() : nullptr;
    };
    if (oldPage && oldPage != newPage) {
        if (const auto* tiles = circlesOf(oldPage)) {
            for (const auto& circle : *tiles) {
                if (engine::Node* ring = circle->getChildByTag(kRingTag))
                    ring->runAction(engine::FadeTo::create(fadeOut, 0));
                // A fade-in lasts 1 second but the slide 0.55, so a quick second turn can find it
                // still running; two fades would fight over the opacity.
                circle->stopAllActions();
                circle->runAction(engine::FadeTo::create(fadeOut, 0));
            }
        }
    }
    if (newPage) {
        if (const auto* tiles = circlesOf(newPage)) {
            for (const auto& circle : *tiles) {
                circle->setOpacity(0);
                circle->stopAllActions();
                // Locked circles stop at 100, the same value that loadAllLevelsStates gives them.
                const bool locked = getStateByGridTile(circle.get()) == MainMenuCircleButton::kLocked;
                circle->runAction(engine::FadeTo::create(fadeIn, locked ? 100 : 255));
            }
        }
    }
}

// Presses the first unlocked circle near the touch and claims the touch only if there is one. The
// window test comes first, so circles on pages parked outside it cannot be hit.
bool SeasonsPagesController::onTouchBegan(engine::Touch* touch) {
    const engine::Vec2 start = touch->getStartLocation();
    // Gives a node's world position with its box size; the callers treat that position as the
    // centre of the box.
    auto boxAround = [](const engine::Node* n) {
        const engine::Vec2 world =
            n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
        return std::pair{world, n->getBoundingBox().size};
    };
    const auto [centre, size] = boxAround(this);
    const engine::Rect window(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
    if (!window.containsPoint(start)) return false;

    for (const auto& c : circles_) {
        if (c.state == MainMenuCircleButton::kLocked || !c.tile) continue;
        const auto [at, circleSize] = boxAround(c.tile);
        // A generous target for fingers. On a page 420 wide a circle is 27.3 wide, its square 81.9
        // and the spacing 67.2, so neighbouring squares overlap and the lower level wins between
        // them; a touch on a circle's own picture still stays outside its neighbours' squares.
        const float side = 3 * circleSize.width;
        const engine::Rect hit(at.x - side / 2, at.y - side / 2, side, side);
        if (!hit.containsPoint(start)) continue;
        pressCircle(c.level);
        return true;
    }
    return false;
}

void SeasonsPagesController::pressCircle(int level) {
    // Repeated here because the focus calls in directly, without the checks made for touches.
    if (level < 0 || level >= static_cast<int>(circles_.size()) ||
        circles_[level].state == MainMenuCircleButton::kLocked)
        return;
    // The first press selects the level, a press on the selected one plays it.
    setCurrentLevel(level);
    auto director = GameDirector::getInstance();
    if (level != director->getLevelSelected()) {
        director->setLevelSelected(level);
        updateAllMenuLevelsButtons(true);
    } else if (playCallback_) {
        // The local copy keeps the function alive while it runs, even if the member is replaced
        // meanwhile.
        auto play = playCallback_;
        play();
    }
}

// The pages hold 16, 36 and 16 circles, so page 1 starts at level 16 and page 2 at 16 + 36 = 52. A
// change to a season's grid size has to be carried over here.
int SeasonsPagesController::pageOf(int level) { return level < 16 ? 0 : (level < 52 ? 1 : 2); }

} // namespace game
