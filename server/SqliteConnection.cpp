// SQLite: one file, written ahead (WAL) so that readers never wait for the writer, and
// synced at every commit, so that a win answered is on the disk.
#include <sqlite3.h>

#include <array>
#include <string>

#include "server/Sql.h"

namespace server {

namespace {

// Owns the handle and the statements prepared on it. SQLITE_OPEN_NOMUTEX turns off SQLite's own
// locking of the handle, so two threads must not use one connection at the same time.
class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed here: the destructor does not run when the constructor throws.
        if (rc != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreUnavailable("cannot open the database " + path + ": " + why);
        }
        // Without extended codes fail() could not tell a taken key from another broken constraint.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
    }
    ~SqliteConnection() override {
        // Statements go before the handle: sqlite3_close refuses while one is left. Slots never
        // used are null, which finalize ignores.
        for (sqlite3_stmt* s : prepared_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    std::vector<SqlRow> run(Stmt s, const std::vector<SqlValue>& params) override {
        // The rate limits' keys are written on their own, outside any transaction, and not
        // synced: a crash loses at most a few of them, and the next commit of a win, synced,
        // takes them to the disk with it.
        if (s == Stmt::TakeRate || s == Stmt::SweepRates) {
            exec("PRAGMA synchronous=NORMAL");
            try {
                auto rows = step(s, params);
                exec("PRAGMA synchronous=FULL");
                return rows;
            } catch (...) {
                // Not exec(), which could throw and hide the error being passed on.
                sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
                throw;
            }
        }
        return step(s, params);
    }

    int64_t changes() override { return sqlite3_changes64(db_); }

private:
    std::vector<SqlRow> step(Stmt s, const std::vector<SqlValue>& params) {
        sqlite3_stmt* st = statement(s);
        sqlite3_reset(st);
        // Bindings outlive a reset: a parameter not given this time is NULL, not the value of the
        // last call.
        sqlite3_clear_bindings(st);
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite takes $1 as a name and numbers parameters by first appearance, so the
            // position is looked up. In SetName $2 comes first and has index 1, $3 has 2 and $1
            // has 3.
            const std::string name = "$" + std::to_string(i + 1);
            const int at = sqlite3_bind_parameter_index(st, name.c_str());
            if (at == 0) throw std::runtime_error(std::string("no parameter ") + name + " in: " + statementText(s));
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<int64_t>(&params[i]))
                rc = sqlite3_bind_int64(st, at, *n);
            else if (const auto* t = std::get_if<std::string>(&params[i]))
                rc = sqlite3_bind_text(st, at, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_null(st, at);
            if (rc != SQLITE_OK) fail(rc);
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // Ends the failed statement so that it holds no lock; the error's message is still
                // there for fail() to read.
                sqlite3_reset(st);
                fail(rc);
            }
            SqlRow row(static_cast<size_t>(sqlite3_column_count(st)));
            for (int c = 0; c < static_cast<int>(row.size()); ++c)
                if (sqlite3_column_type(st, c) != SQLITE_NULL)
                    row[static_cast<size_t>(c)] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                              static_cast<size_t>(sqlite3_column_bytes(st, c)));
            rows.push_back(std::move(row));
        }
        sqlite3_reset(st);
        return rows;
    }

public:
    // Version n is entry n - 1 of the list, so new migrations may only be added at its end. A file
    // that has recorded version 1 skips all[0], runs all[1] and records 2.
    void migrate() override {
        exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
        const auto& all = migrations();
        for (size_t n = 1; n <= all.size(); ++n) {
            // Another server may be migrating the same file: the check is inside the write lock.
            exec("BEGIN IMMEDIATE");
            // The transaction is begun outside the try: when BEGIN itself fails there is nothing
            // to roll back.
            try {
                if (scalar("SELECT COUNT(*) FROM schema_migrations WHERE version = " + std::to_string(n)) == 0) {
                    exec(all[n - 1]);
                    exec("INSERT INTO schema_migrations (version) VALUES (" + std::to_string(n) + ")");
                }
                exec("COMMIT");
            } catch (...) {
                // The result is ignored, since SQLite may already have rolled back by itself; the
                // first error is the one to report.
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    }

private:
    // Prepares a statement at its first use and keeps it for the connection's life. A failed
    // prepare leaves the slot null, so the next call tries again. LockAccount has its own text
    // because SQLite does not know FOR UPDATE.
    sqlite3_stmt* statement(Stmt s) {
        sqlite3_stmt*& st = prepared_[static_cast<size_t>(s)];
        if (!st) {
            // A transaction takes the write lock at once: two writers never deadlock upgrading.
            const char* text = s == Stmt::Begin         ? "BEGIN IMMEDIATE"
                               : s == Stmt::LockAccount ? "SELECT id FROM accounts WHERE id = $1"
                                                        : statementText(s);
            const int rc = sqlite3_prepare_v3(db_, text, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
            if (rc != SQLITE_OK) fail(rc);
        }
        return st;
    }
    // Our own statements only (the schema, the migration count): never text from a request.
    void exec(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            // The message belongs to SQLite: it is copied and freed before fail() throws.
            std::string why = message ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            fail(rc, why);
        }
    }
    int64_t scalar(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr); rc != SQLITE_OK) fail(rc);
        const int rc = sqlite3_step(st);
        const int64_t v = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        // Finalized before any throw, so the statement is not leaked; the value has been read by
        // then.
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) fail(rc);
        return v;
    }
    // Turns a result code into the exceptions callers tell apart. The low byte is the primary
    // code: SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19, SQLITE_CONSTRAINT. Busy, disk and memory
    // errors become StoreUnavailable, the rest plain runtime errors.
    [[noreturn]] void fail(int rc, std::string why = "") {
        if (why.empty()) why = sqlite3_errmsg(db_);
        switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) throw UniqueViolation(why);
            throw std::runtime_error(why);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_NOMEM:
        case SQLITE_PROTOCOL: throw StoreUnavailable(why);
        default: throw std::runtime_error(why);
        }
    }

    sqlite3* db_ = nullptr;
    // Indexed by the Stmt value, so kCount has to stay the last enumerator.
    std::array<sqlite3_stmt*, static_cast<size_t>(Stmt::kCount)> prepared_{};
};

} // namespace

std::unique_ptr<Connection> openSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

} // namespace server
