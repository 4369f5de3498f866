#pragma once
// A picture in memory. It keeps its pixels (RGBA) so that headless runs and tests know its
// size without a display; a backend uploads it on first use.
#include <cstddef>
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
    // A picture known by its size alone, never drawn: a run that draws nothing (the games
    // server proving a win) needs only the sizes that lay its scenes out. Not opaque.
    static Ref<Texture> createSized(int width, int height, const std::string& name);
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
    // Its pixels as a surface (RGBA32), unpacked first if they are packed; null once released.
    SDL_Surface* getSurface() const;
    // Alpha (0-255) of the pixel at (x, y) from the top-left; 0 outside.
    uint8_t alphaAt(int x, int y) const;
    // Every pixel fully opaque (looked at once, on the first question): what the picture
    // covers hides what lies under it.
    bool isOpaque() const;
    // Frees the pixels once a window's renderer holds its own copy of them, which is all the
    // window draws from: the picture keeps its size and whether it is opaque, and alphaAt()
    // answers 0 from then on (only a software surface masks by a stencil's alpha).
    void releasePixels();

    // Keeps the pixels run-length packed, when that takes at most half their room, until
    // something asks for them. A picture loaded ahead of its first use (the game's large ones
    // are mostly flat colour and clear space) then costs a few per cent of its size; it is
    // unpacked the same to the byte. Whether it is opaque is known before.
    void pack();
    bool isPacked() const { return !packed_.empty(); }
    // Writes rows first .. first + count - 1 (from the top) as RGBA32 to out, pitch bytes
    // apart, packed or not; nothing once the pixels are released.
    void copyRows(int first, int count, void* out, int pitch) const;
    // The bytes its pixels take now: unpacked, packed, or none.
    size_t pixelBytes() const;
    // Unique for the life of the process (an address may be reused by the next picture):
    // what tells a frame's picture from the last frame's one.
    uint64_t serial() const { return serial_; }

    // Backend handle cache: the backend that uploaded it, and its object.
    void* backendHandle(const void* backend) const { return backend == backendOwner_ ? backendHandle_ : nullptr; }
    void setBackendHandle(const void* backend, void* handle, void (*destroy)(void*));

private:
    Texture();
    uint64_t serial_;
    // One of the two holds the pixels, or neither once they are released: a packed picture
    // is unpacked into the surface the first time a caller asks for the surface.
    mutable SDL_Surface* surface_ = nullptr;
    // Per row: words of the form count | kRun followed by one pixel repeated count times, or
    // count followed by count pixels. rowStart_ holds where each row begins.
    mutable std::vector<uint32_t> packed_;
    mutable std::vector<uint32_t> rowStart_;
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
