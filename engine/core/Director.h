#pragma once
// Runs scenes frame by frame. One frame (mainLoop) = dispatch queued input (the host does
// that before calling), run the scheduler with the frame interval × time scale, deliver
// finished asynchronous loads, visit the scene into the draw list (when drawing), hand it
// to the backend, flush the settings store. A replaced scene stays alive until the frame
// that replaced it has ended.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Renderer.h"

namespace engine {

class Scene;
class TextureCache;

class Director {
public:
    static Director* getInstance();
    // Drops every scene, action, schedule and listener and starts afresh (tests, restarts).
    static void resetInstance();
    // The director if one exists, without making one (destructors use it).
    static Director* existingInstance();
    ~Director();

    // The drawing view's size in points (= pixels: the game sets no design resolution).
    void setFrameSize(const Size& pixels);
    Size getVisibleSize() const { return visibleSize_; }
    Size getWinSize() const { return visibleSize_; }
    Vec2 getVisibleOrigin() const { return {}; }
    Size getFrameSize() const { return visibleSize_; }

    void setContentScaleFactor(float f);
    float getContentScaleFactor() const { return contentScale_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene); // takes effect at the start of the next frame, no transition
    Scene* getRunningScene() const { return running_; }

    // The frame loop: the host stops stepping while stopped (the game is in the background);
    // mainLoop itself does not look at the flag, so a host or a test may still step.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }

    // One frame. draw: visit and render (headless runs that take no picture skip it).
    void mainLoop(bool draw);
    unsigned long getTotalFrames() const { return frames_; }
    // A frame that passes while the loop is stopped (the game is in the background): it runs
    // nothing but is counted, so the frames of service calls match the host's frames.
    void countIdleFrame() { ++frames_; }

    Scheduler* getScheduler() { return &scheduler_; }
    ActionManager* getActionManager() { return &actions_; }
    EventDispatcher* getEventDispatcher() { return &events_; }
    TextureCache* getTextureCache() { return textures_.get(); }

    void setRenderBackend(RenderBackend* backend) { backend_ = backend; }
    RenderBackend* getRenderBackend() const { return backend_; }
    Renderer& getRenderer() { return renderer_; }
    void setClearColor(Color3B c) { clear_ = c; }

    // The drawing view: the host makes the window; the game names it when it has none.
    bool hasView() const { return hasView_; }
    void createView(const std::string& name) { hasView_ = true; viewName_ = name; }
    const std::string& getViewName() const { return viewName_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    // Runs at the end of every frame (hosts' hooks), before the settings store's flush.
    void addEndOfFrameHook(std::function<void()> fn) { endHooks_.push_back(std::move(fn)); }

    // Visit the running scene into the renderer without drawing (tests, dumps).
    void visitScene();

private:
    Director();
    void setNextScene();
    Size visibleSize_{1280, 720};
    float contentScale_ = 1;
    double interval_ = 1.0 / 60.0;
    Ref<Scene> running_;
    Ref<Scene> next_;
    std::vector<Ref<Scene>> retiring_; // replaced this frame
    bool animating_ = true, ended_ = false;
    unsigned long frames_ = 0;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher events_;
    std::unique_ptr<TextureCache> textures_;
    Renderer renderer_;
    RenderBackend* backend_ = nullptr;
    Color3B clear_{0, 0, 0};
    std::vector<std::function<void()>> endHooks_;
    bool hasView_ = false, displayStats_ = false;
    std::string viewName_;
};

} // namespace engine
