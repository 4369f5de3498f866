#pragma once
// Every call the game makes to an outside service (audio, analytics, games, url, host) is
// noted here in order with its frame, so that a headless run can dump it and tests can
// check it.
#include <string>
#include <vector>

namespace engine {

struct CallArg {
    enum class Kind { Number, String, Bool } kind = Kind::Number;
    double number = 0;
    std::string text;
    bool flag = false;
    CallArg(double n) : kind(Kind::Number), number(n) {}
    CallArg(int n) : kind(Kind::Number), number(n) {}
    CallArg(unsigned n) : kind(Kind::Number), number(n) {}
    CallArg(long n) : kind(Kind::Number), number(static_cast<double>(n)) {}
    CallArg(float n) : kind(Kind::Number), number(n) {}
    CallArg(bool b) : kind(Kind::Bool), flag(b) {}
    CallArg(const char* s) : kind(Kind::String), text(s) {}
    CallArg(std::string s) : kind(Kind::String), text(std::move(s)) {}
};

struct CallRecord {
    unsigned long frame;
    std::string service; // "audio", "analytics", "games", "url", "host"
    std::string call;
    std::vector<CallArg> args;
};

class CallLog {
public:
    static CallLog& instance();
    void record(const std::string& service, const std::string& call, std::vector<CallArg> args = {});
    const std::vector<CallRecord>& records() const { return records_; }
    void clear() { records_.clear(); }
    void setEnabled(bool e) { enabled_ = e; }

private:
    std::vector<CallRecord> records_;
    bool enabled_ = true;
};

} // namespace engine
