// Checks what the asset build made, as the game will read it: every sound the game asks
// for decodes through SDL_mixer with a sound length and level that fit, the music loops
// without a seam, the fonts have every letter the game's texts use, and every picture
// exists in the three sizes.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kResources = VELLORA_RESOURCES;
const fs::path kPictures = VELLORA_PICTURES;
constexpr int kRate = 44100;

// Audio as the mixer holds it: 44.1 kHz, 16-bit, stereo, interleaved.
class Decoded {
public:
    static std::vector<int16_t> load(const fs::path& file) {
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk)
            return {};
        const auto* p = reinterpret_cast<const int16_t*>(chunk->abuf);
        std::vector<int16_t> samples(p, p + chunk->alen / 2);
        Mix_FreeChunk(chunk);
        return samples;
    }
};

class Audio : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }
};

double seconds(const std::vector<int16_t>& s) { return static_cast<double>(s.size() / 2) / kRate; }

double peakDb(const std::vector<int16_t>& s) {
    int peak = 1;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return 20.0 * std::log10(peak / 32768.0);
}

// RMS of one channel over [from, from + count) frames, wrapping around the end.
double rms(const std::vector<int16_t>& s, long from, long count, int channel) {
    const long frames = static_cast<long>(s.size() / 2);
    double sum = 0;
    for (long i = 0; i < count; ++i) {
        long f = ((from + i) % frames + frames) % frames;
        double v = s[static_cast<size_t>(f * 2 + channel)];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

struct SoundCase {
    const char* file;
    bool music;
    double minSeconds, maxSeconds;
};

const SoundCase kSounds[] = {
    {"minamb_v3.3.mp3", true, 30, 120},
    {"Vellora_Level_Pack2.mp3", true, 30, 120},
    {"play_button_click.mp3", false, 0.05, 0.6},
    {"hit_0_0.mp3", false, 0.2, 2}, {"hit_0_1.mp3", false, 0.2, 2}, {"hit_0_2.mp3", false, 0.2, 2},
    {"hit_0_3.mp3", false, 0.2, 2}, {"hit_0_4.mp3", false, 0.2, 2}, {"hit_0_5.mp3", false, 0.2, 2},
    {"hit_0_6.mp3", false, 0.2, 2}, {"hit_0_7.mp3", false, 0.2, 2},
    {"mountai_dust_0.mp3", false, 1, 8},
    {"level_lost_0.mp3", false, 0.3, 3},
    {"level_complete_1.mp3", false, 0.5, 5},
    {"Lensflare_C_2.mp3", false, 1, 6},
    {"last_planet_hit.mp3", false, 0.3, 4},
    {"complete_space_last_drop.mp3", false, 0.3, 4},
    {"complete_space_see_planet.mp3", false, 1, 10},
    {"complete_space_planet_appear.mp3", false, 0.5, 6},
};

TEST_F(Audio, EverySoundDecodesWithLengthAndHeadroom) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.file);
        std::vector<int16_t> s = Decoded::load(kResources / c.file);
        ASSERT_FALSE(s.empty()) << Mix_GetError();
        EXPECT_GE(seconds(s), c.minSeconds);
        EXPECT_LE(seconds(s), c.maxSeconds);
        EXPECT_LE(peakDb(s), -1.0); // no clipping, room for the mixer
        EXPECT_GE(peakDb(s), -30.0); // and not silent
    }
}

TEST_F(Audio, EffectsStartAndEndQuietly) {
    // A one-shot that starts or stops on a loud sample clicks.
    for (const SoundCase& c : kSounds) {
        if (c.music)
            continue;
        SCOPED_TRACE(c.file);
        std::vector<int16_t> s = Decoded::load(kResources / c.file);
        ASSERT_FALSE(s.empty());
        const long frames = static_cast<long>(s.size() / 2);
        const int firstAndLast[] = {s[0], s[1], s[s.size() - 2], s[s.size() - 1]};
        for (int v : firstAndLast)
            EXPECT_LT(std::abs(v), 300);
        EXPECT_LT(rms(s, frames - kRate / 100, kRate / 100, 0), 100.0);
    }
}

