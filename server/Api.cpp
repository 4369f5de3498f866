/*
 * Turns HTTP requests into account, leaderboard and win calls and writes the answers as JSON.
 * handle() wraps the reply so that CORS headers are added, charges the address's rate limit and
 * passes the request to route(), which serves health and account creation before it asks for a
 * token. A win that needs a replay goes from postWin() to the verifier and is answered from its
 * callback through the same wrapped reply. Since that may happen after handle() has returned, the
 * callback owns copies of what it uses and catches its own exceptions.
 */
#include "server/Api.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "server/Json.h"
#include "server/Names.h"

namespace server {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// A JSON body written by fill(writer) inside one object.
template <class F>
std::string object(F&& fill) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    fill(w);
    w.EndObject();
    // Copied by size, as the buffer dies with this call.
    return std::string(buffer.GetString(), buffer.GetSize());
}

void key(Writer& w, const char* k) { w.Key(k); }
void text(Writer& w, const char* k, const std::string& v) {
    w.Key(k);
    w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
}

// Adds a member to an object the caller has already opened, so it must be called between that
// object's start and end.
void chapters(Writer& w, int completed) {
    const Chapters c = chaptersFor(completed);
    key(w, "chapters");
    w.StartObject();
    key(w, "Chapter1");
    w.Int(c.chapter1);
    key(w, "Chapter2");
    w.Int(c.chapter2);
    key(w, "Chapter3");
    w.Int(c.chapter3);
    w.EndObject();
}

Response json(int status, std::string body) { return Response{status, std::move(body), {}}; }

Response tooMany(int seconds, const std::string& what) {
    Response r = Api::error(429, what);
    // Rounded up to 1, so a client is not told to retry after 0 seconds.
    r.headers.emplace_back("Retry-After", std::to_string(std::max(1, seconds)));
    return r;
}

bool parseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    // The whole piece must be digits that fit an int: "1280x720" gives 1280 and 720, while
    // "1280x720p", "x720" and "1280x" fail because something is left over or missing. w may
    // already be written when h fails.
    auto number = [](const std::string& s, int& out) {
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return !s.empty() && ec == std::errc() && end == s.data() + s.size();
    };
    return number(text.substr(0, x), w) && number(text.substr(x + 1), h);
}

// The token of "Authorization: Bearer TOKEN", or "".
std::string bearer(const std::string& header) {
    constexpr std::string_view kScheme = "Bearer ";
    if (header.size() <= kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0) return "";
    std::string token = header.substr(kScheme.size());
    // A token is 43 characters of URL-safe base64; anything else is no token of ours.
    if (token.size() != 43) return "";
    // The cast matters: std::isalnum is undefined for negative char values, which bytes above 127
    // can be.
    for (char c : token)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return "";
    return token;
}

} // namespace

// Fills job field by field, so after false it may be half filled and only error is meant to be
// read. The level's range is not checked here.
bool parseWin(const std::string& body, VerifyJob& job, std::string& error) {
    rapidjson::Document doc;
    if (!parseStrictJson(body, doc, error)) return false;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    if (!doc.IsObject()) return fail("the body is a JSON object");
    // Unknown fields are refused because seed is optional: a misspelled "sede" would otherwise
    // pass unnoticed and the win would be replayed with the default seed.
    for (const auto& m : doc.GetObject()) {
        const std::string name(m.name.GetString(), m.name.GetStringLength());
        if (name != "level" && name != "size" && name != "seed" && name != "script")
            return fail("the win has no field \"" + name + "\"");
    }
    if (!doc.HasMember("level") || !doc["level"].IsInt()) return fail("\"level\" is the level's play index");
    job.level = doc["level"].GetInt();
    if (!doc.HasMember("size") || !doc["size"].IsString() || !parseSize(doc["size"].GetString(), job.width, job.height))
        return fail("\"size\" is the screen size, as \"1280x720\"");
    // Without a seed, job keeps the one it was constructed with.
    if (doc.HasMember("seed")) {
        if (!doc["seed"].IsUint64()) return fail("\"seed\" is a whole number");
        job.seed = doc["seed"].GetUint64();
    }
    if (!doc.HasMember("script") || !doc["script"].IsString()) return fail("\"script\" is the input script");
    job.script.assign(doc["script"].GetString(), doc["script"].GetStringLength());
    return true;
}

