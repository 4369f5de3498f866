// The audio engine: every call is noted with its arguments, with or without a device, and
// a real (dummy-driver) device plays pitched and panned effects without tripping over the
// resampled copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <stdlib.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/base/Log.h"
#include "engine/core/AheadLoader.h"
#include "engine/core/AudioEngine.h"
#include "engine/core/CallLog.h"
#include "engine/core/FileUtils.h"

namespace fs = std::filesystem;
using engine::AudioEngine;
using engine::CallLog;

namespace {

// A short mono 16-bit sine as a WAV file.
void writeTone(const fs::path& p, int frames) {
    auto u32 = [](std::ofstream& o, uint32_t v) { for (int i = 0; i < 4; ++i) o.put(static_cast<char>(v >> (8 * i))); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.put(static_cast<char>(v)); o.put(static_cast<char>(v >> 8)); };
    std::ofstream o(p, std::ios::binary);
    uint32_t data = static_cast<uint32_t>(frames) * 2;
    o << "RIFF";
    u32(o, 36 + data);
    o << "WAVEfmt ";
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, 22050);
    u32(o, 44100);
    u16(o, 2);
    u16(o, 16);
    o << "data";
    u32(o, data);
    for (int i = 0; i < frames; ++i)
        u16(o, static_cast<uint16_t>(static_cast<int16_t>(8000 * ((i / 20) % 2 ? 1 : -1))));
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vellora-audio-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        writeTone(dir / "tone.wav", 4000);
        engine::FileUtils::getInstance()->setResourceRoot(dir.string());
        CallLog::instance().clear();
        engine::setLogQuiet(true);
        audio = AudioEngine::getInstance();
    }
    void TearDown() override {
        audio->closeDevice();
        audio->unloadAll();
        audio->setBackgroundMusicVolume(1);
        audio->setEffectsVolume(1);
        CallLog::instance().clear();
        engine::setLogQuiet(false);
        fs::remove_all(dir);
    }
    fs::path dir;
    AudioEngine* audio = nullptr;
};

TEST_F(AudioTest, SilentEngineNotesEveryCallWithItsArguments) {
    ASSERT_FALSE(audio->hasDevice());
    audio->preloadEffect("tone.wav");
    audio->setBackgroundMusicVolume(0.35f);
    unsigned a = audio->playEffect("tone.wav", true, 1.5f, -0.5f, 0.25f);
    unsigned b = audio->playEffect("tone.wav");
    EXPECT_NE(a, b);
    audio->playBackgroundMusic("music.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    const auto& rec = CallLog::instance().records();
    std::vector<std::string> calls;
    for (const auto& r : rec) {
        EXPECT_EQ(r.service, "audio");
        calls.push_back(r.call);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"preloadEffect", "setBackgroundMusicVolume", "playEffect", "playEffect",
                                               "playBackgroundMusic", "isBackgroundMusicPlaying",
                                               "stopBackgroundMusic", "isBackgroundMusicPlaying"}));
    const auto& play = rec[2].args;
    ASSERT_EQ(play.size(), 5u);
    EXPECT_EQ(play[0].text, "tone.wav");
    EXPECT_TRUE(play[1].flag);
    EXPECT_FLOAT_EQ(static_cast<float>(play[2].number), 1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(play[3].number), -0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(play[4].number), 0.25f);
    // Defaults of a plain effect: no loop, pitch 1, centre, full gain.
    EXPECT_FALSE(rec[3].args[1].flag);
    EXPECT_EQ(rec[3].args[2].number, 1.0);
    EXPECT_EQ(rec[3].args[3].number, 0.0);
    EXPECT_EQ(rec[3].args[4].number, 1.0);
}

TEST_F(AudioTest, VolumesStayBetweenZeroAndOne) {
    const std::vector<std::pair<float, float>> cases = {{0.35f, 0.35f}, {-1, 0}, {2, 1}, {0, 0}, {NAN, 0}};
    for (const auto& [set, got] : cases) {
        audio->setBackgroundMusicVolume(set);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), got) << set;
        audio->setEffectsVolume(set);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), got) << set;
    }
}

TEST_F(AudioTest, DeviceFreesPitchedCopiesCleanly) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!audio->openDevice())
        GTEST_SKIP() << "no dummy audio driver";
    audio->preloadEffect("tone.wav");
    for (float pitch : {1.0f, 0.5f, 2.0f, 2.0f, 1.26f, 0.0f, -3.0f, 100.0f})
        audio->playEffect("tone.wav", false, pitch, 1.0f, 0.5f);
    audio->playEffect("tone.wav", true, 1.5f, -1.0f, 1.0f);
    EXPECT_GT(Mix_Playing(-1), 0);
    audio->playEffect("missing.wav"); // logged, nothing plays, nothing breaks
    audio->setEffectsVolume(0.5f);
    audio->stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);
    audio->unloadAll();
    audio->closeDevice();
    EXPECT_FALSE(audio->hasDevice());
    unsetenv("SDL_AUDIODRIVER");
}

