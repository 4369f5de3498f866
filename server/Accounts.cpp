/*
 * Stores accounts, tokens, wins and link codes through SQL statements run on a bounded set of
 * shared connections. The public Accounts calls go through transaction(), which leases a
 * connection, runs a body on it and ends in commit or rollback; the lease's destructor gives the
 * connection back. advance(), entries() and removeIn() take that open connection, so their
 * statements belong to the caller's transaction. A player's completed count, board key and the
 * tallies kept with AddCount must change together.
 */
#include "server/Accounts.h"

#include <algorithm>
#include <map>

#include "server/Tokens.h"

namespace server {

std::unique_ptr<ConnectionPool::Lease> ConnectionPool::lease() {
    std::unique_lock lock(mutex_);
    // open_count_ covers idle, leased and still-opening connections: with maxOpen_ at 4 and four
    // leased out, a fifth caller sleeps until giveBack() or a failed open wakes it.
    freed_.wait(lock, [&] { return !idle_.empty() || open_count_ < maxOpen_; });
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return std::make_unique<Lease>(*this, std::move(c));
    }
    // The slot is claimed before unlocking, or two threads could both take the last one. open_()
    // then runs without the mutex, so a slow connect does not hold up threads giving connections
    // back.
    ++open_count_;
    lock.unlock();
    try {
        auto c = open_();
        return std::make_unique<Lease>(*this, std::move(c));
    } catch (...) {
        lock.lock();
        --open_count_;
        freed_.notify_one();
        throw;
    }
}

void ConnectionPool::giveBack(std::unique_ptr<Connection> c, bool broken) {
    std::lock_guard lock(mutex_);
    if (broken)
        --open_count_;
    else
        idle_.push_back(std::move(c));
    freed_.notify_one();
}

int64_t DatabaseRateStore::take(const std::string& key, int64_t nowUs, int64_t intervalUs, int64_t toleranceUs) {
    auto lease = pool_.lease();
    try {
        // Keys whose buckets are full again are dropped now and then, by one server at a time.
        int64_t last = lastSweep_.load();
        // Of the threads that read the same last, the exchange lets one through to sweep; the
        // others go straight on to their own take.
        if (nowUs - last > 60'000'000 && lastSweep_.compare_exchange_strong(last, nowUs)) (*lease)->run(Stmt::SweepRates, {nowUs});
        const auto rows = (*lease)->run(Stmt::TakeRate, {key, nowUs, intervalUs, toleranceUs});
        if (rows.empty() || !rows[0][0] || !rows[0][1]) throw std::runtime_error("the rate limit gave no answer");
        if (*rows[0][0] == "1") return 0;
        // The wait in microseconds, at least 1 because 0 means admitted. With 5'000'000 in the
        // second column, nowUs 3'000'000 and toleranceUs 500'000, it is 1'500'000.
        return std::max<int64_t>(1, std::stoll(*rows[0][1]) - nowUs - toleranceUs);
    } catch (const StoreUnavailable&) {
        lease->broken();
        throw;
    }
}

Chapters chaptersFor(int completed) {
    // 20 completed levels fill 16 of 16, 4 of 36 and 0 of 16: 100, 11 and 0 percent. Division
    // rounds down, so 100 means a finished chapter.
    auto steps = [&](int first, int levels) { return std::clamp(completed - first, 0, levels) * 100 / levels; };
    return {steps(0, 16), steps(16, 36), steps(52, 16)};
}

namespace {
int64_t number(const std::optional<std::string>& text) { return text ? std::stoll(*text) : 0; }
} // namespace

// The key falls with each level and, among equal counts, rises with the time. 3 levels at
// 1'700'000'000 give 997 * 10'000'000'000 + 1'700'000'000 = 9'971'700'000'000. The clamp keeps the
// time smaller than one level's step, so it cannot outweigh a level.
int64_t Accounts::boardKey(int completed, int64_t reachedAt) {
    return (1000 - static_cast<int64_t>(completed)) * 10'000'000'000 + std::clamp<int64_t>(reachedAt, 0, 9'999'999'999);
}

