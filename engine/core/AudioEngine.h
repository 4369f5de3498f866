#pragma once
// Music and effects on SDL_mixer. Every call is noted in the CallLog. Without an audio
// device (headless, or none found) calls are noted and nothing plays.
#include <string>
#include <unordered_map>

namespace engine {

class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Opens the device; false (and silent from then on) when there is none.
    bool openDevice();
    void closeDevice();
    bool hasDevice() const { return device_; }

    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop);
    void stopBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float v); // 0..1
    float getBackgroundMusicVolume() const { return musicVolume_; }
    void preloadEffect(const std::string& file);
    void setEffectsVolume(float v);
    float getEffectsVolume() const { return effectsVolume_; }
    // Returns an id for the effect; pitch 1 is unchanged, pan -1..1, gain 0..1.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopAllEffects();

private:
    bool device_ = false;
    float musicVolume_ = 1, effectsVolume_ = 1;
    std::string currentMusic_;
    bool musicPlaying_ = false;
    std::unordered_map<std::string, void*> music_;   // Mix_Music*
    std::unordered_map<std::string, void*> effects_; // Mix_Chunk*
    unsigned nextId_ = 1;
};

} // namespace engine
