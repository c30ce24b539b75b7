#include "platform/crash/crash_reporter.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "platform/crash/crash_scrubber.h"
#include "platform/crash/fatal_signal_handler.h"
#include "platform/crash/stack_trace.h"
#include "platform/network/http_request.h"

#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>

#include <atomic>
#include <cstdlib>

#ifndef QM_APP_VERSION
#define QM_APP_VERSION "0.0.0"
#endif

namespace qm {
namespace {

// The reporter whose handlers are installed; the terminate handler has no other way to it.
std::atomic<CrashReporter*> g_installedReporter{nullptr};
std::terminate_handler g_previousTerminate = nullptr;

// The signal handler's file is line-based: values must stay on one line.
QString crashOneLine(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

} // namespace

CrashReporterOptions CrashReporterOptions::fromEndpoints(const Endpoints& endpoints)
{
    CrashReporterOptions options;
    options.dsn = endpoints.errorTrackingDsn;
    options.appVersion = QStringLiteral(QM_APP_VERSION);
    return options;
}

CrashReporter::CrashReporter(CrashReporterOptions options, QString dataDirectory, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_dsn(ErrorTrackingDsn::parse(m_options.dsn))
    , m_store(QDir(dataDirectory).filePath(QStringLiteral("crash_reports")), m_options.maxPendingReports)
    , m_clock(clock)
    , m_network(new QNetworkAccessManager(this))
    , m_osName(QSysInfo::productType())
    , m_osVersion(QSysInfo::productVersion() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() + QLatin1Char(')'))
{
    if (!m_dsn) {
        AppLogger::warning(QStringLiteral("CrashReporter"), QStringLiteral("No valid error-tracking DSN; reports stay on disk"));
    }
}

CrashReporter::~CrashReporter()
{
    m_closing = true;
    uninstallHandlers();
    if (m_retryTimer) {
        m_clock.cancel(*m_retryTimer);
    }
    // A request in flight holds a suspended sending coroutine; aborting it lets that coroutine end
    // now (it sees m_closing) instead of waiting for ever on a reply that is about to go.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        reply->abort();
    }
}

std::unique_ptr<CrashReporter> CrashReporter::install(const Endpoints& endpoints, const QString& dataDirectory, Clock& clock)
{
    auto reporter = std::make_unique<CrashReporter>(CrashReporterOptions::fromEndpoints(endpoints), dataDirectory, clock);
    reporter->installHandlers();
    reporter->startSending();
    return reporter;
}

QString CrashReporter::pendingDirectory() const
{
    return m_store.directory();
}

int CrashReporter::pendingCount() const
{
    return static_cast<int>(m_store.files().size());
}

QByteArray CrashReporter::signalFileHeader() const
{
    const QString header = QStringLiteral("QMCRASH 1\nrelease quillmarsh@%1\nenvironment %2\nos_name %3\nos_version %4\n")
                               .arg(crashOneLine(m_options.appVersion), crashOneLine(m_options.environment), crashOneLine(m_osName),
                                    crashOneLine(m_osVersion));
    return header.toUtf8();
}

void CrashReporter::installHandlers()
{
    if (m_handlersInstalled) {
        return;
    }
    if (CrashReporter* other = g_installedReporter.load(); other && other != this) {
        other->uninstallHandlers();
    }
    QDir().mkpath(pendingDirectory());
    FatalSignalHandler::install(pendingDirectory(), signalFileHeader());
    g_previousTerminate = std::set_terminate(&CrashReporter::onTerminate);
    m_previousUncaught = UncaughtErrors::setHandler([this](std::exception_ptr error, const QString& where) { recordUncaught(error, where); });
    g_installedReporter = this;
    m_handlersInstalled = true;
}

void CrashReporter::uninstallHandlers()
{
    if (!m_handlersInstalled) {
        return;
    }
    g_installedReporter = nullptr;
    UncaughtErrors::setHandler(std::move(m_previousUncaught));
    m_previousUncaught = {};
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
    FatalSignalHandler::uninstall();
    m_handlersInstalled = false;
}

void CrashReporter::onTerminate()
{
    // Only the first thread to get here writes; the process is ending either way.
    static std::atomic<bool> written{false};
    if (CrashReporter* reporter = g_installedReporter.load(); reporter && !written.exchange(true)) {
        try {
            reporter->writeReport(reporter->makeReport(std::current_exception(), QStringLiteral("uncaught exception"),
                QStringLiteral("terminate"), false, true));
        } catch (...) {
            // Nothing more can be done for this report; the process ends below as it would have.
        }
    }
    // The abort below must not leave a second, poorer report.
    FatalSignalHandler::standDownForAbort();
    if (g_previousTerminate) {
        g_previousTerminate();
    }
    std::abort();
}

CrashReport CrashReporter::makeReport(std::exception_ptr error, const QString& context, const QString& mechanism,
                                      bool handled, bool fatal) const
{
    CrashReport report;
    report.eventId = CrashReport::newEventId();
    report.timestampMs = m_clock.nowMs();
    report.level = fatal ? QStringLiteral("fatal") : QStringLiteral("error");
    report.mechanism = mechanism;
    report.handled = handled;
    report.type = QStringLiteral("unknown exception");
    if (error) {
        const QString description = UncaughtErrors::describe(error);
        const qsizetype colon = description.indexOf(QStringLiteral(": "));
        report.type = colon < 0 ? description : description.left(colon);
        report.message = CrashScrubber::scrub(colon < 0 ? QString() : description.mid(colon + 2));
    }
    report.context = CrashScrubber::scrub(context);
    report.frames = StackTrace::capture(2);
    report.release = QStringLiteral("quillmarsh@") + m_options.appVersion;
    report.environment = m_options.environment;
    report.osName = m_osName;
    report.osVersion = m_osVersion;
    return report;
}

void CrashReporter::writeReport(const CrashReport& report)
{
    if (!m_store.write(report)) {
        AppLogger::warning(QStringLiteral("CrashReporter"), QStringLiteral("Could not write a report file"));
    }
}

void CrashReporter::report(const std::exception& error, const QString& context)
{
    // Copying the exception would lose its type; describe it where it is.
    CrashReport made = makeReport(nullptr, context, QStringLiteral("report"), true, false);
    made.type = UncaughtErrors::typeName(typeid(error));
    made.message = CrashScrubber::scrub(QString::fromUtf8(error.what()));
    writeReport(made);
    QMetaObject::invokeMethod(this, &CrashReporter::startSending, Qt::QueuedConnection);
}

void CrashReporter::report(std::exception_ptr error, const QString& context)
{
    writeReport(makeReport(error, context, QStringLiteral("report"), true, false));
    QMetaObject::invokeMethod(this, &CrashReporter::startSending, Qt::QueuedConnection);
}

void CrashReporter::recordUncaught(std::exception_ptr error, const QString& where)
{
    AppLogger::error(QStringLiteral("CrashReporter"), QStringLiteral("Uncaught error in ") + where);
    writeReport(makeReport(error, where, QStringLiteral("uncaught"), false, false));
    QMetaObject::invokeMethod(this, &CrashReporter::startSending, Qt::QueuedConnection);
}

void CrashReporter::startSending()
{
    QTimer::singleShot(0, this, [this] {
        QCoro::Task<void> task = sendPending();
        Q_UNUSED(task);
    });
}

void CrashReporter::scheduleRetry()
{
    if (m_retryTimer) {
        return;
    }
    QPointer<CrashReporter> self(this);
    m_retryTimer = m_clock.schedule(m_options.retryDelayMs, [self] {
        if (self) {
            self->m_retryTimer.reset();
            self->startSending();
        }
    });
}

QCoro::Task<void> CrashReporter::sendPending()
{
    if (m_sending) {
        m_sendAgain = true;
        co_return;
    }
    if (!m_dsn) {
        co_return;
    }
    QPointer<CrashReporter> self(this);
    m_sending = true;
    bool stopped = false;
    bool again = true;
    while (again && !stopped) {
        m_sendAgain = false;
        auto round = sendRound();
        stopped = co_await std::move(round);
        if (!self || m_closing) {
            co_return;
        }
        again = m_sendAgain;
    }
    m_sending = false;
    if (stopped) {
        scheduleRetry();
    }
    Q_EMIT sendingFinished();
}

// Temporaries with destructors stay out of co_await expressions (tasks are made first, then
// awaited): GCC 12 can destroy such a temporary twice.
QCoro::Task<bool> CrashReporter::sendRound()
{
    QPointer<CrashReporter> self(this);
    std::vector<PendingReportStore::Pending> pending;
    try {
        // Reading the folder and turning a signal file into a report is file work: off the UI thread.
        auto loading = runInWorker([store = m_store] { return store.load(); });
        pending = co_await std::move(loading);
    } catch (const std::exception& error) {
        // The reporter never reports itself: that could go round for ever.
        AppLogger::warning(QStringLiteral("CrashReporter"), QStringLiteral("Could not read the pending reports: ") + QString::fromUtf8(error.what()));
        co_return true;
    }
    if (!self || m_closing) {
        co_return true;
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        auto posting = post(pending[i]);
        const Delivery delivery = co_await std::move(posting);
        if (!self || m_closing) {
            co_return true;
        }
        if (delivery == Delivery::later) {
            co_return true;
        }
        m_store.remove(pending[i].path);
    }
    co_return false;
}

QCoro::Task<CrashReporter::Delivery> CrashReporter::post(PendingReportStore::Pending pending)
{
    QNetworkRequest request(m_dsn->envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader(QByteArrayLiteral("X-Sentry-Auth"), m_dsn->authHeader(QStringLiteral("quillmarsh/") + m_options.appVersion));
    const QByteArray body = CrashReport::envelope(pending.eventJson, pending.eventId, m_clock.nowMs());
    try {
        auto sending = sendHttpRequest(*m_network, m_clock, QByteArrayLiteral("POST"), request, body, m_options.requestTimeoutMs);
        const HttpResponse response = co_await std::move(sending);
        if (response.status >= 200 && response.status < 300) {
            AppLogger::debug(QStringLiteral("CrashReporter"), QStringLiteral("Sent report ") + pending.eventId);
            co_return Delivery::delivered;
        }
        if (response.status == 408 || response.status == 429 || response.status >= 500) {
            co_return Delivery::later;
        }
        // The service will never take this one; keeping it would hold up the others.
        AppLogger::warning(QStringLiteral("CrashReporter"),
            QStringLiteral("The error-tracking service refused report %1 (HTTP %2)").arg(pending.eventId).arg(response.status));
        co_return Delivery::refused;
    } catch (const std::exception& error) {
        AppLogger::debug(QStringLiteral("CrashReporter"), QStringLiteral("Report kept for later: ") + QString::fromUtf8(error.what()));
        co_return Delivery::later;
    }
}

} // namespace qm
