#pragma once

#include <QString>

namespace qm {

// Writes a minimal report file when the process dies of a fatal signal (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL; on Windows an unhandled structured exception), then lets the default
// action end the process. Everything the handler needs is prepared at install, so that at the
// crash it only formats numbers and calls write(2). One process-wide installation.
class FatalSignalHandler {
public:
    // `header` is the fixed part of the file ("QMCRASH 1" and "key value" lines, see
    // CrashReport::fromSignalText); files go to `directory`, which must exist. Replaces an
    // earlier installation.
    static void install(const QString& directory, const QByteArray& header);
    // Restores the handlers that were there before.
    static void uninstall();
    // Lets SIGABRT end the process without a file (the terminate handler wrote a better one).
    static void standDownForAbort();
    static bool isInstalled();
};

} // namespace qm
