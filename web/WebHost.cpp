#include "web/WebHost.h"

#include <algorithm>
#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"
#include "engine/core/AudioEngine.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/Platform.h"
#include "game/GameEntry.h"
#include "host/ScreenShape.h"

namespace web {

namespace {
constexpr double kStep = 1.0 / 60.0;
constexpr int kMaxCatchUp = 5; // a longer stall (a hidden tab) is dropped, not replayed in a burst
using Kind = host::InputEvent::Kind;
} // namespace

WebHost::~WebHost() { stop(); }

bool WebHost::start(const host::Options& options) {
    options_ = options;
    // The page's listeners report the mouse and touches; SDL's own would report them twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vellora: cannot start SDL: %s\n", SDL_GetError());
        return false;
    }
    // SDL's mouse moves stay: the first after an arrow key hides the key frame, as in a window.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN, SDL_FINGERUP,
                        SDL_FINGERMOTION})
        SDL_EventState(type, SDL_IGNORE);
    // WebGL at the screen's own pixels: the canvas holds as many pixels as the screen shows in
    // its place. A size that differs from the page's: SDL then takes the canvas's size from the
    // page (the whole browser window) and follows it.
    // A 2D picture needs no depth buffer, which WebGL would otherwise clear with every frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // A page of a shape the levels are not made for shows them at the nearest that is proven.
    const host::ScreenShape shape = host::screenShapeFor(options_.width, options_.height);
    engine::logInfo(shape.describe());
    options_.width = shape.width;
    options_.height = shape.height;
    options_.framed = true;
    window_ = SDL_CreateWindow("Vellora", 0, 0, 1, 1, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_)
        backend_ = engine::SdlBackend::createForWindow(window_, options_.width, options_.height,
                                                       engine::SdlBackend::WindowRenderer::AcceleratedOnly);
    if (!backend_) {
        // No WebGL: SDL's software renderer puts its picture into a 2D canvas, one canvas pixel
        // a page pixel (its framebuffer knows no other), and the browser scales that up.
        if (window_) SDL_DestroyWindow(window_);
        window_ = SDL_CreateWindow("Vellora", 0, 0, 1, 1, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            std::fprintf(stderr, "vellora: cannot make the canvas: %s\n", SDL_GetError());
            return false;
        }
        backend_ = engine::SdlBackend::createForWindow(window_, options_.width, options_.height);
    }
    if (!backend_) {
        std::fprintf(stderr, "vellora: cannot draw on the canvas: %s\n", SDL_GetError());
        return false;
    }
    // The canvas keeps its picture while nothing is drawn: a screen where nothing moves costs
    // the page and the browser's compositor nothing a frame.
    if (!backend_->drawsInSoftware()) backend_->setSkipUnchangedFrames(true);
    engine::logInfo("canvas: " + backend_->description());
    auto* director = engine::Director::getInstance();
    director->setRenderBackend(backend_.get());
    engine::setGameWindow(window_); // the game's short messages go to the page's title
    // The browser lets sound start with the first touch, click or key.
    engine::AudioEngine::getInstance()->openDevice();
    engine::CallLog::instance().setEnabled(false);
    keys_ = std::make_unique<host::WindowInput>(options_.width, options_.height);
    host_ = std::make_unique<host::Host>(options_);
    if (host_->launch() != host::Host::Launch::Ok) {
        host_.reset();
        return false;
    }
    return true;
}

void WebHost::queue(Kind kind, int finger, float x, float y, float force, float maxForce) {
    host::InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.force = force;
    e.maxForce = maxForce;
    pending_.push_back({e, finger});
}

int WebHost::fingerFor(int id, bool create) {
    for (const auto& [pageId, finger] : fingers_)
        if (pageId == id) return finger;
    if (!create) return -1;
    auto taken = [this](int n) {
        return std::any_of(fingers_.begin(), fingers_.end(), [n](const auto& f) { return f.second == n; });
    };
    // The mouse is finger 0, and waits while a touch holds it; a touch takes the smallest
    // number free.
    int n = 0;
    if (id == kMouse) {
        if (taken(0)) return -1;
    } else {
        while (taken(n)) ++n;
    }
    fingers_.emplace_back(id, n);
    return n;
}

