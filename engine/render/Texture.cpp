/*
 * Holds a picture's pixels as an RGBA32 surface, as run-length packed words, or not at all. pack()
 * turns the surface into words, getSurface() turns them back, and releasePixels() drops whichever
 * there is for good. Whether the picture is opaque is read from the surface and cached, so pack()
 * and releasePixels() both ask for it before the surface goes. The backend's handle is kept apart
 * from the pixels and outlasts these changes.
 */
#include "engine/render/Texture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Director.h"

namespace engine {

namespace {
// The top bit of a packed row's word says a run of one pixel follows rather than a stretch
// of pixels as they are.
constexpr uint32_t kRun = 0x80000000u;
// Shorter runs are cheaper kept with the pixels beside them.
constexpr int kMinRun = 3;
} // namespace

Texture::Texture() {
    static uint64_t next = 0;
    // Counted up before use, so the first serial is 1 and 0 is left free.
    serial_ = ++next;
}

Ref<Texture> Texture::createWithSurface(SDL_Surface* surface, const std::string& name) {
    if (!surface) return nullptr;
    SDL_Surface* rgba = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        // The original is freed even when the conversion failed, so the caller must not touch its
        // surface after this call.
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

Ref<Texture> Texture::createSized(int width, int height, const std::string& name) {
    if (width <= 0 || height <= 0) return nullptr;
    Ref<Texture> t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->contentScale_ = Director::getInstance()->getContentScaleFactor();
    t->name_ = name;
    t->opaque_ = 0;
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
    // A factor of 2 makes a picture 200 pixels wide 100 units wide; a factor of zero or less
    // counts as 1.
    const float f = contentScale_ > 0 ? contentScale_ : 1.0f;
    return {static_cast<float>(width_) / f, static_cast<float>(height_) / f};
}

SDL_Surface* Texture::getSurface() const {
    if (!surface_ && isPacked()) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s) return nullptr; // kept packed: the next caller tries again
        // surface_ is still null here, which is what makes copyRows() read the packed words; set
        // any earlier, it would have the blank surface copied onto itself.
        copyRows(0, height_, s->pixels, s->pitch);
        surface_ = s;
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        std::vector<uint32_t>().swap(packed_);
        std::vector<uint32_t>().swap(rowStart_);
    }
    return surface_;
}

void Texture::pack() {
    if (!surface_ || width_ <= 0 || height_ <= 0) return;
    isOpaque(); // looked at while the pixels are at hand
    const size_t raw = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    std::vector<uint32_t> packed, rows;
    rows.reserve(static_cast<size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        rows.push_back(static_cast<uint32_t>(packed.size()));
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                             static_cast<size_t>(y) * surface_->pitch);
        int plain = 0; // where the pixels not yet written begin
        // The row A A B B B C goes like this: A A is too short for a run and waits, B B B is long
        // enough, so 2 A A is written, then 3|kRun B. C ends the row and goes out as 1 C. The
        // counts 2 + 3 + 1 add up to the width, which copyRows() relies on to find the row's end.
        for (int x = 0; x < width_;) {
            int end = x + 1;
            while (end < width_ && row[end] == row[x]) ++end;
            if (end - x < kMinRun && end < width_) {
                x = end;
                continue;
            }
            // The stretch before a run (or the row's end) goes as it is.
            const int stop = end - x >= kMinRun ? x : end;
            if (stop > plain) {
                packed.push_back(static_cast<uint32_t>(stop - plain));
                packed.insert(packed.end(), row + plain, row + stop);
            }
            if (end - x >= kMinRun) {
                packed.push_back(static_cast<uint32_t>(end - x) | kRun);
                packed.push_back(row[x]);
            }
            plain = end;
            x = end;
            // Words are weighed against pixels, four bytes each. Leaving halfway loses nothing, as
            // both vectors are local and surface_ still holds the picture.
            if (packed.size() > raw / 2) return; // not worth it: kept as it is
        }
    }
    packed.shrink_to_fit();
    packed_ = std::move(packed);
    rowStart_ = std::move(rows);
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
}

void Texture::copyRows(int first, int count, void* out, int pitch) const {
    first = std::max(first, 0);
    // With a height of 10, rows from 8 on and a count of 5 give 2 rows; a first row past the
    // bottom gives a negative count and the loop never runs.
    count = std::min(count, height_ - first);
    for (int i = 0; i < count; ++i) {
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) + static_cast<size_t>(i) * pitch);
        const int y = first + i;
        if (surface_) {
            // Only the pixels are copied, not the padding after them, so the two pitches may
            // differ.
            std::memcpy(dst, static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch,
                        static_cast<size_t>(width_) * 4);
            continue;
        }
        if (!isPacked()) return;
        const uint32_t* word = packed_.data() + rowStart_[static_cast<size_t>(y)];
        for (int x = 0; x < width_;) {
            // The low 31 bits are the count in both kinds of word; the top bit then tells whether
            // one pixel or n pixels follow.
            const uint32_t n = *word & ~kRun;
            if (*word++ & kRun) {
                std::fill_n(dst + x, n, *word++);
            } else {
                std::memcpy(dst + x, word, n * 4);
                word += n;
            }
            x += static_cast<int>(n);
        }
    }
}

size_t Texture::pixelBytes() const {
    if (surface_) return static_cast<size_t>(surface_->pitch) * static_cast<size_t>(surface_->h);
    return (packed_.capacity() + rowStart_.capacity()) * sizeof(uint32_t);
}

uint8_t Texture::alphaAt(int x, int y) const {
    // The first question about a packed picture unpacks all of it, and it stays unpacked
    // afterwards.
    if (isPacked()) getSurface();
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch;
    return row[static_cast<size_t>(x) * 4 + 3]; // RGBA32 is R, G, B, A in memory
}

bool Texture::isOpaque() const {
    if (opaque_ < 0) {
        // Without a surface the answer is no, and it is cached like any other.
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
    if (!surface_ && !isPacked()) return;
    isOpaque(); // known already when packed: looked at before
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    std::vector<uint32_t>().swap(packed_);
    std::vector<uint32_t>().swap(rowStart_);
}

void Texture::setBackendHandle(const void* backend, void* handle, void (*destroy)(void*)) {
    // There is room for one handle, so the old one is destroyed by its own function before that
    // function is overwritten. Setting the same handle again must not destroy it.
    if (destroyHandle_ && backendHandle_ && backendHandle_ != handle) destroyHandle_(backendHandle_);
    backendOwner_ = backend;
    backendHandle_ = handle;
    destroyHandle_ = destroy;
}

} // namespace engine
