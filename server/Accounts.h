#pragma once
// What the server knows of players, on any database: accounts and their tokens, verified
// wins and the count of levels completed they add up to, names, link codes, the leaderboard.
// Every change is one transaction, committed before the call returns.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/RateLimit.h"
#include "server/Sql.h"

namespace server {

// Connections shared by the server's threads: one per thread at a time, opened as needed (up
// to a bound) and dropped when the database stops answering, so a database that comes back
// is found again by the next request.
class ConnectionPool {
public:
    using Open = std::function<std::unique_ptr<Connection>()>;
    ConnectionPool(Open open, size_t maxOpen) : open_(std::move(open)), maxOpen_(maxOpen) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
        ~Lease() { pool_.giveBack(std::move(c_), broken_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }
        void broken() { broken_ = true; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> c_;
        bool broken_ = false;
    };
    // A connection, waiting for one while all are in use; throws StoreUnavailable when none
    // can be opened.
    std::unique_ptr<Lease> lease();

private:
    void giveBack(std::unique_ptr<Connection> c, bool broken);

    Open open_;
    size_t maxOpen_;
    std::mutex mutex_;
    std::condition_variable_any freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    size_t open_count_ = 0;
};

// The rate limits' keys in the database, one statement a request: every server on the
// database counts against the same limits.
class DatabaseRateStore : public RateStore {
public:
    explicit DatabaseRateStore(ConnectionPool& pool) : pool_(pool) {}
    int64_t take(const std::string& key, int64_t nowUs, int64_t intervalUs, int64_t toleranceUs) override;

private:
    ConnectionPool& pool_;
    std::atomic<int64_t> lastSweep_{0};
};

// Chapter steps, in percent, from the levels completed: 16 levels in the first chapter, 36 in
// the second, 16 in the third.
struct Chapters {
    int chapter1 = 0, chapter2 = 0, chapter3 = 0;
};
Chapters chaptersFor(int completed);

struct AccountView {
    std::string id;
    std::optional<std::string> name;
    int completed = 0;
};

struct BoardEntry {
    int64_t rank = 0; // players with more levels completed, plus one: equals share a rank
    std::string id;
    std::optional<std::string> name;
    int completed = 0;
};

struct Around {
    int64_t rank = 0, players = 0;
    std::vector<BoardEntry> entries; // the player among the ones just above and below
};

struct VerifiedWin {
    int level = 0, width = 0, height = 0;
    uint64_t seed = 1;
    std::string script;
};

class Accounts {
public:
    explicit Accounts(ConnectionPool& pool) : pool_(pool) {}

    struct Credentials {
        std::string id, token;
        int completed = 0;
    };
    Credentials create(int64_t now);
    // The account a token belongs to.
    std::optional<std::string> authenticate(const std::string& token);
    std::optional<AccountView> get(const std::string& id);
    enum class NameResult { Ok, Taken, Gone };
    // name is checked already; key is its case-folded form, unique among accounts.
    NameResult setName(const std::string& id, const std::string& name, const std::string& key);
    // Keeps a verified win; the levels completed afterwards (nullopt: no such account).
    std::optional<int> recordWin(const std::string& id, const VerifiedWin& win, int64_t now);
    std::vector<BoardEntry> top(int count);
    int64_t players();
    std::optional<Around> around(const std::string& id, int each);
    // A new code for the account, valid until expires.
    std::string newLinkCode(const std::string& id, int64_t expires);
    // Uses a code up: a new token for its account. A signed-in caller's own account is folded
    // into it (its wins kept) and removed. nullopt for a code unknown, used or expired.
    std::optional<Credentials> join(const std::string& code, const std::optional<std::string>& caller, int64_t now);
    // Removes everything kept about the account; false when there was none.
    bool remove(const std::string& id);
    // The database answers.
    bool healthy();

private:
    template <class F>
    auto transaction(F&& body);
    static int64_t boardKey(int completed, int64_t reachedAt);
    int advance(Connection& c, const std::string& id, int64_t now);
    void removeIn(Connection& c, const std::string& id);
    std::vector<BoardEntry> entries(Connection& c, const std::vector<SqlRow>& rows);

    ConnectionPool& pool_;
};

} // namespace server
