// High contrast, measured on the pictures the game draws: on every screen (each built level,
// the pause bar, the rating level, the menu and its settings panel) every dot of a path,
// every control and every text that is fully shown stands out from the ground around it by
// at least 3:1 (text 4.5:1), as WCAG measures it. And the drop that shoots first is told by
// its shape as well as its colour: seen as each of the three common colour blindnesses see
// it, the armed drop of the lesson still wears a ring the other has not.
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/GameScreens.h"
#include "engine/render/SdlBackend.h"
#include "engine/scene/Label.h"
#include "game/access/AccessSettings.h"
#include "game/access/Contrast.h"
#include "game/gameplay/Aim.h"
#include "game/gameplay/Path.h"
#include "game/gameplay/Player.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Settings.h"
#include "game/play/GameScene.h"
#include "game/play/PauseLayer.h"
#include "game/toolkit/QxButton.h"
#include "play_fixture.h"

namespace {

struct Rgb {
    float r, g, b; // 0..255
};

class Picture {
public:
    Picture(std::vector<uint8_t> rgba, int w, int h) : rgba_(std::move(rgba)), w_(w), h_(h) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    // x, y in the game's points from the bottom left (one point a pixel at 1280 × 720).
    Rgb at(int x, int yUp) const {
        const size_t i = (static_cast<size_t>(h_ - 1 - yUp) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4;
        return {float(rgba_[i]), float(rgba_[i + 1]), float(rgba_[i + 2])};
    }
    int width() const { return w_; }
    int height() const { return h_; }

private:
    std::vector<uint8_t> rgba_;
    int w_, h_;
};

float luminance(const Rgb& c) {
    auto ch = [](float v) {
        const float s = std::clamp(v, 0.0f, 255.0f) / 255.0f;
        return s <= 0.03928f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * ch(c.r) + 0.7152f * ch(c.g) + 0.0722f * ch(c.b);
}
float ratio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

// How far the most distinct pixel of a shape's box stands from the ground round it: the
// pixels on a frame a few pixels outside the box, a quarter of the way up from the darkest
// (a neighbour beside the shape, a bow or a drop, is not what lies behind it).
float standOut(const Picture& p, const engine::Rect& box, int gap = 3) {
    const int x0 = int(std::floor(box.getMinX())), x1 = int(std::ceil(box.getMaxX()));
    const int y0 = int(std::floor(box.getMinY())), y1 = int(std::ceil(box.getMaxY()));
    std::vector<float> ground;
    for (int x = x0 - gap; x <= x1 + gap; ++x)
        for (int y : {y0 - gap, y1 + gap})
            if (p.inside(x, y)) ground.push_back(luminance(p.at(x, y)));
    for (int y = y0 - gap; y <= y1 + gap; ++y)
        for (int x : {x0 - gap, x1 + gap})
            if (p.inside(x, y)) ground.push_back(luminance(p.at(x, y)));
    if (ground.empty()) return 0;
    std::nth_element(ground.begin(), ground.begin() + long(ground.size() / 4), ground.end());
    const float g = ground[ground.size() / 4];
    float best = 1;
    for (int x = std::max(x0, 0); x <= x1 && x < p.width(); ++x)
        for (int y = std::max(y0, 0); y <= y1 && y < p.height(); ++y)
            best = std::max(best, ratio(luminance(p.at(x, y)), g));
    return best;
}

engine::Rect worldBox(engine::Node* n) {
    const engine::Size s = n->getContentSize();
    return n->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

struct Shape {
    std::string what;
    engine::Rect box;
    float need;
};

// What high contrast answers for on the screen now: path dots, the pictures of the controls
// that can be pressed, and the texts, each fully shown.
void collect(engine::Node* n, std::vector<Shape>& out) {
    if (!n->isVisible()) return;
    // The settings panel lies over the menu and hides it; the pause bar dims the level.
    if (auto* menu = dynamic_cast<game::MainMenu*>(n); menu && menu->getSettings()) n = menu->getSettings();
    if (auto* scene = dynamic_cast<game::GameScene*>(n); scene && scene->getPause()->getActive()) n = scene->getPause();
    // Drops and targets lie over the tracks: what they cover is theirs.
    if (auto* player = dynamic_cast<game::Player*>(n)) out.push_back({"a drop", worldBox(player), 0});
    if (auto* aim = dynamic_cast<game::Aim*>(n)) out.push_back({"a target", worldBox(aim), 0});
    // So do a level's own pictures (a bow, a wing), but not the grounds behind everything.
    if (n->getClassName() == "Sprite" && !dynamic_cast<game::Path*>(n->getParent()) && n->getOpacity() == 255) {
        const engine::Rect box = worldBox(n);
        const float area = box.size.width * box.size.height;
        if (area > 400 && area < 1280 * 720 / 4) out.push_back({"a picture", box, 0});
    }
    if (auto* path = dynamic_cast<game::Path*>(n)) {
        for (const auto& dot : path->getDots())
            if (dot->isVisible() && dot->getOpacity() == 255)
                out.push_back({"a dot of a path", worldBox(dot.get()), game::kShapeContrast});
    } else if (auto* button = dynamic_cast<game::QxButton*>(n)) {
        engine::Sprite* picture = button->getContentSprite();
        if (button->isActive() && picture->getOpacity() == 255 && picture->getContentSize().width > 0)
            out.push_back({"a button's picture", worldBox(picture), game::kShapeContrast});
    } else if (auto* label = dynamic_cast<engine::Label*>(n)) {
        if (label->getOpacity() == 255 && !label->getString().empty())
            out.push_back({"the text \"" + label->getString() + "\"", worldBox(label), game::kTextContrast});
    }
    for (const auto& c : n->getChildren()) collect(c.get(), out);
}

class ContrastTest : public play_test::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        game::Access::load();
        game::Access::setHighContrast(true);
    }
    void TearDown() override {
        game::Access::setHighContrast(false);
        PlayFixture::TearDown();
    }
    Picture draw() {
        auto* d = engine::Director::getInstance();
        d->visitScene();
        backend_->draw(d->getRenderer(), engine::Color3B::BLACK);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(backend_->readPixels(w, h, rgba));
        return Picture(std::move(rgba), w, h);
    }
    std::unique_ptr<engine::SdlBackend> backend_ = engine::SdlBackend::createSoftware(1280, 720);
};

TEST_F(ContrastTest, EveryDotControlAndTextStandsOutOnEveryScreen) {
    ASSERT_NE(backend_, nullptr);
    game::GameDirector::getInstance()->setLevelSelected(0);
    int measured = 0;
    for (const screens::Screen& screen : screens::all()) {
        if (screen.name.find("flight") != std::string::npos || !screen.show()) continue;
        const Picture picture = draw();
        std::vector<Shape> shapes;
        collect(engine::Director::getInstance()->getRunningScene(), shapes);
        auto underADrop = [&](const Shape& s) {
            return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& d) {
                // The ground round a dot beside a drop is partly the drop.
                const engine::Rect near(d.box.getMinX() - 8, d.box.getMinY() - 8, d.box.size.width + 16,
                                        d.box.size.height + 16);
                return d.need == 0 && near.intersectsRect(s.box);
            });
        };
        for (const Shape& s : shapes) {
            // What lies off the screen (the pause bar put away) shows nothing to measure, and
            // a dot under or beside a drop, a target or a picture is theirs.
            if (s.need == 0 || underADrop(s)) continue;
            if (s.box.getMaxX() < 0 || s.box.getMinX() > 1280 || s.box.getMaxY() < 0 || s.box.getMinY() > 720) continue;
            const float got = standOut(picture, s.box);
            ++measured;
            EXPECT_GE(got, s.need) << screen.name << ": " << s.what << " at " << s.box.getMidX() << ","
                                   << s.box.getMidY();
        }
    }
    EXPECT_GT(measured, 1000);
}

