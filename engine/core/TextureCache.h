#pragma once
// Loads pictures once. A missing or unreadable picture gives a visible placeholder (a
// magenta square) and logs its name once. Asynchronous loads call back on the main thread
// in a later frame; their pictures are decoded on a helper thread meanwhile.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/AheadLoader.h"
#include "engine/render/Texture.h"

struct SDL_Surface;

namespace engine {

class TextureCache {
public:
    TextureCache();
    Texture* addImage(const std::string& file);
    void addImageAsync(const std::string& file, std::function<void(Texture*)> callback);
    Texture* getTextureForKey(const std::string& file) const;
    // The 1 × 1 white texture untextured quads draw with.
    Texture* whiteTexture();
    void removeAll();
    // Delivers the call-backs of asynchronous loads (once per frame, by the director).
    void deliverAsync();
    // Waits until the pictures of asynchronous loads are decoded (tests).
    void waitForDecodesAhead() { ahead_.waitUntilIdle(); }
    // Off: PNG pictures are read for their size alone and never decoded, for a process that
    // draws nothing (a replay proven by the games server); their pixels are never asked for.
    static void setPixelsWanted(bool wanted);

private:
    std::unordered_map<std::string, Ref<Texture>> cache_;
    struct Pending { std::string file; std::function<void(Texture*)> cb; unsigned long frame; };
    std::vector<Pending> pending_;
    Ref<Texture> white_;
    AheadLoader<SDL_Surface> ahead_;
};

} // namespace engine
