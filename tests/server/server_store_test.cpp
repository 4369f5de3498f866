// What the server keeps, on both databases: every case runs on a SQLite file and on a
// PostgreSQL cluster the test starts itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "PgCluster.h"
#include "server/Accounts.h"
#include "server/Sql.h"
#include "server/Tokens.h"

namespace {

namespace fs = std::filesystem;

// Each test runs against an empty database of its own, with db_ as its file path or URL and the
// string parameter choosing the engine. Tests work through accounts_, which is built on pool_, so
// accounts_ must go first whenever the two are replaced or closed.
class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { server::startCrypto(); }
    // Ended here and not left to the destruction of statics, so the cluster is gone before the
    // test program starts to exit.
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override {
        if (GetParam() == "postgresql") {
            // The cluster is static and made by the first PostgreSQL case that runs; later cases
            // reuse it and get only a fresh database. A run filtered to SQLite never starts one.
            if (!cluster_) cluster_ = std::make_unique<server_test::PgCluster>();
            // A fatal failure in SetUp skips the test body, so tests may use accounts_ unchecked.
            // TearDown still runs and copes with the empty pointers.
            ASSERT_TRUE(cluster_->ok()) << "the test's PostgreSQL cluster did not start";
            db_ = cluster_->freshDatabase();
        } else {
            dir_ = fs::temp_directory_path() / ("vellora-store-" + std::to_string(getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::remove_all(dir_);
            // The name of a parameterised test holds a slash, as in "SomeTest/sqlite", so the path
            // gains two levels and both have to be made.
            fs::create_directories(dir_);
            db_ = (dir_ / "server.db").string();
        }
        open();
    }
    // The pool closes before its files are deleted. dir_ stays empty for PostgreSQL, so nothing is
    // removed from disk there.
    void TearDown() override {
        accounts_.reset();
        pool_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Also serves as a restart: called again in a test, it builds a new pool and Accounts on the
    // same db_. The migration then meets tables that already hold data and must leave that data
    // alone.
    void open() {
        accounts_.reset();
        auto db = db_;
        // The lambda holds its own copy of the path or URL, so the pool can open connections
        // without reaching back into the fixture.
        auto connect = [db]() { return server::isPostgresUrl(db) ? server::openPostgres(db) : server::openSqlite(db); };
        connect()->migrate();
        pool_ = std::make_unique<server::ConnectionPool>(connect, 4);
        accounts_ = std::make_unique<server::Accounts>(*pool_);
    }
    server::VerifiedWin win(int level) { return {level, 1280, 720, 1, "10 down 640 360\n11 up 640 360\n"}; }

    static std::unique_ptr<server_test::PgCluster> cluster_;
    std::string db_;
    fs::path dir_;
    std::unique_ptr<server::ConnectionPool> pool_;
    std::unique_ptr<server::Accounts> accounts_;
};
std::unique_ptr<server_test::PgCluster> StoreTest::cluster_;

TEST_P(StoreTest, ATokenSignsInItsAccountAndNothingElseDoes) {
    const auto a = accounts_->create(1000);
    const auto b = accounts_->create(1000);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(accounts_->authenticate(a.token), a.id);
    EXPECT_EQ(accounts_->authenticate(b.token), b.id);
    std::string forged = a.token;
    // The changed character always differs from the one it replaces, while the length and alphabet
    // stay those of a real token. Only the lookup can refuse it.
    forged[10] = forged[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(accounts_->authenticate(forged));
    EXPECT_FALSE(accounts_->authenticate(""));
    EXPECT_FALSE(accounts_->authenticate(server::secretHash(a.token))) << "the hash kept is no token";
    if (GetParam() == "sqlite") {
        // Only hashes reach the disk.
        accounts_.reset();
        pool_.reset();
        std::string all;
        // Every file in the directory is read, since SQLite can keep recent writes in a journal
        // beside the main file.
        for (const auto& f : fs::directory_iterator(dir_)) {
            std::ifstream in(f.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        EXPECT_EQ(all.find(a.token), std::string::npos);
        // Finding the hash shows that the search looked at the right bytes; without it, an empty
        // read would pass the check above.
        EXPECT_NE(all.find(server::secretHash(a.token)), std::string::npos);
    }
}

TEST_P(StoreTest, LevelsCompletedIsTheRunOfVerifiedLevelsFromTheFirst) {
    const auto a = accounts_->create(1000);
    struct Step {
        int level, completed;
    };
    // A level out of order waits for the ones before it; a level twice counts once.
    const Step steps[] = {{1, 0}, {0, 2}, {0, 2}, {3, 2}, {2, 4}, {5, 4}};
    // Level 1 alone gives 0, because level 0 is missing. Level 0 then completes the run 0 to 1, so
    // 2, and repeating it changes nothing. Level 3 waits until level 2 arrives and makes 4; level
    // 5 still waits for 4.
    for (const Step& s : steps) EXPECT_EQ(accounts_->recordWin(a.id, win(s.level), 1000), s.completed) << s.level;
    EXPECT_EQ(accounts_->get(a.id)->completed, 4);
    EXPECT_FALSE(accounts_->recordWin("no-such-account", win(0), 1000));
    // Kept across a restart.
    open();
    // Read through a new pool and a new Accounts, so the 4 comes from the database and not from
    // memory.
    EXPECT_EQ(accounts_->get(a.id)->completed, 4);
}

TEST_P(StoreTest, TheLeaderboardRanksByLevelsThenByWhoGotThereFirst) {
    struct Player {
        int levels;
        int64_t at;
    };
    const Player players[] = {{3, 100}, {5, 200}, {3, 50}, {0, 10}, {5, 300}};
    std::vector<std::string> ids;
    for (const Player& p : players) {
        ids.push_back(accounts_->create(p.at).id);
        for (int l = 0; l < p.levels; ++l) accounts_->recordWin(ids.back(), win(l), p.at);
    }
    const auto top = accounts_->top(100);
    ASSERT_EQ(top.size(), 5u);
    // Equal levels share a rank and the earlier time is listed first: 5 levels at 200 and at 300
    // are both rank 1. The next rank counts everyone ahead, so the two with 3 levels are rank 3
    // and the one with none is rank 5.
    const std::pair<std::string, int64_t> expected[] = {{ids[1], 1}, {ids[4], 1}, {ids[2], 3}, {ids[0], 3}, {ids[3], 5}};
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].id, expected[i].first) << i;
        EXPECT_EQ(top[i].rank, expected[i].second) << i;
    }
    EXPECT_EQ(accounts_->top(2).size(), 2u);
    EXPECT_EQ(accounts_->players(), 5);

    const auto around = accounts_->around(ids[2], 1);
    ASSERT_TRUE(around);
    EXPECT_EQ(around->rank, 3);
    EXPECT_EQ(around->players, 5);
    ASSERT_EQ(around->entries.size(), 3u);
    EXPECT_EQ(around->entries[0].id, ids[4]);
    EXPECT_EQ(around->entries[1].id, ids[2]);
    EXPECT_EQ(around->entries[2].id, ids[0]);
    // Five neighbours are asked for on each side, but only four players stand above and none
    // below, so the list is 4 + 1 = 5 entries.
    const auto last = accounts_->around(ids[3], 5);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->entries.back().id, ids[3]) << "the last player has no one below";
    EXPECT_EQ(last->entries.size(), 5u);
}

TEST_P(StoreTest, NamesAreUniqueWhateverTheirCase) {
    const auto a = accounts_->create(1);
    const auto b = accounts_->create(1);
    using R = server::Accounts::NameResult;
    // The name shown and the key compared are passed separately, and uniqueness goes by the key
    // alone: "ANA" is refused to b because a holds "ana".
    EXPECT_EQ(accounts_->setName(a.id, "Ana", "ana"), R::Ok);
    EXPECT_EQ(accounts_->setName(b.id, "ANA", "ana"), R::Taken);
    EXPECT_EQ(accounts_->setName(a.id, "ANA", "ana"), R::Ok) << "a player may change the case of their own name";
    EXPECT_EQ(accounts_->get(a.id)->name, "ANA");
    EXPECT_EQ(accounts_->setName(a.id, "Bo", "bo"), R::Ok);
    EXPECT_EQ(accounts_->setName(b.id, "ana", "ana"), R::Ok) << "a name let go is free again";
    EXPECT_EQ(accounts_->setName("no-such-account", "Cy", "cy"), R::Gone);
}

TEST_P(StoreTest, ALinkCodeJoinsASecondDeviceOnceAndBringsItsProgress) {
    const auto first = accounts_->create(1000);
    for (int l = 0; l < 3; ++l) accounts_->recordWin(first.id, win(l), 1000);
    const std::string code = accounts_->newLinkCode(first.id, 1600);

    // The second device played on an account of its own: its wins come along.
    const auto second = accounts_->create(1000);
    // Levels 0 to 2 are won on both accounts. The join keeps the union, levels 0 to 4, so the
    // result is 5 and not 3 + 5.
    for (int l : {0, 1, 2, 3, 4}) accounts_->recordWin(second.id, win(l), 1000);
    const auto joined = accounts_->join(code, second.id, 1100);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->id, first.id);
    EXPECT_EQ(joined->completed, 5);
    EXPECT_EQ(accounts_->authenticate(joined->token), first.id);
    EXPECT_EQ(accounts_->authenticate(first.token), first.id) << "the first device stays signed in";
    EXPECT_FALSE(accounts_->authenticate(second.token)) << "the folded account is gone";
    EXPECT_FALSE(accounts_->get(second.id));
    EXPECT_EQ(accounts_->players(), 1);

    // 1101 is well before the expiry at 1600, so only the earlier use can explain the refusal.
    EXPECT_FALSE(accounts_->join(code, std::nullopt, 1101)) << "a code is used once";
    const std::string late = accounts_->newLinkCode(first.id, 1600);
    // The expiry second itself is already too late: a code made with 1600 works only while the
    // time is below 1600.
    EXPECT_FALSE(accounts_->join(late, std::nullopt, 1600)) << "a code expires";
    const std::string typed = accounts_->newLinkCode(first.id, 1600);
    std::string lower;
    for (char c : typed) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Without an account to fold in, the device passes nullopt and simply joins.
    EXPECT_TRUE(accounts_->join(lower, std::nullopt, 1200)) << "a code typed in lower case";
    EXPECT_FALSE(accounts_->join("not a code", std::nullopt, 1200));
}

TEST_P(StoreTest, DeletingAnAccountLeavesNothingOfIt) {
    const auto a = accounts_->create(1000);
    const auto b = accounts_->create(1000);
    accounts_->setName(a.id, "Ana", "ana");
    for (int l = 0; l < 2; ++l) accounts_->recordWin(a.id, win(l), 1000);
    const std::string code = accounts_->newLinkCode(a.id, 5000);
    EXPECT_TRUE(accounts_->remove(a.id));
    EXPECT_FALSE(accounts_->remove(a.id));
    EXPECT_FALSE(accounts_->authenticate(a.token));
    EXPECT_FALSE(accounts_->get(a.id));
    // The code would have lasted until 5000, so at 1001 it fails because its account is gone.
    EXPECT_FALSE(accounts_->join(code, std::nullopt, 1001));
    EXPECT_EQ(accounts_->players(), 1);
    EXPECT_EQ(accounts_->top(100).size(), 1u);
    EXPECT_EQ(accounts_->setName(b.id, "ana", "ana"), server::Accounts::NameResult::Ok);
    // A new account under the same id would start from nothing: no win of the old one stays.
    auto lease = pool_->lease();
    // Asked of the database directly, because get() finds no account and so could not show wins
    // left behind.
    EXPECT_TRUE((*lease)->run(server::Stmt::WinLevels, {a.id, int64_t{0}}).empty());
}

TEST_P(StoreTest, RateLimitsAreSharedByEveryServerOnTheDatabase) {
    // Two servers on one database, each with connections of its own.
    auto db = db_;
    server::ConnectionPool otherPool(
        [db]() { return server::isPostgresUrl(db) ? server::openPostgres(db) : server::openSqlite(db); }, 2);
    server::DatabaseRateStore one(*pool_), two(otherPool);
    // 0.2 a second is one every five seconds, with ten at once. The same prefix on both sides
    // makes them draw on the same bucket.
    server::RateLimit here("accounts ", 0.2, 10, one), there("accounts ", 0.2, 10, two);
    const double t = 1.7e9;
    int allowed = 0;
    // The clock stands still, so nothing refills. Separate buckets would let 10 of each server's
    // 15 calls through, 20 in all.
    for (int i = 0; i < 30; ++i) allowed += ((i % 2 ? there : here).takeAt("203.0.113.7", t) == 0);
    EXPECT_EQ(allowed, 10) << "a client alternating between the servers has one burst, not one each";
    // One token at 0.2 a second takes 1 / 0.2 = 5 seconds. The twenty calls refused above have not
    // lengthened the wait.
    EXPECT_EQ(here.takeAt("203.0.113.7", t), 5) << "the wait is the shared bucket's";
    EXPECT_EQ(there.takeAt("203.0.113.7", t + 5), 0) << "five seconds later one more, from either";
    EXPECT_GT(here.takeAt("203.0.113.7", t + 5), 0);
    EXPECT_EQ(there.takeAt("198.51.100.1", t), 0) << "another address has its own";
    server::RateLimit wins("wins ", 0.2, 10, two);
    EXPECT_EQ(wins.takeAt("203.0.113.7", t), 0) << "another limit keeps its own keys";
    // Keys whose buckets are full again are swept; the limit starts over for them.
    EXPECT_EQ(here.takeAt("203.0.113.7", t + 3600), 0);
}

// The values double as test name suffixes and as what SetUp compares; a value other than
// "postgresql" would run on SQLite.
INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