// Runs body(connection) in one transaction: committed when it returns, rolled back when it
// throws. A connection that lost its database is not used again.
template <class F>
auto Accounts::transaction(F&& body) {
    auto lease = pool_.lease();
    Connection& c = **lease;
    try {
        c.run(Stmt::Begin);
        auto result = body(c);
        c.run(Stmt::Commit);
        return result;
    } catch (const StoreUnavailable&) {
        lease->broken();
        throw;
    } catch (...) {
        try {
            // If the rollback fails too, the transaction may still be open, so the connection must
            // not return to the idle ones. The caller still gets the first exception.
            c.run(Stmt::Rollback);
        } catch (...) {
            lease->broken();
        }
        throw;
    }
}

Accounts::Credentials Accounts::create(int64_t now) {
    Credentials made{newAccountId(), newToken(), 0};
    transaction([&](Connection& c) {
        c.run(Stmt::InsertAccount, {made.id, boardKey(0, now), now});
        // Only the hash is stored, so the token in made cannot be read back later.
        c.run(Stmt::InsertToken, {secretHash(made.token), made.id});
        c.run(Stmt::AddCount, {int64_t{0}, int64_t{1}});
        return 0;
    });
    return made;
}

std::optional<std::string> Accounts::authenticate(const std::string& token) {
    const std::string hash = secretHash(token);
    auto rows = transaction([&](Connection& c) { return c.run(Stmt::AccountOfToken, {hash}); });
    if (rows.empty() || !rows[0][0] || !rows[0][1] || !sameHash(*rows[0][1], hash)) return std::nullopt;
    return rows[0][0];
}

std::optional<AccountView> Accounts::get(const std::string& id) {
    auto rows = transaction([&](Connection& c) { return c.run(Stmt::AccountById, {id}); });
    if (rows.empty()) return std::nullopt;
    return AccountView{*rows[0][0], rows[0][1], static_cast<int>(number(rows[0][2]))};
}

Accounts::NameResult Accounts::setName(const std::string& id, const std::string& name, const std::string& key) {
    try {
        // The violation is caught outside transaction(), once the rollback has been tried.
        return transaction([&](Connection& c) {
            c.run(Stmt::SetName, {id, name, key});
            return c.changes() == 0 ? NameResult::Gone : NameResult::Ok;
        });
    } catch (const UniqueViolation&) {
        return NameResult::Taken;
    }
}

// The levels completed: the run of verified levels from 0, moved on past what is newly
// verified; the leaderboard's order and the counts follow.
int Accounts::advance(Connection& c, const std::string& id, int64_t now) {
    auto rows = c.run(Stmt::AccountById, {id});
    if (rows.empty()) return -1;
    const int before = static_cast<int>(number(rows[0][2]));
    int after = before;
    // Counts on levels rising from before without repeats: with before at 3 and verified levels 3,
    // 4 and 6, after becomes 5 and the gap ends the loop.
    for (const SqlRow& r : c.run(Stmt::WinLevels, {id, int64_t{before}})) {
        if (number(r[0]) != after) break;
        ++after;
    }
    // An unchanged count leaves the board key alone, so the player keeps the earlier time.
    // Otherwise one player moves from the tally of before to that of after.
    if (after != before) {
        c.run(Stmt::SetCompleted, {id, int64_t{after}, boardKey(after, now)});
        c.run(Stmt::AddCount, {int64_t{before}, int64_t{-1}});
        c.run(Stmt::AddCount, {int64_t{after}, int64_t{1}});
    }
    return after;
}

std::optional<int> Accounts::recordWin(const std::string& id, const VerifiedWin& w, int64_t now) {
    const int completed = transaction([&](Connection& c) {
        // -1 stands for a missing account and becomes nullopt below. The seed is stored as text
        // because a uint64_t may not fit an int64_t.
        if (c.run(Stmt::LockAccount, {id}).empty()) return -1;
        c.run(Stmt::InsertWin, {id, int64_t{w.level}, int64_t{w.width}, int64_t{w.height}, std::to_string(w.seed),
                                w.script, now});
        return advance(c, id, now);
    });
    if (completed < 0) return std::nullopt;
    return completed;
}