Response Api::error(int status, const std::string& message) {
    return json(status, object([&](Writer& w) { text(w, "error", message); }));
}

// The limiters read settings_, not the parameter it was moved from, so settings_ has to stay
// declared ahead of them in the class. The prefixes keep their keys apart in the one rates store:
// the same client has separate "address ", "accounts " and "link " allowances.
Api::Api(Accounts& accounts, Verifier& verifier, RateStore& rates, ApiSettings settings, Clock clock)
    : accounts_(accounts), verifier_(verifier), settings_(std::move(settings)), clock_(std::move(clock)),
      perAddress_("address ", settings_.addressRate, settings_.addressBurst, rates),
      newAccounts_("accounts ", settings_.accountRate, settings_.accountBurst, rates),
      linkTries_("link ", settings_.linkRate, settings_.linkBurst, rates), wins_("wins ", settings_.winRate, settings_.winBurst, rates) {
    // An empty clock means the system clock, in whole seconds since the epoch; a caller can pass
    // its own to control time.
    if (!clock_)
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

Response Api::withCors(const Request& r, Response out) const {
    // The origin must equal a listed one exactly. Others still get their answer, but without the
    // headers a browser needs to let a page read it.
    if (!r.origin.empty() &&
        std::find(settings_.corsOrigins.begin(), settings_.corsOrigins.end(), r.origin) != settings_.corsOrigins.end()) {
        out.headers.emplace_back("Access-Control-Allow-Origin", r.origin);
        // The answer differs by origin, so a shared cache must not hand one origin's copy to
        // another. Retry-After is exposed because scripts cannot read it across origins otherwise.
        out.headers.emplace_back("Vary", "Origin");
        out.headers.emplace_back("Access-Control-Expose-Headers", "Retry-After");
    }
    return out;
}

void Api::handle(const Request& r, Reply reply) {
    // The request is copied into the wrapper because the answer may come after the caller's r is
    // gone. The Api itself must outlive every pending reply, as this is captured bare.
    Reply answer = [this, r, reply = std::move(reply)](Response out) { reply(withCors(r, std::move(out))); };
    try {
        // Charged before routing, so health checks, preflights and unknown paths use up the
        // allowance too.
        if (int wait = perAddress_.take(r.client); wait > 0)
            return answer(tooMany(wait, "too many requests from this address; try again later"));
        route(r, answer);
    } catch (const StoreUnavailable&) {
        answer(error(503, "the database is not answering; try again soon"));
    } catch (const std::exception&) {
        // What went wrong stays in the server: the client learns only that it did.
        answer(error(500, "the server could not answer this request"));
    }
}

void Api::route(const Request& r, const Reply& reply) {
    const std::string& p = r.path;
    // Answered before the path is looked at and without a token, since browsers send preflights
    // without credentials.
    if (r.method == "OPTIONS") {
        Response out{204, "", {}};
        out.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE");
        out.headers.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
        out.headers.emplace_back("Access-Control-Max-Age", "600");
        return reply(out);
    }
    if (p == "/v1/health") {
        if (r.method != "GET") return reply(error(405, "use GET"));
        if (!accounts_.healthy()) return reply(error(503, "the database is not answering"));
        return reply(json(200, object([](Writer& w) { text(w, "status", "ok"); })));
    }
    if (p == "/v1/accounts") {
        if (r.method != "POST") return reply(error(405, "use POST"));
        // The allowance is spent before the HTTPS check, so a refused plain HTTP request counts as
        // well.
        if (int wait = newAccounts_.take(r.client); wait > 0)
            return reply(tooMany(wait, "too many accounts made from this address; try again later"));
        if (!r.secure) return reply(error(403, "tokens are given only over HTTPS"));
        const auto made = accounts_.create(clock_());
        return reply(json(201, object([&](Writer& w) {
                              text(w, "id", made.id);
                              text(w, "token", made.token);
                          })));
    }
    // Checked ahead of the token, so an unknown path gets 404 rather than 401 even when not signed
    // in.
    const bool known = p == "/v1/me" || p == "/v1/me/name" || p == "/v1/wins" || p == "/v1/leaderboards/levels-completed" ||
                       p == "/v1/link-codes" || p.rfind("/v1/link-codes/", 0) == 0;
    if (!known) return reply(error(404, "no such call"));

    // Every other call is made by a player: a token, and only where it cannot be read on the way.
    const std::string token = bearer(r.authorization);
    const bool joining = p.rfind("/v1/link-codes/", 0) == 0;
    // A header in any form is refused here, even one bearer() could not read. Joining is refused
    // without a header too, because its path carries the code and its answer a token.
    if (!r.secure && (!r.authorization.empty() || joining))
        return reply(error(403, "tokens travel only over HTTPS"));
    std::optional<std::string> id;
    if (!token.empty()) id = accounts_.authenticate(token);
    // Only a join without an Authorization header may go on without an id. A join with a bad token
    // gets 401 instead of being treated as signed out, which would leave the caller's own account
    // behind unmerged. The branches below that use *id depend on this check.
    if (!id && !(joining && r.authorization.empty())) {
        Response out = error(401, r.authorization.empty() ? "sign in first: no token" : "the token is not known");
        out.headers.emplace_back("WWW-Authenticate", "Bearer");
        return reply(out);
    }

    if (p == "/v1/me") {
        if (r.method == "DELETE") {
            // The result is ignored: if another request removed the account since the token was
            // looked up, the answer is still 204.
            accounts_.remove(*id);
            return reply(Response{204, "", {}});
        }
        if (r.method != "GET") return reply(error(405, "use GET or DELETE"));
        const auto me = accounts_.get(*id);
        // The token was looked up in an earlier transaction, so the account may have gone in
        // between.
        if (!me) return reply(error(401, "the token is not known"));
        return reply(json(200, object([&](Writer& w) {
                              text(w, "id", me->id);
                              key(w, "name");
                              if (me->name)
                                  w.String(me->name->c_str());
                              else
                                  w.Null();
                              key(w, "completed");
                              w.Int(me->completed);
                              chapters(w, me->completed);
                          })));
    }
    if (p == "/v1/me/name") {
        if (r.method != "PUT") return reply(error(405, "use PUT"));
        rapidjson::Document doc;
        std::string why;
        if (!parseStrictJson(r.body, doc, why)) return reply(error(400, why));
        if (!doc.IsObject() || doc.MemberCount() != 1 || !doc.HasMember("name") || !doc["name"].IsString())
            return reply(error(400, "the body is {\"name\": \"...\"}"));
        const NameCheck name = checkName(std::string(doc["name"].GetString(), doc["name"].GetStringLength()));
        if (!name.ok) return reply(error(422, name.error));
        // Both forms come from checkName(): name is stored for display, key decides whether it is
        // taken. The answer repeats name.name, the form stored, and not the raw input.
        switch (accounts_.setName(*id, name.name, name.key)) {
        case Accounts::NameResult::Taken: return reply(error(409, "another player has that name"));
        case Accounts::NameResult::Gone: return reply(error(401, "the token is not known"));
        case Accounts::NameResult::Ok: break;
        }
        return reply(json(200, object([&](Writer& w) { text(w, "name", name.name); })));
    }
    if (p == "/v1/wins") {
        if (r.method != "POST") return reply(error(405, "use POST"));
        return postWin(r, *id, reply);
    }
    if (p == "/v1/leaderboards/levels-completed") {
        if (r.method != "GET") return reply(error(405, "use GET"));
        return reply(board(r, *id));
    }
    if (p == "/v1/link-codes") {
        if (r.method != "POST") return reply(error(405, "use POST"));
        // The store gets an absolute time, the client a duration, so the client's clock need not
        // agree with the server's.
        const std::string code = accounts_.newLinkCode(*id, clock_() + settings_.linkCodeSeconds);
        return reply(json(201, object([&](Writer& w) {
                              text(w, "code", code);
                              key(w, "expiresIn");
                              w.Int(settings_.linkCodeSeconds);
                          })));
    }
    // POST /v1/link-codes/CODE: this device joins the code's account.
    if (r.method != "POST") return reply(error(405, "use POST"));
    // Charged by address and before the code is looked up, so right and wrong codes cost the same,
    // and so do callers with and without an account.
    if (int wait = linkTries_.take(r.client); wait > 0)
        return reply(tooMany(wait, "too many link codes tried from this address; try again later"));
    // id is passed on as it is: empty for a device with no account, set when the caller's own
    // account is to be merged into the joined one.
    const auto joined = accounts_.join(p.substr(std::string("/v1/link-codes/").size()), id, clock_());
    if (!joined) return reply(error(404, "the code is not known, was used already or has expired"));
    reply(json(200, object([&](Writer& w) {
                   text(w, "id", joined->id);
                   text(w, "token", joined->token);
                   key(w, "completed");
                   w.Int(joined->completed);
                   chapters(w, joined->completed);
               })));
}

void Api::postWin(const Request& r, const std::string& id, const Reply& reply) {
    // Charged to the account and not the address, and before parsing, so malformed wins count too.
    if (int wait = wins_.take(id); wait > 0) return reply(tooMany(wait, "too many wins sent; try again later"));
    VerifyJob job;
    std::string why;
    if (!parseWin(r.body, job, why)) return reply(error(400, why));

    // A level already proven costs no second replay.
    const auto me = accounts_.get(id);
    if (!me) return reply(error(401, "the token is not known"));
    auto verified = [](int level, int completed) {
        return object([&](Writer& w) {
            key(w, "level");
            w.Int(level);
            key(w, "completed");
            w.Int(completed);
            chapters(w, completed);
        });
    };
    // completed is a run from level 0, so with 5 completed, levels 0 to 4 are answered at once,
    // while 5, 7 or a negative level go to the verifier.
    if (job.level >= 0 && job.level < me->completed) return reply(json(200, verified(job.level, me->completed)));

    // Copied before job is moved into submit(), which may leave job.script empty.
    VerifiedWin win{job.level, job.width, job.height, job.seed, job.script};
    const bool queued = verifier_.submit(std::move(job), [this, id, win, reply, verified](const VerifyResult& v) {
        try {
            // Failed means no verdict was reached, so the client is asked to send the win again;
            // the other verdicts short of Won are final and carry their reason.
            if (v.verdict == host::Verdict::Failed) return reply(error(503, "the win could not be verified now; send it again"));
            if (v.verdict != host::Verdict::Won) return reply(error(422, v.reason));
            // Committed before the answer: a win answered 200 is kept.
            const auto completed = accounts_.recordWin(id, win, clock_());
            // The account can be removed while the replay runs, which recordWin() reports as
            // nullopt.
            if (!completed) return reply(error(401, "the token is not known"));
            reply(json(200, verified(win.level, *completed)));
        } catch (const StoreUnavailable&) {
            reply(error(503, "the database is not answering; send the win again soon"));
        } catch (const std::exception&) {
            reply(error(500, "the server could not answer this request"));
        }
    });
    // Relies on submit() not running the callback when it returns false; otherwise the request
    // would be answered twice.
    if (!queued) reply(tooMany(2, "the server is busy verifying other wins; send this one again soon"));
}

Response Api::board(const Request& r, const std::string& id) {
    auto entry = [&](Writer& w, const BoardEntry& e) {
        w.StartObject();
        key(w, "rank");
        w.Int64(e.rank);
        key(w, "name");
        if (e.name)
            w.String(e.name->c_str());
        else
            w.Null();
        key(w, "completed");
        w.Int(e.completed);
        // "me" is written on the caller's own entry alone and left out elsewhere; ids are never
        // sent.
        if (e.id == id) {
            key(w, "me");
            w.Bool(true);
        }
        w.EndObject();
    };
    // The whole query is compared, so "around=me&x=1" falls through to the 400 below.
    if (r.query == "around=me") {
        // Five on each side and the player make at most 11 entries, fewer near either end of the
        // board.
        const auto a = accounts_.around(id, 5);
        if (!a) return error(401, "the token is not known");
        return json(200, object([&](Writer& w) {
                        key(w, "players");
                        w.Int64(a->players);
                        key(w, "rank");
                        w.Int64(a->rank);
                        key(w, "entries");
                        w.StartArray();
                        for (const auto& e : a->entries) entry(w, e);
                        w.EndArray();
                    }));
    }
    if (!r.query.empty()) return error(400, "the only query is around=me");
    // The list and the number of players come from two transactions, so a player who joins between
    // them may be counted but not listed.
    const auto top = accounts_.top(100);
    const int64_t players = accounts_.players();
    return json(200, object([&](Writer& w) {
                    key(w, "players");
                    w.Int64(players);
                    key(w, "entries");
                    w.StartArray();
                    for (const auto& e : top) entry(w, e);
                    w.EndArray();
                }));
}

} // namespace server
