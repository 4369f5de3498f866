#include "engine/core/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"

namespace engine {

namespace {

// Magenta and black squares: impossible to mistake for a real picture.
Ref<Texture> makePlaceholder(const std::string& name) {
    constexpr int kSize = 32, kCell = 8;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const Uint32 magenta = SDL_MapRGBA(s->format, 255, 0, 255, 255);
    const Uint32 black = SDL_MapRGBA(s->format, 0, 0, 0, 255);
    for (int y = 0; y < kSize; y += kCell) {
        for (int x = 0; x < kSize; x += kCell) {
            SDL_Rect r{x, y, kCell, kCell};
            SDL_FillRect(s, &r, ((x / kCell + y / kCell) % 2 == 0) ? magenta : black);
        }
    }
    Ref<Texture> t = Texture::createWithSurface(s, name);
    if (t) t->setPlaceholder(true);
    return t;
}

// libpng prints its complaints about a broken picture on stderr itself; they are caught
// here and told in the game's one line about the picture instead.
SDL_Surface* loadPicture(const std::string& path, std::string& said) {
    const int caught = ::memfd_create("vellora-png", MFD_CLOEXEC);
    const int saved = caught >= 0 ? ::dup(2) : -1;
    if (saved >= 0) {
        std::fflush(stderr);
        ::dup2(caught, 2);
    }
    SDL_Surface* s = IMG_Load(path.c_str());
    if (saved >= 0) {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        char buf[512];
        const ssize_t n = ::pread(caught, buf, sizeof buf, 0);
        for (ssize_t i = 0; i < n && buf[i] != '\n'; ++i) said += buf[i];
    }
    if (caught >= 0) ::close(caught);
    return s;
}

} // namespace

Texture* TextureCache::addImage(const std::string& file) {
    if (auto it = cache_.find(file); it != cache_.end()) return it->second;
    Ref<Texture> tex;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        if (std::string what = FileUtils::getInstance()->notAFile(file); !what.empty())
            logOnce("unreadable picture: " + what);
        else
            logOnce("missing picture: " + file + " (looked in " + FileUtils::getInstance()->whereLooked(file) + ")");
    } else {
        std::string said;
        SDL_Surface* s = loadPicture(path, said);
        if (!s) logOnce("unreadable picture: " + path + " (" + IMG_GetError() + (said.empty() ? "" : " " + said) + ")");
        tex = Texture::createWithSurface(s, file);
        // Most pictures are loaded ahead of the screen that shows them.
        if (tex) tex->pack();
    }
    // The placeholder is cached under the name too, so the miss is reported and paid once.
    if (!tex) tex = makePlaceholder(file);
    cache_[file] = tex;
    return tex;
}

void TextureCache::addImageAsync(const std::string& file, std::function<void(Texture*)> callback) {
    // Decoded in a later frame, one picture a frame, so a launch pays only for what its first
    // screen shows; a picture needed sooner is decoded when it is needed.
    pending_.push_back({file, std::move(callback), Director::getInstance()->getTotalFrames()});
}

Texture* TextureCache::getTextureForKey(const std::string& file) const {
    auto it = cache_.find(file);
    return it == cache_.end() ? nullptr : it->second.get();
}

Texture* TextureCache::whiteTexture() {
    if (!white_) white_ = Texture::createSolid(1, 1, Color4B(255, 255, 255, 255), "white");
    return white_;
}

void TextureCache::removeAll() { cache_.clear(); }

void TextureCache::deliverAsync() {
    if (pending_.empty()) return;
    const unsigned long now = Director::getInstance()->getTotalFrames();
    // Call-backs may queue further loads; take the due ones out before calling any. Pictures
    // already decoded are delivered at once; of the others, one a frame.
    std::vector<Pending> due;
    bool decodes = false;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const bool ready = cache_.count(it->file) != 0;
        if (it->frame < now && (ready || !decodes)) {
            decodes = decodes || !ready;
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& p : due) {
        Texture* t = addImage(p.file);
        if (p.cb) p.cb(t);
    }
}

} // namespace engine
