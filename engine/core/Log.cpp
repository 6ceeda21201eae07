/*
 * Keeps log entries in one process-wide vector and echoes them to stderr. Info, Warning and Error
 * all pass through Write, which stores the entry before it looks at the echo switches, so
 * Captured, Contains and Count see the same entries whether echo is on or off.
 */
#include "engine/core/Log.h"
#include <cstdio>

namespace eng {
namespace {
std::vector<LogEntry>& Store() {
    static std::vector<LogEntry> entries;
    return entries;
}
bool gEcho = true;
bool gEchoInfo = false;
constexpr size_t MaxEntries = 4096;
} // namespace

void Log::Info(const std::string& text) { Write(LogLevel::Info, text); }
void Log::Warning(const std::string& text) { Write(LogLevel::Warning, text); }
void Log::Error(const std::string& text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, const std::string& text) {
    auto& s = Store();
    // A full store drops its oldest 2048 entries in one go, so the cost of shifting the vector is
    // not paid on each write.
    if (s.size() >= MaxEntries) s.erase(s.begin(), s.begin() + MaxEntries / 2);
    s.push_back({level, text});
    if (!gEcho) return;
    // Info needs both switches on; warnings and errors need only gEcho.
    if (level == LogLevel::Info && !gEchoInfo) return;
    const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
    std::fprintf(stderr, "%s: %s\n", tag, text.c_str());
}

const std::vector<LogEntry>& Log::Captured() { return Store(); }
void Log::ClearCaptured() { Store().clear(); }

bool Log::Contains(const std::string& text, LogLevel level) {
    for (auto& e : Store())
        if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
}

int Log::Count(LogLevel level) {
    int n = 0;
    for (auto& e : Store())
        if (e.level == level) ++n;
    return n;
}

void Log::SetEcho(bool echo) { gEcho = echo; }
void Log::SetEchoInfo(bool echo) { gEchoInfo = echo; }

} // namespace eng
