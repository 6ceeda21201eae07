#pragma once
#include <string>
#include <vector>
#include <functional>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

// Process-wide log. Warnings and errors are kept in memory so tests can read them.
class Log {
public:
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
    static void Write(LogLevel level, const std::string& text);

    static const std::vector<LogEntry>& Captured();
    static void ClearCaptured();
    // True when a captured warning or error contains the given text.
    static bool Contains(const std::string& text, LogLevel level = LogLevel::Warning);
    static int Count(LogLevel level);

    // Echo to stderr (on by default; tests may quieten it).
    static void SetEcho(bool echo);
    static void SetEchoInfo(bool echo);
};

} // namespace eng