void WebHost::pointer(PointerKind kind, int id, float x, float y, float force, float maxForce) {
    if (!host_ || stopped_) return;
    const engine::Letterbox fit = backend_->currentFit();
    if (kind == PointerKind::Cancel) {
        if (fingerFor(id, false) < 0) return;
        // The game cancels every touch at once, as a phone does when a call comes in.
        queue(Kind::Cancel, 0);
        fingers_.clear();
        return;
    }
    // A press on the black bars is no touch: a phone's screen has no such place.
    if (kind == PointerKind::Down && !fit.insidePicture(x, y)) return;
    const int finger = fingerFor(id, kind == PointerKind::Down);
    if (finger < 0) return;
    const engine::Vec2 at = fit.toPicture(x, y);
    switch (kind) {
    case PointerKind::Down: queue(Kind::Down, finger, at.x, at.y, force, maxForce); break;
    case PointerKind::Move: queue(Kind::Move, finger, at.x, at.y, force, maxForce); break;
    case PointerKind::Up:
        std::erase_if(fingers_, [id](const auto& f) { return f.first == id; });
        queue(Kind::Up, finger, at.x, at.y);
        break;
    case PointerKind::Cancel: break;
    }
}

bool WebHost::play(const std::string& script, std::string& error) {
    std::vector<host::InputEvent> events;
    if (!host::parseInputScript(script, "script", events, error)) return false;
    const unsigned long now = engine::Director::getInstance()->getTotalFrames();
    std::erase_if(events, [now](const host::InputEvent& e) { return e.frame < now; });
    script_ = std::move(events);
    scriptNext_ = 0;
    return true;
}

void WebHost::visibility(bool visible) {
    if (!host_ || stopped_) return;
    if (!visible && !fingers_.empty()) {
        fingers_.clear();
        queue(Kind::Cancel, 0); // nothing stays held on a page out of sight
    }
    queue(visible ? Kind::Foreground : Kind::Background, 0);
    // A page shown again (another tab, the back/forward cache) may have let its canvas's
    // picture go: the next frame is drawn whole even if nothing in it changed.
    if (visible && backend_) backend_->invalidate();
}

void WebHost::frame(double now) {
    if (!host_ || stopped_) return;
    auto* director = engine::Director::getInstance();
    keys_->poll(pending_); // keys, and the page losing or regaining focus
    if (last_ < 0) {
        banked_ = kStep; // the first frame is run at once
    } else {
        banked_ = std::min(banked_ + (now - last_), kMaxCatchUp * kStep);
    }
    last_ = now;
    const int steps = static_cast<int>(banked_ / kStep);
    banked_ -= steps * kStep;
    for (int s = 0; s < steps && !director->hasEnded(); ++s) {
        // Input reaches the game at the start of a frame, before its updates.
        for (const auto& p : pending_) host_->dispatch(p.event, p.finger);
        pending_.clear();
        for (; scriptNext_ < script_.size() && script_[scriptNext_].frame == director->getTotalFrames(); ++scriptNext_)
            host_->dispatch(script_[scriptNext_]);
        if (director->isAnimating())
            director->mainLoop(s == steps - 1);
        else
            director->countIdleFrame();
        host_->afterFrame();
    }
    if (steps > 0 && !director->isAnimating()) {
        // The clock stands still in the background, but the canvas still shows the game.
        director->visitScene();
        backend_->draw(director->getRenderer(), engine::Color3B::BLACK);
        backend_->present();
    }
    if (director->hasEnded()) stop();
}

bool WebHost::ended() const { return stopped_; }

void WebHost::stop() {
    if (stopped_ || !host_) return;
    stopped_ = true;
    host_->shutdown(); // everything the player did is in the data folder
    engine::AudioEngine::getInstance()->closeDevice();
}

std::string WebHost::stateJson() const {
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& alloc = doc.GetAllocator();
    auto* director = engine::Director::getInstance();
    doc.AddMember("frame", static_cast<uint64_t>(director->getTotalFrames()), alloc);
    doc.AddMember("timeScale", director->getScheduler()->getTimeScale(), alloc);
    // The game's picture in pixels, and where it sits in the canvas's pixels now.
    rapidjson::Value picture(rapidjson::kObjectType);
    picture.AddMember("width", options_.width, alloc);
    picture.AddMember("height", options_.height, alloc);
    if (backend_) {
        const engine::Letterbox fit = backend_->currentFit();
        picture.AddMember("left", fit.left, alloc);
        picture.AddMember("top", fit.top, alloc);
        picture.AddMember("scale", fit.scale, alloc);
        picture.AddMember("software", backend_->drawsInSoftware(), alloc);
    }
    doc.AddMember("picture", picture, alloc);
    rapidjson::Value gameState(rapidjson::kObjectType);
    game::dumpGame(gameState, alloc);
    doc.AddMember("game", gameState, alloc);
    doc.AddMember("ended", stopped_, alloc);
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buf);
    doc.Accept(writer);
    return buf.GetString();
}

} // namespace web
