// The level's rules: launching and arming, strikes, misses, completion, and lit dots.
#include "game/DumpRegistry.h"
#include "game/gameplay/Level.h"
#include "tests/game/gameplay_fixture.h"

using engine::Vec2;
using game::Player;

namespace {

// Plays short scenes against the real level loop. A test places players and aims, taps once to
// launch what is armed, steps frames until something happens, and then reads the level's lists,
// the delegate's records and the effects noted in the call log. Rotation 0 flies up and 180 flies
// down, which is how a test chooses between a strike and a miss. The later tests cover the
// lighting of path dots, the level's hooks and the level section of the dump.
class LevelTest : public gameplay_test::GameplayFixture {
protected:
    void SetUp() override {
        GameplayFixture::SetUp();
        level->setLevelDelegate(&delegate);
    }
    // Steps until pred holds (or a limit); the number of frames it took.
    template <class Pred>
    int until(Pred pred, int limit = 240) {
        // Gives 0 if the condition already holds. Running into the limit, 240 frames or four
        // seconds, is not reported as a failure, so callers check the condition again afterwards.
        int n = 0;
        while (!pred() && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }
    gameplay_test::RecordingDelegate delegate;
};

TEST_F(LevelTest, TwoStrikesInOneFrameCompleteTheLevelAtOnce) {
    addPlayer({300, 100}, 0, true);
    addPlayer({900, 100}, 0, true);
    addAim({300, 400}, 100);
    addAim({900, 400}, 100);
    // Zero sets no limit on how many waiting players a tap arms; here both are armed from the
    // start and one tap launches both.
    level->setSwitchActivePlayers(0);
    tap();
    // Stops at the first strike. As both lists must then be empty, the second strike has to fall
    // in the same frame.
    until([&] { return level->getAims().size() < 2; });
    EXPECT_TRUE(level->getAims().empty());
    EXPECT_TRUE(level->getPlayers().empty());
    EXPECT_TRUE(level->getHitAllTargets());
    EXPECT_EQ(delegate.completions, 1);
    EXPECT_EQ(playedEffects("hit_0_0.mp3"), 1);
    // The second strike already takes the next sound, even within one frame.
    EXPECT_EQ(playedEffects("hit_0_1.mp3"), 1);
    frames(30);
    EXPECT_EQ(delegate.completions, 1); // a complete level's loop does nothing more
    EXPECT_TRUE(delegate.misses.empty());
}

TEST_F(LevelTest, DropStrikesOnlyTheFirstOfOverlappingAims) {
    addPlayer({300, 100}, 0, true);
    game::Aim* first = addAim({300, 400}, 100);
    // With centres 30 apart and a size of 100 the aims overlap, so the drop could touch both; the
    // one added first is struck.
    game::Aim* second = addAim({300, 430}, 100);
    tap();
    until([&] { return level->getAims().size() < 2; });
    ASSERT_EQ(level->getAims().size(), 1u);
    EXPECT_EQ(level->getAims()[0].get(), second);
    EXPECT_NE(first, second);
    frames(60);
    EXPECT_EQ(level->getAims().size(), 1u);
    // The only player is used up with an aim left: that is a miss.
    ASSERT_EQ(delegate.misses.size(), 1u);
    // A null player means that no players are left, as opposed to one particular player flying
    // out.
    EXPECT_EQ(delegate.misses[0].player, nullptr);
    EXPECT_EQ(playedEffects("hit_0_0.mp3"), 1);
}

TEST_F(LevelTest, FireDropBurnsThroughEveryAimInItsWay) {
    Player* fire = addPlayer({300, 50}, 0, true, Player::kFireDrop);
    addAim({300, 250}, 100);
    addAim({300, 400}, 100);
    addAim({300, 550}, 100);
    tap();
    until([&] { return level->getAims().size() < 3; });
    // Unlike a plain drop, the fire drop stays in the list after a strike and counts as having hit
    // just when the last aim is gone.
    EXPECT_EQ(level->getPlayers().size(), 1u);
    EXPECT_FALSE(fire->getHitAim());
    until([&] { return level->getAims().empty(); });
    EXPECT_TRUE(level->getPlayers().empty());
    EXPECT_TRUE(fire->getHitAim());
    EXPECT_EQ(delegate.completions, 1);
    EXPECT_EQ(playedEffects("hit_0_2.mp3"), 1);
}

TEST_F(LevelTest, InactiveAimIsNeverStruck) {
    addPlayer({300, 100}, 0, true);
    // The aim is straight in the drop's way, so its being inactive is what has to prevent the
    // strike.
    addAim({300, 400}, 100)->setActive(false);
    tap();
    frames(60);
    EXPECT_EQ(level->getAims().size(), 1u);
    EXPECT_EQ(playedEffects("hit_0_0.mp3"), 0);
}

TEST_F(LevelTest, TapArmsTheNextPlayers) {
    struct Case { int toArm; bool firstArmed; int expectArmed; };
    // The tap arms as many waiting players as asked, and 0 arms all three. In the last case
    // nothing was armed to launch, so the tap arms nobody.
    const Case cases[] = {{1, true, 1}, {2, true, 2}, {0, true, 3}, {1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toArm * 10 + c.firstArmed);
        // Builds a new scene and level, so players from the case before cannot be armed or
        // launched.
        start({1280, 720});
        level->setSwitchActivePlayers(c.toArm);
        addPlayer({300, 600}, 180, c.firstArmed);
        std::vector<Player*> waiting;
        for (int i = 0; i < 3; ++i) waiting.push_back(addPlayer({400.0f + 50 * i, 600}, 180, false));
        tap();
        int armed = 0;
        for (Player* p : waiting) armed += p->getIsActive();
        EXPECT_EQ(armed, c.expectArmed);
        // Arming comes after launching: a player armed by this tap waits for the next one.
        for (Player* p : waiting) EXPECT_FALSE(p->getSwing());
    }
}

TEST_F(LevelTest, SecondFingerLaunchesNothing) {
    Player* first = addPlayer({300, 600}, 180, true);
    Player* next = addPlayer({400, 600}, 180, false);
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    events->touchBegan(0, {640, 360}, 0, 0);
    EXPECT_TRUE(first->getSwing());
    // The first touch has already armed the next player, so a second touch that got through would
    // launch it.
    EXPECT_TRUE(next->getIsActive());
    events->touchBegan(1, {100, 100}, 0, 0);
    EXPECT_FALSE(next->getSwing());
}

TEST_F(LevelTest, PlayerAddedUnderARotatedCarrierFliesFromWhereItIs) {
    auto carrier = engine::Node::create();
    carrier->setPosition({200, 200});
    carrier->setRotation(90);
    level->addChild(carrier);
    auto p = Player::createWithSize(level->getPlayerSize());
    p->setAutoRotate(false);
    p->setActive(true);
    carrier->addChild(p);
    level->addPlayer(p);
    std::vector<Player*> launched;
    level->launchCallback = [&](Player* q) { launched.push_back(q); };
    tap();
    // Launching moves the player from the carrier to the level and keeps its place on the screen:
    // the carrier's 90 degrees and (200, 200) become the player's own.
    EXPECT_EQ(p->getParent(), level.get());
    EXPECT_FLOAT_EQ(p->getRotation(), 90);
    EXPECT_EQ(p->getPosition(), Vec2(200, 200));
    ASSERT_EQ(launched.size(), 1u);
    frames(5);
    EXPECT_GT(p->getPositionX(), 200); // flies right, the way the carrier turned it
    EXPECT_NEAR(p->getPositionY(), 200, 1e-2);
}

TEST_F(LevelTest, LastPlayerOutOfTheScreenIsReportedTwiceWithOneLostSound) {
    Player* p = addPlayer({300, 100}, 180, true);
    // An aim out of reach keeps the level from being complete when the player leaves.
    addAim({900, 400}, 100);
    tap();
    until([&] { return !delegate.misses.empty(); });
    // The loop stops at the first report, so both come in the same frame: one names the player
    // that left, the next says that nobody is left.
    ASSERT_EQ(delegate.misses.size(), 2u);
    EXPECT_EQ(delegate.misses[0].player, p);
    EXPECT_EQ(delegate.misses[1].player, nullptr);
    frames(30);
    EXPECT_EQ(delegate.misses.size(), 2u);
    EXPECT_EQ(playedEffects("level_lost_0.mp3"), 1);
}

TEST_F(LevelTest, FireDropOutOfTheScreenIsQuietWhileOthersPlay) {
    engine::Ref<Player> fire(addPlayer({300, 100}, 180, true, Player::kFireDrop)); // outlives its removal
    // Leaves a player in the list, so there is no report about having run out either.
    addPlayer({600, 100}, 0, false);
    addAim({900, 400}, 100);
    tap();
    until([&] { return fire->getParent() == nullptr; });
    EXPECT_EQ(fire->getParent(), nullptr);
    EXPECT_TRUE(delegate.misses.empty());
    EXPECT_EQ(level->getPlayers().size(), 1u);
}

TEST_F(LevelTest, DisabledGameOverCompletesSilentlyButStillReportsMisses) {
    level->setDisableGameOver(true);
    addPlayer({300, 100}, 0, true);
    addAim({300, 400}, 100);
    tap();
    until([&] { return level->getHitAllTargets(); });
    EXPECT_TRUE(level->getHitAllTargets());
    EXPECT_EQ(delegate.completions, 0);

    start({1280, 720});
    // start() made a new level, which knows neither the delegate nor the switch, so both are set
    // again.
    level->setLevelDelegate(&delegate);
    level->setDisableGameOver(true);
    addPlayer({300, 100}, 180, true);
    addAim({900, 400}, 100);
    tap();
    until([&] { return !delegate.misses.empty(); });
    // The switch holds back the completion report but neither of the two miss reports.
    EXPECT_EQ(delegate.misses.size(), 2u);
}

TEST_F(LevelTest, WalkingDropLightsTheDotUnderIt) {
    auto line = game::Path::createLine(200, 0);
    line->setPosition({300, 300});
    level->addChild(line);
    level->addPath(line);
    auto p = Player::createWithSize(level->getPlayerSize());
    p->setAutoRotate(false);
    p->setActive(true);
    p->setPath(line);
    // Holds the player on the third dot, so the lighting can be timed without it walking on.
    p->setStopMove(true);
    line->addChild(p);
    // The player is a child of the line, so the line's points can be used as positions directly.
    p->setPosition(line->getPoints()[2]);
    level->addPlayer(p);
    const engine::Color3B lit{224, 209, 194};
    auto dots = line->getDots();

    frames(1);
    EXPECT_TRUE(dots[2]->getActionByTag(game::Level::kLightTag));
    EXPECT_FALSE(dots[1]->getActionByTag(game::Level::kLightTag));
    EXPECT_FALSE(dots[3]->getActionByTag(game::Level::kLightTag));
    // 0.2 s to light, 0.5 s lit, 0.2 s back: 12, 30 and 12 frames.
    const int lighting = until([&] { return dots[2]->getColor() == lit; });
    EXPECT_NEAR(lighting, 12, 1);
    // Counts on from the frame in which the colour was reached, so each phase is measured by
    // itself.
    const int holding = until([&] { return dots[2]->getColor() != lit; });
    EXPECT_NEAR(holding, 30, 1);
    const int fading = until([&] { return dots[2]->getColor() == line->getPointColor(); });
    EXPECT_NEAR(fading, 12, 1);
    frames(1);
    EXPECT_TRUE(dots[2]->getActionByTag(game::Level::kLightTag)); // still under it: lit again
}

TEST_F(LevelTest, DotsStayDarkWhenLightingIsOff) {
    auto line = game::Path::createLine(200, 0);
    level->addChild(line);
    struct Case { bool disable; float speed; bool active; };
    // Each case has a single reason to stay dark: the tail is disabled, the speed scale is 0, or
    // the player is not active.
    for (const Case& c : {Case{true, 1, true}, Case{false, 0, true}, Case{false, 1, false}}) {
        auto p = Player::createWithSize(level->getPlayerSize());
        p->setPath(line);
        p->setStopMove(true);
        p->setActive(c.active);
        p->setDisableTail(c.disable);
        p->setSpeedScale(c.speed);
        line->addChild(p);
        p->setPosition(line->getPoints()[1]);
        level->addPlayer(p);
    }
    frames(2);
    for (const auto& d : line->getDots()) EXPECT_FALSE(d->getActionByTag(game::Level::kLightTag));
}

TEST_F(LevelTest, TailPathListLightsOnlyUnderAPlayerOnATrack) {
    auto line = game::Path::createLine(200, 0);
    level->addChild(line);
    for (bool onTrack : {false, true}) {
        SCOPED_TRACE(onTrack);
        auto p = Player::createWithSize(level->getPlayerSize());
        p->setStopMove(true);
        p->setActive(true);
        p->setTailPaths({line.get()});
        if (onTrack) p->setPath(line);
        line->addChild(p);
        // The player without a path stays on dot 1 during the second round, so dot 1 is checked
        // with it there both times.
        p->setPosition(line->getPoints()[onTrack ? 4 : 1]);
        level->addPlayer(p);
        frames(1);
        EXPECT_FALSE(line->getDots()[1]->getActionByTag(game::Level::kLightTag)); // no path, no tail path
        EXPECT_EQ(line->getDots()[4]->getActionByTag(game::Level::kLightTag) != nullptr, onTrack);
    }
}

TEST_F(LevelTest, HitSoundsClimbToTheEighthAndStay) {
    // Ten strikes without aim or player: sounds 0 to 6 play once each, and the eighth, ninth and
    // tenth strike all play number 7, hence the count of 3.
    for (int i = 0; i < 10; ++i) level->didHitTarget(nullptr, nullptr);
    EXPECT_EQ(playedEffects("hit_0_0.mp3"), 1);
    EXPECT_EQ(playedEffects("hit_0_6.mp3"), 1);
    EXPECT_EQ(playedEffects("hit_0_7.mp3"), 3);
}

TEST_F(LevelTest, HookThatClearsItselfWhileRunningIsSafe) {
    addPlayer({300, 100}, 0, true);
    addAim({300, 400}, 100);
    int calls = 0;
    level->hitTargetCallback = [&](game::Aim*, Player*) {
        ++calls;
        // Drops the stored function while its body is still running, so the level has to keep the
        // callable alive until the call returns.
        level->hitTargetCallback = nullptr;
    };
    tap();
    until([&] { return level->getAims().empty(); });
    EXPECT_EQ(calls, 1);
}

} // namespace

namespace {

TEST_F(LevelTest, DumpDescribesTheRunningLevel) {
    auto line = game::Path::createLine(95, 0);
    level->addChild(line);
    level->addPath(line);
    addPlayer({300, 100}, 45, true);
    addAim({300, 400}, 100)->setActive(false);
    const auto& sections = game::dumpSections();
    // Checked first because at() below throws for a name that is not registered.
    ASSERT_TRUE(sections.count("level"));
    // Lends its allocator to the value below and is declared first, so it outlives what is built
    // with it.
    rapidjson::Document doc;
    rapidjson::Value out;
    sections.at("level")(out, doc.GetAllocator());
    ASSERT_TRUE(out.IsObject());
    EXPECT_STREQ(out["class"].GetString(), "Level");
    EXPECT_FALSE(out["hitAllTargets"].GetBool());
    const auto& player = out["players"][0];
    EXPECT_EQ(player["type"].GetInt(), 0);
    EXPECT_FLOAT_EQ(player["world"][0].GetFloat(), 300);
    EXPECT_FLOAT_EQ(player["rotation"].GetFloat(), 45);
    EXPECT_TRUE(player["active"].GetBool());
    EXPECT_FALSE(player["swing"].GetBool());
    EXPECT_TRUE(player.HasMember("pathStep") && player.HasMember("pathStepIndex"));
    EXPECT_FLOAT_EQ(out["aims"][0]["size"].GetFloat(), 100);
    EXPECT_FALSE(out["aims"][0]["active"].GetBool());
    EXPECT_EQ(out["paths"][0]["type"].GetInt(), 1);
    EXPECT_EQ(out["paths"][0]["dots"].GetInt(), 6);
    EXPECT_EQ(out["paths"][0]["pointColor"][0].GetInt(), 112);

    // An overlay that plays like a level does not hide the level a game scene hosts.
    level->setTag(game::Level::kHostedLevelTag);
    auto overlay = game::Level::create();
    scene->addChild(overlay);
    // The overlay is the later of the two in the scene, so the tag must decide and not the order
    // of arrival.
    EXPECT_EQ(game::Level::getCurrent(), level.get());
    scene->removeChild(overlay);
    EXPECT_EQ(game::Level::getCurrent(), level.get());

    // The test's own reference keeps the level alive, so it is leaving the scene, and not being
    // destroyed, that silences the dump.
    scene->removeChild(level); // a level that has left says nothing
    // Writes into the value that still holds the earlier description, which must be replaced by
    // null and not left standing.
    sections.at("level")(out, doc.GetAllocator());
    EXPECT_TRUE(out.IsNull());
}

} // namespace
