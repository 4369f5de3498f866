#pragma once
// A picture in memory. It keeps its pixels (RGBA) so that headless runs and tests know its
// size without a display; a backend uploads it on first use.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

struct SDL_Surface;

namespace engine {

class Texture : public RefCounted {
public:
    // Takes ownership of the surface (converted to RGBA32). Null surface: null.
    static Ref<Texture> createWithSurface(SDL_Surface* surface, const std::string& name);
    // A plain texture of one colour (used for the white pixel and placeholders).
    static Ref<Texture> createSolid(int width, int height, Color4B color, const std::string& name);
    ~Texture() override;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Pixel size ÷ the director's content scale factor at creation.
    Size getContentSize() const;
    const std::string& getName() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }
    void setPlaceholder(bool p) { placeholder_ = p; }
    SDL_Surface* getSurface() const { return surface_; }
    // Alpha (0-255) of the pixel at (x, y) from the top-left; 0 outside.
    uint8_t alphaAt(int x, int y) const;
    // Every pixel fully opaque (looked at once, on the first question): what the picture
    // covers hides what lies under it.
    bool isOpaque() const;
    // Frees the pixels once a window's renderer holds its own copy of them, which is all the
    // window draws from: the picture keeps its size and whether it is opaque, and alphaAt()
    // answers 0 from then on (only a software surface masks by a stencil's alpha).
    void releasePixels();
    // Unique for the life of the process (an address may be reused by the next picture):
    // what tells a frame's picture from the last frame's one.
    uint64_t serial() const { return serial_; }

    // Backend handle cache: the backend that uploaded it, and its object.
    void* backendHandle(const void* backend) const { return backend == backendOwner_ ? backendHandle_ : nullptr; }
    void setBackendHandle(const void* backend, void* handle, void (*destroy)(void*));

private:
    Texture();
    uint64_t serial_;
    SDL_Surface* surface_ = nullptr;
    int width_ = 0, height_ = 0;
    float contentScale_ = 1;
    std::string name_;
    bool placeholder_ = false;
    mutable signed char opaque_ = -1; // -1: not looked at yet
    const void* backendOwner_ = nullptr;
    void* backendHandle_ = nullptr;
    void (*destroyHandle_)(void*) = nullptr;
};

} // namespace engine
