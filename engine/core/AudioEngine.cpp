#include "engine/core/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/base/Log.h"
#include "engine/core/AheadLoader.h"
#include "engine/core/CallLog.h"
#include "engine/core/FileUtils.h"

namespace engine {

namespace {
constexpr int kChannels = 32;

float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

CallLog& calls() { return CallLog::instance(); }

// The ALSA library reports every step of a failed open on stderr itself ("ALSA lib
// confmisc.c:855:(parse_card) cannot find card '0'" and seven more on a machine with no sound
// card), before the one line the game says about it. The library is the one SDL loads; its
// reports are kept off the terminal unless the log is verbose.
void ignoreAlsaReport(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    if (logVerbose()) return;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return; // no ALSA here: nothing to quieten
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(ignoreAlsaReport);
    // The library stays loaded: SDL uses it from here on, with the handler set.
}

Mix_Chunk* asChunk(void* p) { return static_cast<Mix_Chunk*>(p); }
Mix_Music* asMusic(void* p) { return static_cast<Mix_Music*>(p); }

std::string pathOf(const std::string& file) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    if (full.empty())
        logOnce("audio: missing sound " + file + " (looked in " + FileUtils::getInstance()->whereLooked(file) + ")");
    return full;
}

// Linear resampling of interleaved 16-bit frames: reading pitch× faster raises the pitch.
std::vector<unsigned char> resampleS16(const Mix_Chunk* chunk, int channels, float pitch) {
    const auto* in = reinterpret_cast<const int16_t*>(chunk->abuf);
    size_t frames = chunk->alen / (sizeof(int16_t) * static_cast<size_t>(channels));
    size_t outFrames = frames == 0 ? 0 : std::max<size_t>(1, static_cast<size_t>(std::floor(frames / pitch)));
    std::vector<unsigned char> out(outFrames * sizeof(int16_t) * static_cast<size_t>(channels));
    auto* o = reinterpret_cast<int16_t*>(out.data());
    for (size_t i = 0; i < outFrames; ++i) {
        double pos = static_cast<double>(i) * pitch;
        size_t a = std::min(static_cast<size_t>(pos), frames - 1);
        size_t b = std::min(a + 1, frames - 1);
        double t = pos - static_cast<double>(a);
        for (int c = 0; c < channels; ++c) {
            double s = in[a * channels + c] * (1 - t) + in[b * channels + c] * t;
            o[i * channels + c] = static_cast<int16_t>(std::lround(s));
        }
    }
    return out;
}
} // namespace

AudioEngine::~AudioEngine() = default;

AudioEngine* AudioEngine::getInstance() {
    static AudioEngine engine;
    return &engine;
}

bool AudioEngine::openDevice() {
    if (device_)
        return true;
    quietAlsa();
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(std::string("audio: no audio system, playing silently (") + SDL_GetError() + ")");
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log(std::string("audio: no audio device, playing silently (") + Mix_GetError() + ")");
        return false;
    }
    Mix_AllocateChannels(kChannels);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // Mono works on the mix as it leaves for the device; only a 16-bit one is mixed down.
    if (Mix_QuerySpec(&frequency, &format, &channels) != 0 && channels > 1 && (format == AUDIO_S16SYS)) {
        deviceChannels_ = channels;
        Mix_SetPostMix(monoPostMix, this);
    } else if (channels > 1) {
        log("audio: the device's mix is not 16-bit; mono is not offered on it");
    }
    channelGain_.assign(kChannels, 1.0f);
    device_ = true;
    // A failed load says nothing there: the effect is loaded again when it is taken, and
    // that load says why.
    ahead_ = std::make_unique<AheadLoader<void>>([](const std::string& path) -> void* { return Mix_LoadWAV(path.c_str()); },
                                                 [](void* c) { Mix_FreeChunk(asChunk(c)); });
    Mix_VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
    return true;
}

void AudioEngine::closeDevice() {
    if (!device_)
        return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
    ahead_.reset(); // its thread done and what it loaded freed, while the mixer is still open
    unloadAll();
    Mix_CloseAudio();
    Mix_Quit();
    device_ = false;
    paused_ = false;
}

