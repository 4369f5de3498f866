/*
 * Sends named calls from the game to functions registered in one table, and passes the host's
 * answers back to stored callbacks. A call is logged first, then looked up, then run from a copy
 * of its entry. The table and the three callback slots live in a single static object without a
 * lock, so calls and answers belong on one thread.
 */
#include "game/platform/NativeHelper.h"

#include <map>

#include "engine/core/CallLog.h"

namespace game {

namespace {
struct HostTable {
    std::map<std::string, NativeHelper::VoidMethod> voids;
    std::map<std::string, NativeHelper::BoolMethod> bools;
    NativeHelper::TextCallback text;
    NativeHelper::TextCallback2 text2;
    NativeHelper::ShareCallback share;
};

// Built on first use, so registration works even from another file's static initialiser.
HostTable& host() {
    static HostTable t;
    return t;
}

void note(const std::string& name, const std::vector<std::string>& args) {
    std::vector<engine::CallArg> logged(args.begin(), args.end());
    engine::CallLog::instance().record("host", name, std::move(logged));
}
} // namespace

void NativeHelper::callVoid(const std::string& name, const std::vector<std::string>& args) {
    // Logged before the lookup, so a call to a method the host lacks still appears in the log.
    note(name, args);
    auto it = host().voids.find(name);
    if (it == host().voids.end()) return;
    auto method = it->second; // a method may change the table
    method(args);
}

void NativeHelper::callFunc(const std::string& name) { callVoid(name, {}); }
void NativeHelper::callFuncStr(const std::string& name, const std::string& a) { callVoid(name, {a}); }
void NativeHelper::callFuncStr(const std::string& name, const std::string& a, const std::string& b) {
    callVoid(name, {a, b});
}
void NativeHelper::callFuncStr(const std::string& name, const std::string& a, const std::string& b,
                               const std::string& c) {
    callVoid(name, {a, b, c});
}

bool NativeHelper::getBoolFromFunc(const std::string& name) {
    note(name, {});
    auto it = host().bools.find(name);
    if (it == host().bools.end()) return false;
    // Copied for the same reason as in callVoid(): the method may replace its own entry while it
    // runs.
    auto method = it->second;
    return method();
}

void NativeHelper::callFuncWithCallback(const std::string& name, TextCallback cb) {
    // Stored before the call, so a host that answers at once finds the callback. There is one slot
    // per kind: a second request made before the first is answered replaces its callback.
    host().text = std::move(cb);
    callVoid(name, {});
}

void NativeHelper::callFuncStrWithCallback2(const std::string& name, const std::string& a, const std::string& b,
                                            TextCallback2 cb) {
    host().text2 = std::move(cb);
    callVoid(name, {a, b});
}

void NativeHelper::callFuncShareCallback(const std::string& name, ShareCallback cb) {
    host().share = std::move(cb);
    callVoid(name, {});
}

void NativeHelper::setShareCallback(ShareCallback cb) { host().share = std::move(cb); }

// Copies first: a callback may store a new one.
void NativeHelper::nativeReturnName(const std::string& text) {
    // The slot is not emptied, so a later answer reaches the same callback until another is
    // stored. An empty slot ignores the answer.
    if (auto cb = host().text) cb(text);
}

void NativeHelper::nativeReturnName2(const std::string& text1, const std::string& text2) {
    if (auto cb = host().text2) cb(text1, text2);
}

void NativeHelper::onShareDidFinish() {
    if (auto cb = host().share) cb();
}

void NativeHelper::setHostMethod(const std::string& name, VoidMethod method) { host().voids[name] = std::move(method); }

void NativeHelper::setHostBoolMethod(const std::string& name, BoolMethod method) {
    host().bools[name] = std::move(method);
}

// Removes the methods only; callbacks waiting for an answer stay stored.
void NativeHelper::clearHostMethods() {
    host().voids.clear();
    host().bools.clear();
}

} // namespace game
