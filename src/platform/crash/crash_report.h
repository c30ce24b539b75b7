#pragma once

#include "platform/crash/stack_trace.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One error as the error-tracking service receives it: what failed, where, the stack, the
// application's version and the operating system. Nothing else: no positions, tracks, tokens,
// e-mail addresses, URL queries or log lines (the texts pass through CrashScrubber when the
// report is made).
struct CrashReport {
    QString eventId;        // 32 lower-case hex digits
    qint64 timestampMs = 0; // when it happened
    QString level;          // "error", or "fatal" when the process ended
    QString type;           // the exception's type or the signal's name
    QString message;
    QString context;        // where it was caught ("FlightDetector: recovery handler threw")
    QString mechanism;      // "report", "terminate", "event_handler", "signalhandler", …
    bool handled = false;   // caught by the program's own code
    std::vector<StackFrame> frames; // innermost first
    QString release;        // "quillmarsh@<version>"
    QString environment;
    QString osName;
    QString osVersion;

    // The event's JSON for the ingest protocol; also the form kept on disk.
    QJsonObject toEventJson() const;
    // An event's envelope: header line, item header line, payload.
    static QByteArray envelope(const QByteArray& eventJson, const QString& eventId, qint64 sentAtMs);

    // The text a fatal-signal handler left ("QMCRASH 1" and "key value" lines, then the raw
    // stack); nothing when it is not such a text.
    static std::optional<CrashReport> fromSignalText(const QByteArray& text, const QString& eventId);

    static QString newEventId();
};

} // namespace qm