void AudioEngine::pauseDevice() {
    if (!device_ || paused_)
        return;
    paused_ = true;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void AudioEngine::resumeDevice() {
    if (!device_ || !paused_)
        return;
    paused_ = false;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

void AudioEngine::unloadAll() {
    if (device_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    for (auto& [name, m] : music_)
        Mix_FreeMusic(asMusic(m));
    for (auto& [name, c] : effects_)
        Mix_FreeChunk(asChunk(c));
    for (auto& [name, c] : pitched_)
        Mix_FreeChunk(asChunk(c)); // frees the chunk only: its samples are in pitchedSamples_
    music_.clear();
    effects_.clear();
    pitched_.clear();
    pitchedSamples_.clear();
    musicPlaying_ = false;
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    calls().record("audio", "preloadBackgroundMusic", {file});
    std::string full = pathOf(file);
    if (!device_ || full.empty() || music_.count(file))
        return;
    Mix_Music* m = Mix_LoadMUS(full.c_str());
    if (!m) {
        logOnce("audio: cannot load music " + full + " (" + Mix_GetError() + ")");
        return;
    }
    music_[file] = m;
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    calls().record("audio", "playBackgroundMusic", {file, loop});
    currentMusic_ = file;
    musicPlaying_ = true;
    if (!device_)
        return;
    if (!music_.count(file)) {
        std::string full = pathOf(file);
        Mix_Music* m = full.empty() ? nullptr : Mix_LoadMUS(full.c_str());
        if (!m) {
            if (!full.empty())
                logOnce("audio: cannot load music " + full + " (" + Mix_GetError() + ")");
            musicPlaying_ = false;
            return;
        }
        music_[file] = m;
    }
    Mix_VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
    if (Mix_PlayMusic(asMusic(music_[file]), loop ? -1 : 1) != 0) {
        logOnce("audio: cannot play music " + file + " (" + Mix_GetError() + ")");
        musicPlaying_ = false;
    } else if (paused_) {
        Mix_PauseMusic(); // started in the background: heard from the return on
    }
}

void AudioEngine::stopBackgroundMusic() {
    calls().record("audio", "stopBackgroundMusic");
    musicPlaying_ = false;
    if (device_)
        Mix_HaltMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    calls().record("audio", "isBackgroundMusicPlaying");
    // With a device a track that was not looping may have ended on its own.
    if (device_)
        return musicPlaying_ && Mix_PlayingMusic() != 0;
    return musicPlaying_;
}

void AudioEngine::setBackgroundMusicVolume(float v) {
    calls().record("audio", "setBackgroundMusicVolume", {v});
    musicVolume_ = clamp01(v);
    if (device_)
        Mix_VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
}

float AudioEngine::getBackgroundMusicVolume() const {
    calls().record("audio", "getBackgroundMusicVolume");
    return musicVolume_;
}

void AudioEngine::preloadEffect(const std::string& file) {
    calls().record("audio", "preloadEffect", {file});
    if (!device_ || effects_.count(file)) return;
    // Without a helper thread to decode it meanwhile, it is decoded now, as a preload is
    // meant to: not first in the frame that plays it.
    if (!loadingAhead()) {
        loadEffect(file);
        return;
    }
    if (std::string full = pathOf(file); !full.empty()) ahead_->request(full);
}

void AudioEngine::waitForDecodesAhead() {
    if (ahead_) ahead_->waitUntilIdle();
}

void* AudioEngine::loadEffect(const std::string& file) {
    if (auto it = effects_.find(file); it != effects_.end())
        return it->second;
    std::string full = pathOf(file);
    if (!device_ || full.empty())
        return nullptr;
    auto* c = asChunk(ahead_->take(full));
    if (!c) c = Mix_LoadWAV(full.c_str());
    if (!c) {
        logOnce("audio: cannot load effect " + full + " (" + Mix_GetError() + ")");
        return nullptr;
    }
    effects_[file] = c;
    return c;
}

void* AudioEngine::pitchedEffect(const std::string& file, float pitch) {
    void* base = loadEffect(file);
    if (!base || std::fabs(pitch - 1.0f) < 0.001f || !(pitch > 0.0f))
        return base;
    pitch = std::clamp(pitch, 0.25f, 4.0f);
    char key[64];
    std::snprintf(key, sizeof key, "@%.3f", static_cast<double>(pitch));
    std::string name = file + key;
    if (auto it = pitched_.find(name); it != pitched_.end())
        return it->second;

    int freq = 0, channels = 0;
    Uint16 format = 0;
    // Only the device's 16-bit format is resampled; anything else plays at its own pitch.
    if (!Mix_QuerySpec(&freq, &format, &channels) || format != AUDIO_S16SYS || channels <= 0)
        return base;
    auto samples = resampleS16(asChunk(base), channels, pitch);
    if (samples.empty())
        return base;
    Mix_Chunk* c = Mix_QuickLoad_RAW(samples.data(), static_cast<Uint32>(samples.size()));
    if (!c)
        return base;
    pitchedSamples_[name] = std::move(samples); // the vector's buffer does not move with it
    pitched_[name] = c;
    return c;
}

void AudioEngine::setEffectsVolume(float v) {
    calls().record("audio", "setEffectsVolume", {v});
    effectsVolume_ = clamp01(v);
    if (device_)
        for (int ch = 0; ch < static_cast<int>(channelGain_.size()); ++ch)
            applyChannelVolume(ch);
}

float AudioEngine::getEffectsVolume() const {
    calls().record("audio", "getEffectsVolume");
    return effectsVolume_;
}

void AudioEngine::applyChannelVolume(int channel) {
    float g = channelGain_[static_cast<size_t>(channel)] * effectsVolume_;
    Mix_Volume(channel, static_cast<int>(std::lround(g * MIX_MAX_VOLUME)));
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    calls().record("audio", "playEffect", {file, loop, pitch, pan, gain});
    unsigned id = nextId_++;
    if (!device_)
        return id;
    auto* chunk = asChunk(pitchedEffect(file, pitch));
    if (!chunk)
        return id;
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= static_cast<int>(channelGain_.size()))
        return id; // every channel busy: this one is dropped
    if (paused_) Mix_Pause(ch);
    channelGain_[static_cast<size_t>(ch)] = clamp01(gain);
    applyChannelVolume(ch);
    float p = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    auto left = static_cast<Uint8>(std::lround(255 * (p > 0 ? 1 - p : 1)));
    auto right = static_cast<Uint8>(std::lround(255 * (p < 0 ? 1 + p : 1)));
    Mix_SetPanning(ch, left, right);
    return id;
}

void AudioEngine::setMono(bool mono) { mono_.store(mono); }

void AudioEngine::mixToMono(int16_t* samples, size_t frames, int channels) {
    if (channels < 2) return;
    const auto n = static_cast<size_t>(channels);
    for (size_t f = 0; f < frames; ++f) {
        int16_t* frame = samples + f * n;
        int sum = 0;
        for (size_t c = 0; c < n; ++c) sum += frame[c];
        // The mean never leaves the samples' range: no clipping, whatever was panned where.
        const auto mean = static_cast<int16_t>(sum / channels);
        for (size_t c = 0; c < n; ++c) frame[c] = mean;
    }
}

void AudioEngine::monoPostMix(void* engine, unsigned char* stream, int bytes) {
    auto* self = static_cast<AudioEngine*>(engine);
    if (!self->mono_.load() || bytes <= 0) return;
    const auto channels = static_cast<size_t>(self->deviceChannels_);
    const size_t frames = static_cast<size_t>(bytes) / (sizeof(int16_t) * channels);
    mixToMono(reinterpret_cast<int16_t*>(stream), frames, self->deviceChannels_);
}

void AudioEngine::stopAllEffects() {
    calls().record("audio", "stopAllEffects");
    if (device_)
        Mix_HaltChannel(-1);
}

} // namespace engine
