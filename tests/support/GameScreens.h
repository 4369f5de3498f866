#pragma once
// The screens of the game, each reached the way a player reaches it, for whatever looks at
// whole frames (the picture check and the frame benchmark): the loading scene, every level
// of the play order that is built, at play and with a shot in flight, the pause bar, the
// rating level, the main menu and its settings panel. The list grows by itself as levels are
// added. Each screen starts from a launched game and steps its frames headless.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/gameplay/Level.h"
#include "game/menus/MainMenu.h"
#include "game/play/GameScene.h"
#include "game/play/RateLayer.h"

namespace screens {

inline void step(int frames) {
    for (int i = 0; i < frames; ++i) engine::Director::getInstance()->mainLoop(false);
}

// Three seconds: past the level's fade-in, the dots walking.
constexpr int kSettle = 180;
// A shot a third of a second into its flight.
constexpr int kFlight = 20;

inline void tapCentre() {
    auto* d = engine::Director::getInstance();
    const engine::Size s = d->getVisibleSize();
    const engine::Vec2 at(s.width / 2, s.height / 2);
    d->getEventDispatcher()->touchBegan(0, at, 0, 0);
    step(1);
    d->getEventDispatcher()->touchEnded(0, at);
}

// Opens the level at a play index and lets it settle; false when the level is not built
// (it never shows a target).
inline bool openLevel(int index) {
    game::GameDirector::getInstance()->loadLevel(index);
    step(kSettle);
    game::Level* level = game::Level::getCurrent();
    return level && !level->getAims().empty();
}

struct Screen {
    std::string name;
    int levelIndex = -1; // the play index of a level's screen
    // Shows the screen; false when it does not exist in this build (a level not built yet).
    std::function<bool()> show;
};

inline std::vector<Screen> all() {
    std::vector<Screen> out;
    out.push_back({"loading", -1, [] {
                       game::GameDirector::getInstance()->startLoading();
                       step(90);
                       return true;
                   }});
    for (int i = 0; i < game::GameDirector::kLevelCount; ++i) {
        const std::string n = "level " + std::to_string(i);
        out.push_back({n, i, [i] { return openLevel(i); }});
        out.push_back({n + " flight", i, [i] {
                           if (!openLevel(i)) return false;
                           tapCentre();
                           step(kFlight);
                           return true;
                       }});
    }
    out.push_back({"pause bar", 0, [] {
                       if (!openLevel(0)) return false;
                       engine::Director::getInstance()->getEventDispatcher()->keyReleased(engine::KeyCode::Back);
                       step(60);
                       return true;
                   }});
    out.push_back({"rating level", game::GameScene::kRateOfferIndex, [] {
                       // The prompt is offered once, after a level won late enough in the play order.
                       game::QxUserDefault::getInstance()->setBoolForKey("rateshowed", false);
                       game::GameDirector::getInstance()->loadLevel(game::GameScene::kRateOfferIndex);
                       step(kSettle);
                       game::GameScene* scene = game::GameDirector::getInstance()->getGameScene();
                       if (!scene || !scene->getLevel()) return false;
                       scene->didHitAllTargets(scene->getLevel());
                       step(300); // whitened, faded out, the question built and shown
                       return scene->getRateLayer()->isVisible();
                   }});
    out.push_back({"menu", -1, [] {
                       game::GameDirector::getInstance()->loadMenu();
                       step(kSettle);
                       return true;
                   }});
    out.push_back({"settings panel", -1, [] {
                       game::GameDirector::getInstance()->loadMenu();
                       step(kSettle);
                       game::MainMenu* menu = game::MainMenu::current();
                       if (!menu) return false;
                       menu->didSelectSettings();
                       step(60);
                       return menu->getSettings() != nullptr;
                   }});
    return out;
}

} // namespace screens
