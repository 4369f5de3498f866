#include "engine/core/Director.h"

#include "engine/base/Log.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/TextureCache.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
Director* gInstance = nullptr;
} // namespace

Director::Director() : textures_(std::make_unique<TextureCache>()) { scheduler_.setActionManager(&actions_); }

Director::~Director() {
    // Scenes go first, while the managers they unregister from still exist.
    if (running_ && running_->isRunning()) running_->onExit();
    if (running_) running_->cleanup();
    running_ = nullptr;
    next_ = nullptr;
    retiring_.clear();
    actions_.removeAll();
    scheduler_.removeAll();
    events_.removeAll();
    endHooks_.clear();
    textures_.reset();
}

Director* Director::getInstance() {
    if (!gInstance) gInstance = new Director();
    return gInstance;
}

Director* Director::existingInstance() { return gInstance; }

void Director::resetInstance() {
    // gInstance stays set while the old director dies, so nodes it destroys unregister from it.
    delete gInstance;
    gInstance = nullptr;
}

void Director::setFrameSize(const Size& pixels) { visibleSize_ = pixels; }

void Director::setContentScaleFactor(float f) {
    if (f > 0) contentScale_ = f;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        log("Director::runWithScene: a scene is already running; replacing it");
        replaceScene(scene);
        return;
    }
    running_ = scene;
    running_->onEnter();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!running_) {
        runWithScene(scene);
        return;
    }
    // Replacing the running scene by itself would clean it up and leave it dead; keep it.
    next_ = scene == running_.get() ? nullptr : scene;
}

void Director::setNextScene() {
    if (!next_) return;
    Ref<Scene> old = running_;
    Ref<Scene> next = next_;
    next_ = nullptr;
    if (old) {
        // Kept alive to the end of this frame: the tap that replaced it may still be on its stack.
        retiring_.push_back(old);
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    running_ = next;
    running_->onEnter();
}

void Director::mainLoop(bool draw) {
    setNextScene();
    scheduler_.update(static_cast<float>(interval_));
    if (textures_) textures_->deliverAsync();
    if (draw && running_) {
        visitScene();
        if (backend_) {
            backend_->draw(renderer_, clear_);
            backend_->present();
        }
    }
    // A hook may add hooks; those run from the next frame.
    std::vector<std::function<void()>> hooks = endHooks_;
    for (auto& h : hooks)
        if (h) h();
    // The frame that set a value ends with it on disk, whichever host runs the frames.
    KeyValueStore::getInstance()->flush();
    ++frames_;
    retiring_.clear();
}

void Director::visitScene() {
    renderer_.begin(visibleSize_);
    if (running_) running_->visit(renderer_, AffineTransform::identity(), false);
    renderer_.end();
}

} // namespace engine
