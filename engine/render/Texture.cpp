#include "engine/render/Texture.h"

#include <SDL.h>

#include "engine/core/Director.h"

namespace engine {

Texture::Texture() {
    static uint64_t next = 0;
    serial_ = ++next;
}

Ref<Texture> Texture::createWithSurface(SDL_Surface* surface, const std::string& name) {
    if (!surface) return nullptr;
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) return nullptr;
    }
    Ref<Texture> t(new Texture());
    t->surface_ = rgba;
    t->width_ = rgba->w;
    t->height_ = rgba->h;
    t->contentScale_ = Director::getInstance()->getContentScaleFactor();
    t->name_ = name;
    return t;
}

Ref<Texture> Texture::createSolid(int width, int height, Color4B color, const std::string& name) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, color.r, color.g, color.b, color.a));
    return createWithSurface(s, name);
}

Texture::~Texture() {
    if (destroyHandle_ && backendHandle_) destroyHandle_(backendHandle_);
    if (surface_) SDL_FreeSurface(surface_);
}

Size Texture::getContentSize() const {
    const float f = contentScale_ > 0 ? contentScale_ : 1.0f;
    return {static_cast<float>(width_) / f, static_cast<float>(height_) / f};
}

uint8_t Texture::alphaAt(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
    return row[static_cast<size_t>(x) * 4 + 3]; // RGBA32 is R, G, B, A in memory
}

bool Texture::isOpaque() const {
    if (opaque_ < 0) {
        bool all = surface_ != nullptr;
        for (int y = 0; all && y < height_; ++y) {
            const auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
            for (int x = 0; x < width_; ++x) {
                if (row[static_cast<size_t>(x) * 4 + 3] != 255) {
                    all = false;
                    break;
                }
            }
        }
        opaque_ = all ? 1 : 0;
    }
    return opaque_ == 1;
}

void Texture::releasePixels() {
    if (!surface_) return;
    isOpaque(); // looked at while the pixels are here
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
}

void Texture::setBackendHandle(const void* backend, void* handle, void (*destroy)(void*)) {
    if (destroyHandle_ && backendHandle_ && backendHandle_ != handle) destroyHandle_(backendHandle_);
    backendOwner_ = backend;
    backendHandle_ = handle;
    destroyHandle_ = destroy;
}

} // namespace engine
