#include "server/Sql.h"

namespace server {

// One text for both databases: plain SQL, upserts and RETURNING, which SQLite (3.35 and
// later) and PostgreSQL read alike. The leaderboard's order is one number, board_key: fewer
// levels completed sort later, and among equals who got there first comes first.
const char* statementText(Stmt s) {
    switch (s) {
    case Stmt::Begin: return "BEGIN";
    case Stmt::Commit: return "COMMIT";
    case Stmt::Rollback: return "ROLLBACK";
    case Stmt::InsertAccount: return "INSERT INTO accounts (id, completed, board_key, created) VALUES ($1, 0, $2, $3)";
    case Stmt::InsertToken: return "INSERT INTO tokens (hash, account) VALUES ($1, $2)";
    case Stmt::AccountOfToken: return "SELECT account, hash FROM tokens WHERE hash = $1";
    case Stmt::AccountById: return "SELECT id, name, completed, board_key FROM accounts WHERE id = $1";
    // Two servers on one database never both move one account's count on: the row is held
    // to the end of the transaction (SQLite holds the whole file from BEGIN IMMEDIATE).
    case Stmt::LockAccount: return "SELECT id FROM accounts WHERE id = $1 FOR UPDATE";
    case Stmt::SetName: return "UPDATE accounts SET name = $2, name_key = $3 WHERE id = $1";
    case Stmt::InsertWin:
        return "INSERT INTO wins (account, level, width, height, seed, script, verified) "
               "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (account, level) DO NOTHING";
    case Stmt::WinLevels: return "SELECT level FROM wins WHERE account = $1 AND level >= $2 ORDER BY level";
    case Stmt::SetCompleted: return "UPDATE accounts SET completed = $2, board_key = $3 WHERE id = $1";
    case Stmt::CountAt: return "SELECT players FROM level_counts WHERE completed = $1";
    case Stmt::AddCount:
        return "INSERT INTO level_counts (completed, players) VALUES ($1, $2) "
               "ON CONFLICT (completed) DO UPDATE SET players = level_counts.players + excluded.players";
    case Stmt::Players: return "SELECT COALESCE(SUM(players), 0) FROM level_counts";
    case Stmt::Ahead: return "SELECT COALESCE(SUM(players), 0) FROM level_counts WHERE completed > $1";
    case Stmt::Top: return "SELECT id, name, completed FROM accounts ORDER BY board_key, id LIMIT $1";
    case Stmt::Before:
        return "SELECT id, name, completed FROM accounts WHERE (board_key, id) < ($1, $2) "
               "ORDER BY board_key DESC, id DESC LIMIT $3";
    case Stmt::After:
        return "SELECT id, name, completed FROM accounts WHERE (board_key, id) > ($1, $2) "
               "ORDER BY board_key, id LIMIT $3";
    case Stmt::InsertLinkCode: return "INSERT INTO link_codes (hash, account, expires) VALUES ($1, $2, $3)";
    case Stmt::TakeLinkCode: return "DELETE FROM link_codes WHERE hash = $1 AND expires > $2 RETURNING account";
    case Stmt::DeleteExpiredCodes: return "DELETE FROM link_codes WHERE expires <= $1";
    case Stmt::MoveWins:
        return "INSERT INTO wins (account, level, width, height, seed, script, verified) "
               "SELECT $1, level, width, height, seed, script, verified FROM wins WHERE account = $2 "
               "ON CONFLICT (account, level) DO NOTHING";
    case Stmt::DeleteCodesOf: return "DELETE FROM link_codes WHERE account = $1";
    case Stmt::DeleteTokensOf: return "DELETE FROM tokens WHERE account = $1";
    case Stmt::DeleteWinsOf: return "DELETE FROM wins WHERE account = $1";
    case Stmt::DeleteAccount: return "DELETE FROM accounts WHERE id = $1";
    case Stmt::Ping: return "SELECT 1";
    // A rate limit's key moves on in one statement, whichever server counts it: allowed when
    // its bucket is full again (full_at) no more than the burst's worth ($4) after now ($2),
    // and then one token's worth ($3) later. Every server behind a load balancer counts here.
    case Stmt::TakeRate:
        return "INSERT INTO rate_limits (key, full_at, allowed) VALUES ($1, CAST($2 AS BIGINT) + CAST($3 AS BIGINT), 1) "
               "ON CONFLICT (key) DO UPDATE SET "
               "allowed = CASE WHEN rate_limits.full_at - CAST($2 AS BIGINT) <= CAST($4 AS BIGINT) THEN 1 ELSE 0 END, "
               "full_at = CASE WHEN rate_limits.full_at - CAST($2 AS BIGINT) > CAST($4 AS BIGINT) THEN rate_limits.full_at "
               "WHEN rate_limits.full_at > CAST($2 AS BIGINT) THEN rate_limits.full_at + CAST($3 AS BIGINT) "
               "ELSE CAST($2 AS BIGINT) + CAST($3 AS BIGINT) END "
               "RETURNING allowed, full_at";
    case Stmt::SweepRates: return "DELETE FROM rate_limits WHERE full_at < $1";
    case Stmt::kCount: break;
    }
    return "";
}

const std::vector<std::string>& migrations() {
    static const std::vector<std::string> all = {
        // 1: accounts, their tokens (hashes only), verified wins, link codes, and the number of
        // players at each count of levels completed, which ranks answer from.
        "CREATE TABLE accounts ("
        " id TEXT PRIMARY KEY,"
        " name TEXT,"
        " name_key TEXT UNIQUE,"
        " completed INTEGER NOT NULL,"
        " board_key BIGINT NOT NULL,"
        " created BIGINT NOT NULL);"
        "CREATE INDEX accounts_board ON accounts (board_key, id);"
        "CREATE TABLE tokens (hash TEXT PRIMARY KEY, account TEXT NOT NULL);"
        "CREATE INDEX tokens_account ON tokens (account);"
        "CREATE TABLE wins ("
        " account TEXT NOT NULL,"
        " level INTEGER NOT NULL,"
        " width INTEGER NOT NULL,"
        " height INTEGER NOT NULL,"
        " seed TEXT NOT NULL,"
        " script TEXT NOT NULL,"
        " verified BIGINT NOT NULL,"
        " PRIMARY KEY (account, level));"
        "CREATE TABLE link_codes (hash TEXT PRIMARY KEY, account TEXT NOT NULL, expires BIGINT NOT NULL);"
        "CREATE INDEX link_codes_account ON link_codes (account);"
        "CREATE TABLE level_counts (completed INTEGER PRIMARY KEY, players BIGINT NOT NULL);",
        // 2: the rate limits' keys, shared by every server on the database. Losing them costs
        // nothing but a fresh burst, so PostgreSQL keeps them out of its write-ahead log
        // (the comment is its word, UNLOGGED; SQLite reads it as a comment) and SQLite
        // writes them without waiting for the disk.
        "CREATE /*unlogged*/ TABLE rate_limits (key TEXT PRIMARY KEY, full_at BIGINT NOT NULL, allowed INTEGER NOT NULL);",
    };
    return all;
}

bool isPostgresUrl(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

} // namespace server
