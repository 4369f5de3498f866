#include "services/Analytics.h"

#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/CallLog.h"

namespace services {

namespace {
std::unique_ptr<Analytics>& installed() {
    static std::unique_ptr<Analytics> a = makeRecordingAnalytics();
    return a;
}

class RecordingAnalytics : public Analytics {
public:
    void init() override { engine::CallLog::instance().record("analytics", "init"); }
    void startSession() override { engine::CallLog::instance().record("analytics", "startSession"); }
    void logEvent(const std::string& category, const std::string& action, const std::string& label,
                  long value) override {
        engine::CallLog::instance().record("analytics", "logEvent", {category, action, label, value});
    }
};

// One JSON object a line, appended and synced as each event comes, so a crash loses at most
// the line in hand. A line that cannot be written (a full disk) is kept and written with the
// next one; the file only ever holds whole lines.
class FileAnalytics : public RecordingAnalytics {
public:
    explicit FileAnalytics(std::string path) : path_(std::move(path)) {}
    void logEvent(const std::string& category, const std::string& action, const std::string& label,
                  long value) override {
        RecordingAnalytics::logEvent(category, action, label, value);
        rapidjson::StringBuffer buf;
        rapidjson::Writer<rapidjson::StringBuffer> w(buf);
        w.StartObject();
        w.Key("category");
        w.String(category.data(), static_cast<rapidjson::SizeType>(category.size()));
        w.Key("action");
        w.String(action.data(), static_cast<rapidjson::SizeType>(action.size()));
        w.Key("label");
        w.String(label.data(), static_cast<rapidjson::SizeType>(label.size()));
        w.Key("value");
        w.Int64(value);
        w.EndObject();
        // A disk that stays full must not fill the memory too: past the bound, events are
        // counted and dropped.
        if (unwritten_.size() + buf.GetSize() + 1 > kMaxUnwrittenBytes) {
            ++dropped_;
        } else {
            unwritten_.append(buf.GetString(), buf.GetSize()).push_back('\n');
            ++unwrittenEvents_;
        }
        write();
    }
    std::string flush() override {
        if (unwrittenEvents_ > 0)
            write();
        const unsigned long lost = unwrittenEvents_ + dropped_;
        if (lost == 0)
            return "";
        return std::to_string(lost) + (lost == 1 ? " analytics event" : " analytics events") + " (" + engine::shownPath(path_) + ": " +
               (error_.empty() ? std::string("dropped while it could not be written") : error_) + ")";
    }

    unsigned long unwrittenEvents() const override { return unwrittenEvents_; }

private:
    void write() {
        std::string error;
        if (!engine::appendToFile(path_, unwritten_, &error)) {
            if (error_.empty())
                engine::log("analytics: cannot write " + engine::shownPath(path_) + " (" + error + "); will keep trying");
            error_ = error;
            return;
        }
        if (!error_.empty())
            engine::log("analytics: " + engine::shownPath(path_) + " is written again");
        error_.clear();
        unwritten_.clear();
        unwrittenEvents_ = 0;
    }

    static constexpr size_t kMaxUnwrittenBytes = 1 << 20;
    std::string path_;
    std::string unwritten_;
    unsigned long unwrittenEvents_ = 0, dropped_ = 0;
    std::string error_; // why the last write failed; "" while writes work
};
} // namespace

Analytics* Analytics::get() { return installed().get(); }

void Analytics::install(std::unique_ptr<Analytics> a) { installed() = a ? std::move(a) : makeRecordingAnalytics(); }

std::unique_ptr<Analytics> makeFileAnalytics(const std::string& filePath) {
    return std::make_unique<FileAnalytics>(filePath);
}

std::unique_ptr<Analytics> makeRecordingAnalytics() { return std::make_unique<RecordingAnalytics>(); }

} // namespace services
