// PostgreSQL through libpq: statements prepared on the connection by name, parameters sent as
// text apart from the statement. A connection that breaks is dropped by the pool; the next
// request opens a new one.
#include <libpq-fe.h>

#include <array>
#include <string>

#include "server/Sql.h"

namespace server {

namespace {

// Owns one libpq connection for its whole life. prepared_ and changes_ describe that connection
// alone, so a new connection needs a new object. libpq allows only one thread at a time to use it.
class PgConnection : public Connection {
public:
    explicit PgConnection(const std::string& url) {
        // The address may hold a password: it never goes into a message.
        conn_ = PQconnectdb(url.c_str());
        // A failed attempt still returns an object, whose message must be read before PQfinish
        // frees it. The destructor does not run when a constructor throws, so the connection is
        // closed here.
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            throw StoreUnavailable("cannot reach PostgreSQL: " + why);
        }
        // By default libpq prints notices to stderr, such as the one for a table that already
        // exists in migrate.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    ~PgConnection() override { PQfinish(conn_); }

    std::vector<SqlRow> run(Stmt s, const std::vector<SqlValue>& params) override {
        // Transaction statements take no parameters and are sent unprepared; params is ignored for
        // them.
        if (s == Stmt::Begin || s == Stmt::Commit || s == Stmt::Rollback) return plain(statementText(s));
        const size_t at = static_cast<size_t>(s);
        const std::string name = "s" + std::to_string(at);
        if (!prepared_[at]) {
            // No parameter types are given, so the server infers them from the statement. check
            // throws before the flag is set, so a failed preparation is tried again on the next
            // run. Prepared statements outlive a rollback, so the flag stays right after one.
            PGresult* r = PQprepare(conn_, name.c_str(), statementText(s), 0, nullptr);
            check(r);
            PQclear(r);
            prepared_[at] = true;
        }
        // Holds the text that values points into, so it must live until the statement has run. It
        // is sized up front because growing it could move the strings.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            if (const auto* n = std::get_if<int64_t>(&params[i]))
                texts[i] = std::to_string(*n);
            else if (const auto* t = std::get_if<std::string>(&params[i]))
                texts[i] = *t;
            // A null pointer is sent as SQL NULL, which differs from an empty string.
            values[i] = std::holds_alternative<std::nullptr_t>(params[i]) ? nullptr : texts[i].c_str();
        }
        PGresult* r = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(), nullptr,
                                     nullptr, 0);
        return rowsOf(r);
    }

    int64_t changes() override { return changes_; }

    void migrate() override {
        plain("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
        const auto& all = migrations();
        // Version n is all[n - 1], so migrations may only be appended: reordering them would make
        // recorded versions stand for other statements. Each has its own transaction, so a failure
        // in the third keeps the first two.
        for (size_t n = 1; n <= all.size(); ++n) {
            plain("BEGIN");
            try {
                // Servers starting together migrate one after another.
                plain("SELECT pg_advisory_xact_lock(7358)");
                // Asked only once the lock is held, so a server that waited sees the version the
                // other one committed. The lock ends with the transaction.
                if (plain("SELECT 1 FROM schema_migrations WHERE version = " + std::to_string(n)).empty()) {
                    plain(forPostgres(all[n - 1]));
                    plain("INSERT INTO schema_migrations (version) VALUES (" + std::to_string(n) + ")");
                }
                plain("COMMIT");
            } catch (...) {
                // Bypasses plain, so that a failing rollback cannot replace the error being
                // rethrown.
                PQclear(PQexec(conn_, "ROLLBACK"));
                throw;
            }
        }
    }

private:
    // A migration's words for PostgreSQL alone are in comments that SQLite skips.
    static std::string forPostgres(std::string sql) {
        const std::string marker = "/*unlogged*/";
        for (size_t at = sql.find(marker); at != std::string::npos; at = sql.find(marker, at))
            sql.replace(at, marker.size(), "UNLOGGED");
        return sql;
    }
    // Our own statements only: never text from a request.
    std::vector<SqlRow> plain(const std::string& sql) { return rowsOf(PQexec(conn_, sql.c_str())); }

    // Takes ownership of r: it is cleared here, or by check before that throws.
    std::vector<SqlRow> rowsOf(PGresult* r) {
        check(r);
        std::vector<SqlRow> rows;
        const int n = PQntuples(r), columns = PQnfields(r);
        for (int i = 0; i < n; ++i) {
            SqlRow row(static_cast<size_t>(columns));
            // PQgetvalue gives an empty string for NULL too, so NULL has to be tested apart.
            for (int c = 0; c < columns; ++c)
                if (!PQgetisnull(r, i, c))
                    row[static_cast<size_t>(c)] = std::string(PQgetvalue(r, i, c), static_cast<size_t>(PQgetlength(r, i, c)));
            rows.push_back(std::move(row));
        }
        const char* tuples = PQcmdTuples(r);
        // The count is empty for statements such as BEGIN and COMMIT, which therefore reset
        // changes_ to 0: read it before committing.
        changes_ = tuples && *tuples ? std::stoll(tuples) : 0;
        PQclear(r);
        return rows;
    }

    void check(PGresult* r) {
        const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return;
        const char* code = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        // The code and message belong to r, so both are copied before it is cleared.
        const std::string state = code ? code : "";
        PQclear(r);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        if (state == "23505") throw UniqueViolation(why);
        // The connection is gone, the server shuts down, or it is out of room: try again later.
        if (PQstatus(conn_) != CONNECTION_OK || state.empty() || state.rfind("08", 0) == 0 ||
            state.rfind("57", 0) == 0 || state.rfind("53", 0) == 0 || state == "40001" || state == "40P01")
            throw StoreUnavailable(why);
        // What is left, such as a syntax error, would fail the same way if tried again.
        throw std::runtime_error(why);
    }

    PGconn* conn_ = nullptr;
    std::array<bool, static_cast<size_t>(Stmt::kCount)> prepared_{};
    int64_t changes_ = 0;
};

} // namespace

std::unique_ptr<Connection> openPostgres(const std::string& url) { return std::make_unique<PgConnection>(url); }

} // namespace server