std::vector<BoardEntry> Accounts::entries(Connection& c, const std::vector<SqlRow>& rows) {
    // Remembers ranks so that Ahead runs once per distinct count: with 4 players ahead of 10
    // levels, each entry at 10 gets rank 5.
    std::map<int, int64_t> rankAt;
    std::vector<BoardEntry> out;
    for (const SqlRow& r : rows) {
        BoardEntry e;
        e.id = *r[0];
        e.name = r[1];
        e.completed = static_cast<int>(number(r[2]));
        auto it = rankAt.find(e.completed);
        if (it == rankAt.end())
            it = rankAt.emplace(e.completed, number(c.run(Stmt::Ahead, {int64_t{e.completed}})[0][0]) + 1).first;
        e.rank = it->second;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<BoardEntry> Accounts::top(int count) {
    return transaction([&](Connection& c) { return entries(c, c.run(Stmt::Top, {int64_t{count}})); });
}

int64_t Accounts::players() {
    return transaction([&](Connection& c) { return number(c.run(Stmt::Players)[0][0]); });
}

std::optional<Around> Accounts::around(const std::string& id, int each) {
    return transaction([&](Connection& c) -> std::optional<Around> {
        auto me = c.run(Stmt::AccountById, {id});
        if (me.empty()) return std::nullopt;
        const std::string key = *me[0][3];
        // Two players can have equal keys, so the id goes along to tell them apart.
        auto before = c.run(Stmt::Before, {int64_t{std::stoll(key)}, id, int64_t{each}});
        std::reverse(before.begin(), before.end());
        before.push_back({me[0][0], me[0][1], me[0][2]});
        for (auto& r : c.run(Stmt::After, {int64_t{std::stoll(key)}, id, int64_t{each}})) before.push_back(std::move(r));
        Around a;
        a.entries = entries(c, before);
        a.players = number(c.run(Stmt::Players)[0][0]);
        for (const BoardEntry& e : a.entries)
            if (e.id == id) a.rank = e.rank;
        return a;
    });
}

std::string Accounts::newLinkCode(const std::string& id, int64_t expires) {
    // 40 bits: a code taken already is drawn again.
    for (int attempt = 0;; ++attempt) {
        const std::string code = server::newLinkCode();
        try {
            transaction([&](Connection& c) {
                c.run(Stmt::InsertLinkCode, {secretHash(normalLinkCode(code)), id, expires});
                return 0;
            });
            return code;
        } catch (const UniqueViolation&) {
            // Four draws at most: the fourth clash is passed on to the caller.
            if (attempt == 3) throw;
        }
    }
}

void Accounts::removeIn(Connection& c, const std::string& id) {
    if (c.run(Stmt::LockAccount, {id}).empty()) return;
    // Read before the deletes, as the count is needed afterwards to lower the right tally.
    auto rows = c.run(Stmt::AccountById, {id});
    c.run(Stmt::DeleteCodesOf, {id});
    c.run(Stmt::DeleteTokensOf, {id});
    c.run(Stmt::DeleteWinsOf, {id});
    c.run(Stmt::DeleteAccount, {id});
    c.run(Stmt::AddCount, {number(rows[0][2]), int64_t{-1}});
}

std::optional<Accounts::Credentials> Accounts::join(const std::string& code, const std::optional<std::string>& caller,
                                                      int64_t now) {
    const std::string plain = normalLinkCode(code);
    if (plain.empty()) return std::nullopt;
    Credentials joined{"", newToken(), 0};
    const bool found = transaction([&](Connection& c) {
        c.run(Stmt::DeleteExpiredCodes, {now});
        auto rows = c.run(Stmt::TakeLinkCode, {secretHash(plain), now});
        // Returning false still commits, so the expired codes deleted above stay deleted.
        if (rows.empty() || !rows[0][0]) return false;
        joined.id = *rows[0][0];
        if (c.run(Stmt::LockAccount, {joined.id}).empty()) return false;
        c.run(Stmt::InsertToken, {secretHash(joined.token), joined.id});
        // Skipped when the caller already belongs to the account, or removeIn() would delete the
        // very account being joined. Wins move first because removeIn() deletes those left under
        // the caller; advance() comes last so that it counts the moved ones.
        if (caller && *caller != joined.id) {
            c.run(Stmt::MoveWins, {joined.id, *caller});
            removeIn(c, *caller);
        }
        joined.completed = advance(c, joined.id, now);
        return joined.completed >= 0;
    });
    if (!found) return std::nullopt;
    return joined;
}

bool Accounts::remove(const std::string& id) {
    return transaction([&](Connection& c) {
        if (c.run(Stmt::AccountById, {id}).empty()) return false;
        removeIn(c, id);
        return true;
    });
}

bool Accounts::healthy() {
    try {
        return transaction([&](Connection& c) { return !c.run(Stmt::Ping).empty(); });
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace server
