#pragma once
// Music and effects on SDL_mixer. Every call the game makes is noted in the CallLog as
// service "audio" (the host's device calls are not). Without an audio device (headless, or
// none found) calls are noted, volumes and the music state are kept, and nothing plays.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

template <class T>
class AheadLoader;

class AudioEngine {
public:
    static AudioEngine* getInstance();
    ~AudioEngine();
    // Opens the device; false (and silent from then on) when there is none.
    bool openDevice();
    void closeDevice();
    bool hasDevice() const { return device_; }
    // The host's, as the game goes to the background and comes back: the music and the
    // effects playing stop where they are and go on from there (nothing is decoded or mixed
    // meanwhile). Not noted in the CallLog; nothing without a device.
    void pauseDevice();
    void resumeDevice();
    bool devicePaused() const { return paused_; }

    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop);
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float v); // 0..1
    float getBackgroundMusicVolume() const;
    // Decoded on a helper thread where loading ahead is on (playing it before that is done
    // waits for it), at once where it is off.
    void preloadEffect(const std::string& file);
    // Waits until the effects preloaded are decoded (tests).
    void waitForDecodesAhead();
    void setEffectsVolume(float v);
    float getEffectsVolume() const;
    // Returns an id for the effect; pitch 1 is unchanged (others resample the sound, which
    // changes its length too), pan -1 (left) .. 1 (right), gain 0..1 on top of the effects
    // volume.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopAllEffects();
    // Mono: the whole mix (music and effects) goes out the same on every speaker, for a
    // player who hears with one ear. Taken up at once, on the mixer's next buffer.
    void setMono(bool mono);
    bool isMono() const { return mono_.load(); }
    // Interleaved 16-bit frames made mono in place: every channel of a frame takes the mean
    // of the frame's channels.
    static void mixToMono(int16_t* samples, size_t frames, int channels);
    // Frees every loaded sound (the device stays open).
    void unloadAll();

private:
    void* loadEffect(const std::string& file);
    void* pitchedEffect(const std::string& file, float pitch);
    void applyChannelVolume(int channel);
    static void monoPostMix(void* engine, unsigned char* stream, int bytes);
    bool device_ = false, paused_ = false;
    std::atomic<bool> mono_{false};
    int deviceChannels_ = 2; // of the mix, as the device took it
    float musicVolume_ = 1, effectsVolume_ = 1;
    std::string currentMusic_;
    bool musicPlaying_ = false;
    std::unordered_map<std::string, void*> music_;   // Mix_Music*
    std::unordered_map<std::string, void*> effects_; // Mix_Chunk*
    // Resampled copies of effects by "file@pitch"; the samples live here, not in the chunk.
    std::unordered_map<std::string, void*> pitched_;
    std::unordered_map<std::string, std::vector<unsigned char>> pitchedSamples_;
    std::vector<float> channelGain_;
    std::unique_ptr<AheadLoader<void>> ahead_; // effects decoded ahead (Mix_Chunk*), while the device is open
    unsigned nextId_ = 1;
};

} // namespace engine