// Effects preloaded are decoded on a helper thread where loading ahead is on (a window), and
// at once where it is not (a browser build without threads), never first in the frame that
// plays them. One that cannot be decoded is told once: when it is played after the thread
// gave up on it, or when it is preloaded.
TEST_F(AudioTest, PreloadedEffectsPlayAndABrokenOneIsToldOnce) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "loaded ahead" : "loaded at once");
        if (!audio->openDevice()) {
            unsetenv("SDL_AUDIODRIVER");
            GTEST_SKIP() << "no dummy audio driver";
        }
        const std::string broken = ahead ? "broken-ahead.wav" : "broken-now.wav";
        std::ofstream(dir / broken) << "RIFF and nothing of a sound";
        engine::setLoadingAhead(ahead);
        const int toldBefore = engine::logOnceCount();
        audio->preloadEffect("tone.wav");
        audio->preloadEffect(broken);
        audio->waitForDecodesAhead();
        EXPECT_EQ(engine::logOnceCount(), toldBefore + (ahead ? 0 : 1));
        audio->playEffect("tone.wav", true);
        EXPECT_EQ(Mix_Playing(-1), 1);
        audio->playEffect(broken);
        audio->playEffect(broken);
        EXPECT_EQ(Mix_Playing(-1), 1);
        EXPECT_EQ(engine::logOnceCount(), toldBefore + 1);
        engine::setLoadingAhead(false);
        audio->closeDevice();
    }
    unsetenv("SDL_AUDIODRIVER");
}

// In the background the device holds what plays where it is, also what starts meanwhile,
// and lets it go on on the return; the game's log of calls does not hear of it.
TEST_F(AudioTest, BackgroundHoldsTheSoundsAndTheReturnLetsThemGoOn) {
    audio->pauseDevice(); // no device: nothing to hold
    EXPECT_FALSE(audio->devicePaused());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!audio->openDevice())
        GTEST_SKIP() << "no dummy audio driver";
    audio->playEffect("tone.wav", true);
    EXPECT_EQ(Mix_Playing(-1), 1);
    SDL_Delay(2); // SDL_mixer marks a pause with SDL's clock, on which 0 ms means no pause
    CallLog::instance().clear();
    audio->pauseDevice();
    EXPECT_TRUE(audio->devicePaused());
    EXPECT_EQ(Mix_Paused(-1), 1);
    audio->playEffect("tone.wav", true);
    EXPECT_EQ(Mix_Paused(-1), 2);
    audio->resumeDevice();
    EXPECT_FALSE(audio->devicePaused());
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_EQ(Mix_Playing(-1), 2);
    ASSERT_EQ(CallLog::instance().records().size(), 1u);
    EXPECT_EQ(CallLog::instance().records()[0].call, "playEffect");
    audio->closeDevice();
    EXPECT_FALSE(audio->devicePaused());
    unsetenv("SDL_AUDIODRIVER");
}

// Mono: each frame's channels take their mean, so that nothing panned to one side is lost to
// an ear that cannot hear it, and nothing clips.
TEST(MonoMix, EveryChannelOfAFrameTakesTheMeanOfItsChannels) {
    struct Case {
        std::vector<int16_t> in, out;
        int channels;
    };
    const Case cases[] = {
        {{1000, 0, -400, 400, 32767, 32767, -32768, -32768}, {500, 500, 0, 0, 32767, 32767, -32768, -32768}, 2},
        {{32767, -32768}, {0, 0}, 2},
        {{300, 0, 0, 3, 3, 3}, {100, 100, 100, 3, 3, 3}, 3},
        {{123, -5}, {123, -5}, 1}, // one channel is mono already
    };
    for (const Case& c : cases) {
        std::vector<int16_t> samples = c.in;
        AudioEngine::mixToMono(samples.data(), samples.size() / static_cast<size_t>(c.channels), c.channels);
        EXPECT_EQ(samples, c.out);
    }
}

// On SDL's disk driver (it writes what it is given to a file): an effect panned hard left is
// heard on the left only, and with mono on, on both sides alike.
TEST_F(AudioTest, MonoMixesWhatThePlayerHearsToBothSides) {
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono);
        const fs::path out = dir / (mono ? "mono.raw" : "stereo.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        audio->setMono(mono);
        const bool opened = audio->openDevice();
        unsetenv("SDL_AUDIODRIVER");
        if (!opened) GTEST_SKIP() << "no disk audio driver";
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
        ASSERT_EQ(format, AUDIO_S16SYS);
        audio->playEffect("tone.wav", true, 1.0f, -1.0f, 1.0f);
        // Until the driver has written a good stretch of the tone.
        for (int i = 0; i < 400 && (!fs::exists(out) || fs::file_size(out) < 64 * 1024); ++i) SDL_Delay(5);
        audio->closeDevice();
        std::ifstream in(out, std::ios::binary);
        std::vector<int16_t> samples((fs::file_size(out)) / 2);
        in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
        ASSERT_GT(samples.size(), 1024u);
        long left = 0, right = 0, unlike = 0;
        for (size_t f = 0; f + static_cast<size_t>(channels) <= samples.size(); f += static_cast<size_t>(channels)) {
            left += std::abs(samples[f]);
            right += std::abs(samples[f + 1]);
            unlike += samples[f] != samples[f + 1];
        }
        EXPECT_GT(left, 0);
        if (mono) {
            EXPECT_EQ(unlike, 0);
            EXPECT_EQ(right, left);
        } else {
            EXPECT_EQ(right, 0) << "panned hard left";
        }
    }
    audio->setMono(false);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
}

} // namespace
