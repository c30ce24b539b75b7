#pragma once

#include <QString>

#include <functional>

namespace qm {

// The one way to log: a line "Source: what happened", where the source is the class name.
// Debug lines are the program's log output in every build; warnings and errors of the web-service
// clients print in development builds only. Never pass a token or credential.
class AppLogger {
public:
    enum class Level { debug, warning, error };

    static void debug(const QString& source, const QString& message);
    static void warning(const QString& source, const QString& message);
    static void error(const QString& source, const QString& message);

    // Whether warnings and errors are printed (development builds only).
    static bool warningsPrinted();

    // Receives every record, in every build, instead of printing it; tests read the log through
    // it. An empty sink restores printing. Records may come from worker threads.
    using Sink = std::function<void(Level level, const QString& line)>;
    static void setSink(Sink sink);
};

} // namespace qm
