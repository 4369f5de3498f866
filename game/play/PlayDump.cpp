/*
 * Hands the dump two writers, one for the pause bar and one for the rating level. Each looks up
 * the running game scene when it is called, so a section shows the state at that moment and copes
 * with there being no scene.
 */
#include "game/play/PlayDump.h"

#include "game/DumpRegistry.h"
#include "game/FocusDump.h"
#include "game/play/GameScene.h"
#include "game/play/PauseLayer.h"
#include "game/play/RateLayer.h"

namespace game {

namespace {

// A missing button is written as null. The name is not copied, so it must outlive the document, as
// a string literal does.
void addButton(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc, const char* name,
               const QxButton* button) {
    rapidjson::Value v;
    if (button) v.SetBool(button->isActive());
    out.AddMember(rapidjson::StringRef(name), v, alloc);
}

void writePause(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) {
    out.SetObject();
    GameScene* scene = GameScene::getRunning();
    out.AddMember("present", scene != nullptr, alloc);
    if (!scene) return;
    // getPause makes the layer on first call, so writing this section can create it.
    PauseLayer* pause = scene->getPause();
    out.AddMember("active", pause->getActive(), alloc);
    out.AddMember("moving", pause->isMoving(), alloc);
    addButton(out, alloc, "pauseButton", scene->getPauseButton());
    addButton(out, alloc, "menuButton", pause->getMenuButton());
    addButton(out, alloc, "rateButton", pause->getRateButton());
    addButton(out, alloc, "soundButton", pause->getSoundButton());
    addButton(out, alloc, "leftArrow", pause->getLeftArrow());
    addButton(out, alloc, "rightArrow", pause->getRightArrow());
}

void writeRate(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) {
    out.SetObject();
    GameScene* scene = GameScene::getRunning();
    // Only peeks, so a dump does not create the layer; without one both fields are false.
    RateLayer* rate = scene ? scene->peekRateLayer() : nullptr;
    out.AddMember("shown", rate != nullptr && rate->isVisible(), alloc);
    out.AddMember("closed", rate != nullptr && rate->isClosed(), alloc);
}

} // namespace

void registerPlayDumpSections() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerDumpSection("pause", writePause);
    registerDumpSection("rate", writeRate);
    registerFocusDump();
}

} // namespace game
