// Choosing a window's renderer: the GPU's (OpenGL on a desktop, WebGL in a browser) or SDL's
// software renderer, drawing into the window's own surface.
#include "engine/render/SdlBackend.h"

#include <SDL.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "engine/base/Log.h"

namespace engine {

namespace {

// The OpenGL driver's name for the renderer's context ("llvmpipe (LLVM 15.0.6, 256 bits)"),
// empty when the renderer is not OpenGL. Its context is current once it is made.
std::string glDriverName(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name || SDL_strncasecmp(info.name, "opengl", 6) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : "";
}

// OpenGL drawn by the CPU (Mesa's llvmpipe, softpipe or swrast) costs one and a half to two
// times what SDL's own software renderer costs for the same picture.
bool drawnByCpu(const std::string& glDriver) {
    std::string lower = glDriver;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast"})
        if (lower.find(cpu) != std::string::npos) return true;
    return false;
}

// Without a GPU's device node no OpenGL here can be anything but a CPU rasteriser: the
// software renderer is chosen without starting OpenGL at all (about 45 ms and tens of MB).
bool noGpuDevice() {
    if (const char* sw = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); sw && *sw && SDL_strcmp(sw, "0") != 0) return true;
    for (const char* node : {"/dev/dri", "/dev/nvidiactl"})
        if (access(node, F_OK) == 0) return false;
    return true;
}

} // namespace

std::unique_ptr<SdlBackend> SdlBackend::createForWindow(SDL_Window* window, int logicalWidth, int logicalHeight,
                                                      WindowRenderer choice) {
    if (!window || logicalWidth <= 0 || logicalHeight <= 0) return nullptr;
    const bool detect = choice == WindowRenderer::Detect;
    // SDL's software renderer draws into the window's surface, which SDL would otherwise copy
    // to the screen through OpenGL: a software window would still start OpenGL and run it every
    // frame (on a machine without a GPU, a CPU rasteriser). Its picture goes to the window by
    // the window system's own means instead. An SDL_FRAMEBUFFER_ACCELERATION set in the
    // environment still decides.
    auto plainSurface = [] { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); };
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool driverAsked = asked && *asked;
    if (driverAsked && SDL_strcasecmp(asked, "software") == 0) plainSurface();
    std::string why;
    SDL_Renderer* r = nullptr;
    if (detect && !driverAsked && noGpuDevice()) {
        why = "no GPU here, so OpenGL would be drawn by the CPU";
    } else {
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // An explicit SDL_RENDER_DRIVER is kept, whatever draws it.
        if (const std::string gl = r ? glDriverName(r) : ""; detect && !driverAsked && drawnByCpu(gl)) {
            why = "OpenGL here is " + gl + ", drawn by the CPU";
            SDL_DestroyRenderer(r);
            r = nullptr;
        } else if (!r) {
            why = std::string("no accelerated renderer: ") + SDL_GetError();
        } else if (driverAsked) {
            why = std::string("as SDL_RENDER_DRIVER=") + asked + " asks";
        }
    }
    if (!r && !detect) {
        logInfo("no accelerated renderer for the window: " + why);
        return nullptr;
    }
    if (!r) {
        plainSurface();
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        log(std::string("no renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    // A resized window scales the picture with black bars (fitToOutput, each frame); game
    // coordinates stay.
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->renderer_ = r;
    b->window_ = window;
    SDL_RendererInfo info;
    const bool infoKnown = SDL_GetRendererInfo(r, &info) == 0;
    b->softwareWindow_ = infoKnown && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The window's surface keeps its pixels from frame to frame: only what changed is drawn.
    b->redrawChangedOnly_ = b->softwareWindow_;
    b->splitPictures_ = !b->softwareWindow_;
    b->width_ = logicalWidth;
    b->height_ = logicalHeight;
    b->description_ = b->softwareWindow_ ? "SDL's software renderer" : std::string(infoKnown ? info.name : "?") + " renderer";
    if (const std::string gl = b->softwareWindow_ ? "" : glDriverName(r); !gl.empty()) b->description_ += " on " + gl;
    if (!why.empty()) b->description_ += " (" + why + ")";
    return b;
}

} // namespace engine