// Colour as each of the three common colour blindnesses sees it (Machado, Oliveira and
// Fernandes 2009, at full severity, in linear light).
Rgb seenAs(const Rgb& c, const float (&m)[3][3]) {
    auto toLinear = [](float v) {
        const float s = v / 255.0f;
        return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
    };
    auto toScreen = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return 255.0f * (v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f);
    };
    const float l[3] = {toLinear(c.r), toLinear(c.g), toLinear(c.b)};
    float o[3];
    for (int i = 0; i < 3; ++i) o[i] = m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2];
    return {toScreen(o[0]), toScreen(o[1]), toScreen(o[2])};
}

constexpr float kProtanopia[3][3] = {
    {0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}};
constexpr float kDeuteranopia[3][3] = {
    {0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}};
constexpr float kTritanopia[3][3] = {
    {1.255528f, -0.076749f, -0.178779f}, {-0.078411f, 0.930809f, 0.147602f}, {0.004733f, 0.691367f, 0.303900f}};

TEST_F(ContrastTest, TheDropThatShootsFirstWearsARingWhateverColoursAreSeen) {
    ASSERT_NE(backend_, nullptr);
    ASSERT_TRUE(screens::openLevel(1)); // "blue shoots first"
    game::Level* level = game::Level::getCurrent();
    ASSERT_NE(level, nullptr);
    game::Player* armed = nullptr;
    game::Player* other = nullptr;
    for (const auto& p : level->getPlayers()) (p->getIsActive() ? armed : other) = p.get();
    ASSERT_TRUE(armed && other);
    const Picture picture = draw();
    const float ground = luminance({30, 35, 45});
    struct Vision {
        const char* name;
        const float (*matrix)[3][3];
    };
    const Vision visions[] = {
        {"protanopia", &kProtanopia}, {"deuteranopia", &kDeuteranopia}, {"tritanopia", &kTritanopia}};
    for (const Vision& v : visions) {
        SCOPED_TRACE(v.name);
        // The share of a circle round each drop, where the ring runs, that stands out 3:1.
        auto ringShare = [&](game::Player* p) {
            const engine::Rect box = worldBox(p);
            const float radius = 0.95f * box.size.width * 0.95f;
            int standing = 0, all = 0;
            for (int a = 0; a < 72; ++a) {
                const float t = float(a) * 3.14159265f / 36;
                const int x = int(std::lround(box.getMidX() + radius * std::cos(t)));
                const int y = int(std::lround(box.getMidY() + radius * std::sin(t)));
                if (!picture.inside(x, y)) continue;
                ++all;
                // The ring is a line a few pixels wide: the best of the pixels just round the
                // point on the circle.
                float best = 1;
                for (int dx = -2; dx <= 2; ++dx)
                    for (int dy = -2; dy <= 2; ++dy)
                        if (picture.inside(x + dx, y + dy))
                            best =
                                std::max(best, ratio(luminance(seenAs(picture.at(x + dx, y + dy), *v.matrix)), ground));
                standing += best >= game::kShapeContrast;
            }
            return all ? float(standing) / float(all) : 0.0f;
        };
        EXPECT_GT(ringShare(armed), 0.8f) << "the drop that shoots first";
        EXPECT_LT(ringShare(other), 0.3f) << "the drop that waits";
    }
}

} // namespace
