#include "engine/core/TextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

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

// libpng tells a damaged picture's faults on stderr itself, which only the main thread can
// catch (loadPicture): ahead of time only pictures that libpng reads without a word are
// decoded, PNG files whose every chunk is whole (its length within the file, its checksum
// right) up to the end chunk. Anything else is left to the main thread, which says what is
// wrong with it.
uint32_t crc32Of(const unsigned char* p, size_t n, uint32_t crc = 0) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool isWholePng(const std::vector<unsigned char>& f) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (f.size() < 8 || std::memcmp(f.data(), kSignature, 8) != 0) return false;
    for (size_t at = 8; f.size() - at >= 12;) {
        const uint32_t length = bigEndian32(&f[at]);
        if (length > f.size() - at - 12) return false;
        const unsigned char* type = &f[at + 4];
        if (crc32Of(type, 4 + size_t(length)) != bigEndian32(type + 4 + length)) return false;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        at += 12 + size_t(length);
    }
    return false;
}

// The whole file when it is a regular one of a picture's size (a pipe put in its place
// since the path was found is not waited on).
bool readPictureFile(const std::string& path, std::vector<unsigned char>& out) {
    constexpr off_t kMaxBytes = off_t(64) << 20;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxBytes;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}

SDL_Surface* decodeAhead(const std::string& path) {
    std::vector<unsigned char> file;
    if (!readPictureFile(path, file) || !isWholePng(file)) return nullptr;
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    if (!s || s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return rgba;
}

bool pixelsWanted = true;

// A PNG file's size from its header (the IHDR chunk that must come first), without decoding it.
bool pngSize(const std::string& path, int& width, int& height) {
    unsigned char head[24];
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool got = regular && ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!got || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    const uint32_t w = bigEndian32(head + 16), h = bigEndian32(head + 20);
    if (w == 0 || h == 0 || w > 65535 || h > 65535) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

void TextureCache::setPixelsWanted(bool wanted) { pixelsWanted = wanted; }

// Pictures decoded ahead and not taken yet: a screen's large pictures (up to 8 MB each at
// 1080p) are held whole until their frame, so only a couple at a time.
constexpr size_t kPicturesAhead = 2;

TextureCache::TextureCache() : ahead_(decodeAhead, SDL_FreeSurface, kPicturesAhead) {
    // SDL_image readies its PNG reader on first use; done here, the helper thread only reads.
    if (kAheadLoaderThreads) IMG_Init(IMG_INIT_PNG);
}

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
        int w = 0, h = 0;
        if (!pixelsWanted && pngSize(path, w, h)) {
            tex = Texture::createSized(w, h, file);
            cache_[file] = tex;
            return tex;
        }
        std::string said;
        SDL_Surface* s = ahead_.take(path);
        if (!s) s = loadPicture(path, said);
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
    // Delivered in a later frame, one picture a frame, so a launch pays only for what its
    // first screen shows; a picture needed sooner is decoded when it is needed. Where loading
    // ahead is on (a window), the decoding is done meanwhile on a helper thread, and the
    // frame that delivers the picture only takes it.
    pending_.push_back({file, std::move(callback), Director::getInstance()->getTotalFrames()});
    if (!cache_.count(file) && pixelsWanted) ahead_.request(FileUtils::getInstance()->fullPathForFilename(file));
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
