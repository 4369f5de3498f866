#pragma once
// The server's storage, below the accounts: a connection to one database (SQLite or
// PostgreSQL) that runs the server's own statements, each prepared once when the connection
// opens and bound to its parameters ($1, $2, ...) at every use. No text from a request ever
// becomes part of a statement.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace server {

// The database cannot be reached or did not answer: the request gets a 503, nothing is
// assumed done, and the next request tries again.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using SqlValue = std::variant<std::nullptr_t, int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>; // columns as text, nullopt for NULL

// Every statement the server runs, by name; their text is in Statements.cpp.
enum class Stmt {
    Begin,
    Commit,
    Rollback,
    InsertAccount,
    InsertToken,
    AccountOfToken,
    AccountById,
    LockAccount,
    SetName,
    InsertWin,
    WinLevels,
    SetCompleted,
    CountAt,
    AddCount,
    Players,
    Ahead,
    Top,
    Before,
    After,
    InsertLinkCode,
    TakeLinkCode,
    DeleteExpiredCodes,
    MoveWins,
    DeleteCodesOf,
    DeleteTokensOf,
    DeleteWinsOf,
    DeleteAccount,
    Ping,
    TakeRate,
    SweepRates,
    kCount
};
const char* statementText(Stmt s);

// The numbered schema migrations, the same for both databases: migration N is applied once,
// in its own transaction, and recorded in schema_migrations.
const std::vector<std::string>& migrations();

class Connection {
public:
    virtual ~Connection() = default;
    // Runs a statement; the rows it returns. Throws StoreUnavailable when the database does
    // not answer, and std::runtime_error for anything else (a constraint, a bug).
    virtual std::vector<SqlRow> run(Stmt s, const std::vector<SqlValue>& params = {}) = 0;
    // Rows changed by the last statement run.
    virtual int64_t changes() = 0;
    // Brings the schema to the last migration.
    virtual void migrate() = 0;
};

// A unique key was taken (a name, a token): thrown by run().
struct UniqueViolation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is the path of a
// SQLite file.
bool isPostgresUrl(const std::string& db);
std::unique_ptr<Connection> openSqlite(const std::string& path);
std::unique_ptr<Connection> openPostgres(const std::string& url);

} // namespace server
