#pragma once

#include "core/config/endpoints.h"
#include "core/error/error_reporter.h"
#include "core/error/uncaught_errors.h"
#include "core/utils/clock.h"
#include "platform/crash/crash_report.h"
#include "platform/crash/error_tracking_dsn.h"
#include "platform/crash/pending_report_store.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qm {

struct CrashReporterOptions {
    QString dsn;                                         // "https://<publicKey>@<host>/<projectId>"
    QString environment = QStringLiteral("production");
    QString appVersion;                                  // the release is "quillmarsh@<appVersion>"
    int maxPendingReports = 20;
    qint64 requestTimeoutMs = 30'000;
    qint64 retryDelayMs = 15 * 60'000;                   // after a report could not be delivered

    // The built-in settings: the endpoints' DSN, "production", this build's version. Errors only:
    // the client sends no performance traces.
    static CrashReporterOptions fromEndpoints(const Endpoints& endpoints);
};

// The crash-reporting client. Every error becomes one report file in "<data>/crash_reports"
// first and is then posted to the error-tracking service in the background (the DSN's envelope
// endpoint); what cannot be delivered waits on disk, at most maxPendingReports of them, and goes
// at the next start or the next try. Once its handlers are installed it catches:
// - exceptions nothing caught (std::terminate): written, then the process ends as before;
// - exceptions escaping event handlers (GuardedApplication) and detached state-holder
//   coroutines (UncaughtErrors): written and sent; the program goes on;
// - fatal signals (FatalSignalHandler): a minimal file written inside the handler, turned into a
//   report and sent at the next start.
// A report carries the error's type and scrubbed message, the scrubbed context, the stack, the
// version and the operating system; nothing else.
class CrashReporter : public QObject, public ErrorReporter {
    Q_OBJECT
public:
    CrashReporter(CrashReporterOptions options, QString dataDirectory, Clock& clock, QObject* parent = nullptr);
    ~CrashReporter() override;

    // For main(), before anything else: builds the reporter from the built-in settings, installs
    // its handlers and starts sending what earlier runs left once the event loop runs (start-up
    // never waits for it). Keep the object for the life of the process.
    static std::unique_ptr<CrashReporter> install(const Endpoints& endpoints, const QString& dataDirectory, Clock& clock);

    // Process-wide: one reporter's handlers at a time; a second installation replaces the first.
    void installHandlers();
    void uninstallHandlers();

    // Sends a caught error with where it was caught ("FlightDetector: recovery handler threw").
    // Safe from any thread.
    void report(const std::exception& error, const QString& context);
    void report(std::exception_ptr error, const QString& context) override;

    // Posts the pending reports, oldest first, and stops at the first the service could not take
    // for now (it stays, with a retry after retryDelayMs). One run at a time; a call during a run
    // makes it go round once more.
    QCoro::Task<void> sendPending();
    // sendPending() from the event loop, detached.
    void startSending();

    QString pendingDirectory() const;
    int pendingCount() const;

Q_SIGNALS:
    // A sending run ended (every report delivered, or the rest kept for later).
    void sendingFinished();

private:
    enum class Delivery { delivered, refused, later };

    CrashReport makeReport(std::exception_ptr error, const QString& context, const QString& mechanism, bool handled,
                           bool fatal) const;
    void writeReport(const CrashReport& report);
    void recordUncaught(std::exception_ptr error, const QString& where);
    QByteArray signalFileHeader() const;
    // One pass over the folder; true when it stopped at a report to send later.
    QCoro::Task<bool> sendRound();
    QCoro::Task<Delivery> post(PendingReportStore::Pending pending);
    void scheduleRetry();
    static void onTerminate();

    CrashReporterOptions m_options;
    std::optional<ErrorTrackingDsn> m_dsn;
    PendingReportStore m_store;
    Clock& m_clock;
    QNetworkAccessManager* m_network;
    QString m_osName;
    QString m_osVersion;
    bool m_closing = false;
    bool m_sending = false;
    bool m_sendAgain = false;
    std::optional<Clock::TimerId> m_retryTimer;
    bool m_handlersInstalled = false;
    UncaughtErrors::Handler m_previousUncaught;
};

} // namespace qm
