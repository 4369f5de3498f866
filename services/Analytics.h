#pragma once
// The analytics service the game reports to. The desktop one appends JSON lines to
// analytics.jsonl in the data folder; every call is also noted in the CallLog.
#include <memory>
#include <string>

namespace services {

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void init() = 0;
    virtual void startSession() = 0;
    virtual void logEvent(const std::string& category, const std::string& action, const std::string& label,
                          long value) = 0;
    // Writes the events a failed save left unwritten; returns what is still not on disk, in
    // a few words for a log line ("" when everything is).
    virtual std::string flush() { return ""; }
    // Events kept in memory because writing them failed (0 once they are on disk).
    virtual unsigned long unwrittenEvents() const { return 0; }

    static Analytics* get();                     // the installed one (a silent one by default)
    static void install(std::unique_ptr<Analytics> a);
};

// Appends {"category":..,"action":..,"label":..,"value":..} lines to a file.
std::unique_ptr<Analytics> makeFileAnalytics(const std::string& filePath);
// Notes the calls in the CallLog only (the default before install; tests).
std::unique_ptr<Analytics> makeRecordingAnalytics();

} // namespace services