TEST_F(Audio, MusicLoopsWithoutSeam) {
    for (const SoundCase& c : kSounds) {
        if (!c.music)
            continue;
        SCOPED_TRACE(c.file);
        std::vector<int16_t> s = Decoded::load(kResources / c.file);
        ASSERT_FALSE(s.empty());
        const long frames = static_cast<long>(s.size() / 2);
        for (int ch = 0; ch < 2; ++ch) {
            // The step across the loop point is no bigger than the steps the music takes
            // anyway; a click or a cut would stand far out.
            std::vector<int> steps;
            for (long i = 1; i < frames; ++i)
                steps.push_back(std::abs(s[static_cast<size_t>(i * 2 + ch)] - s[static_cast<size_t>((i - 1) * 2 + ch)]));
            std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000),
                             steps.end());
            const int typical = steps[steps.size() * 999 / 1000];
            const int seam = std::abs(s[static_cast<size_t>(ch)] - s[static_cast<size_t>((frames - 1) * 2 + ch)]);
            EXPECT_LE(seam, typical) << "channel " << ch;
            // No gap of silence at the loop point (an encoder's padding would show here):
            // every 10 ms within 100 ms of it keeps at least a tenth of the music's level.
            const double level = rms(s, 0, frames, ch);
            const long window = kRate / 100;
            for (long at = -10 * window; at < 10 * window; at += window)
                EXPECT_GT(rms(s, at, window, ch), level / 10) << "channel " << ch << " at frame " << at;
        }
    }
}

// Zero crossings a second over a window: a plain measure of pitch for a tonal sound.
double crossingsPerSecond(const std::vector<int16_t>& s, double from, double to) {
    long a = static_cast<long>(from * kRate), b = static_cast<long>(to * kRate);
    int count = 0;
    for (long i = a + 1; i < b; ++i)
        if ((s[static_cast<size_t>(i * 2)] >= 0) != (s[static_cast<size_t>((i - 1) * 2)] >= 0))
            ++count;
    return count / (to - from);
}

TEST_F(Audio, HitsRiseInPitch) {
    double previous = 0;
    for (int i = 0; i < 8; ++i) {
        std::string file = "hit_0_" + std::to_string(i) + ".mp3";
        SCOPED_TRACE(file);
        std::vector<int16_t> s = Decoded::load(kResources / file);
        ASSERT_GT(seconds(s), 0.5);
        double pitch = crossingsPerSecond(s, 0.15, 0.5);
        EXPECT_GT(pitch, previous * 1.05);
        previous = pitch;
    }
}

// Decodes UTF-8 into code points.
std::vector<Uint32> codePoints(const std::string& text) {
    std::vector<Uint32> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        Uint32 cp = len == 1 ? c : c & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + static_cast<size_t>(k) < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

TEST(Fonts, CoverEveryTextOfTheirLanguages) {
    ASSERT_EQ(TTF_Init(), 0);
    // Digits and basic Latin are shown in every language (level numbers, English texts).
    std::string ascii;
    for (char c = ' '; c <= '~'; ++c)
        ascii += c;
    struct FontCase {
        const char* file;
        std::string text;
    };
    const FontCase cases[] = {
        {"fonts/default.ttf", ascii + "Español Síguenos Français Suivez-nous Aimez-vous le jeu? appuyez Taux"},
        {"fonts/russian.ttf", ascii + "Русский Ставка Подписывайтесь на нас"},
        {"fonts/chinese_japanese.ttf",
         ascii + "点击击中 蓝色 没有网络连接 你喜欢这款游戏吗? 中文 评价 第一次拍摄 跳跃 跟著我們 日本語"},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.file);
        TTF_Font* font = TTF_OpenFont((kResources / c.file).c_str(), 24);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        for (Uint32 cp : codePoints(c.text))
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << "missing U+" << std::hex << cp;
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

// Width and height from a PNG's header; {0, 0} when it is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G')
        return {0, 0};
    auto word = [&](int at) {
        return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) | h[at + 3];
    };
    return {word(16), word(20)};
}

TEST(Pictures, EverySvgIsRenderedInThreeSizes) {
    auto scaled = [](uint32_t hdr, uint32_t reference) {
        return std::max<uint32_t>(1, (hdr * reference + 768) / 1536);
    };
    if (!fs::exists(kPictures))
        GTEST_SKIP() << "no pictures yet";
    for (const auto& entry : fs::recursive_directory_iterator(kPictures)) {
        if (entry.path().extension() != ".svg")
            continue;
        fs::path rel = fs::relative(entry.path(), kPictures).replace_extension(".png");
        SCOPED_TRACE(rel.string());
        auto [w, h] = pngSize(kResources / "HDR" / rel);
        ASSERT_GT(w, 0u);
        EXPECT_EQ(pngSize(kResources / "HD" / rel), std::make_pair(scaled(w, 768), scaled(h, 768)));
        EXPECT_EQ(pngSize(kResources / "SD" / rel), std::make_pair(scaled(w, 320), scaled(h, 320)));
    }
}

} // namespace
