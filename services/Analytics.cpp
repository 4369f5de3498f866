#include "services/Analytics.h"

#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"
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

// One JSON object a line, flushed as it is written so a crash loses at most the line in hand.
class FileAnalytics : public RecordingAnalytics {
public:
    explicit FileAnalytics(std::string path) : path_(std::move(path)) {}
    ~FileAnalytics() override {
        if (file_)
            std::fclose(file_);
    }
    void logEvent(const std::string& category, const std::string& action, const std::string& label,
                  long value) override {
        RecordingAnalytics::logEvent(category, action, label, value);
        if (!file_ && !failed_) {
            file_ = std::fopen(path_.c_str(), "ae");
            if (!file_) {
                failed_ = true;
                engine::logOnce("analytics: cannot open " + path_ + "; events are not kept");
            }
        }
        if (!file_)
            return;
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
        std::fputs(buf.GetString(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};
} // namespace

Analytics* Analytics::get() { return installed().get(); }

void Analytics::install(std::unique_ptr<Analytics> a) { installed() = a ? std::move(a) : makeRecordingAnalytics(); }

std::unique_ptr<Analytics> makeFileAnalytics(const std::string& filePath) {
    return std::make_unique<FileAnalytics>(filePath);
}

std::unique_ptr<Analytics> makeRecordingAnalytics() { return std::make_unique<RecordingAnalytics>(); }

} // namespace services
