#include "platform/crash/crash_reporter.h"

#include "core/error/uncaught_errors.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <csignal>
#include <stdexcept>

#if defined(Q_OS_UNIX)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qm {
namespace {

using test::FakeHttpServer;

const QString kEnvelopePath = QStringLiteral("/api/42/envelope/");

// One posted envelope, taken apart.
struct PostedEnvelope {
    QJsonObject header;
    QJsonObject itemHeader;
    QByteArray payload;
    QJsonObject event;
};

PostedEnvelope parseEnvelope(const QByteArray& body)
{
    const QList<QByteArray> lines = body.split('\n');
    PostedEnvelope envelope;
    if (lines.size() < 3) {
        return envelope;
    }
    envelope.header = QJsonDocument::fromJson(lines[0]).object();
    envelope.itemHeader = QJsonDocument::fromJson(lines[1]).object();
    envelope.payload = lines[2];
    envelope.event = QJsonDocument::fromJson(lines[2]).object();
    return envelope;
}

QJsonObject exceptionOf(const QJsonObject& event)
{
    return event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().first().toObject();
}

class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_server.on("POST", kEnvelopePath, FakeHttpServer::Response::json(R"({"id":"ok"})"));
    }

    CrashReporterOptions options() const
    {
        CrashReporterOptions options;
        options.dsn = QStringLiteral("http://publickey@127.0.0.1:%1/42").arg(m_server.port());
        options.appVersion = QStringLiteral("1.2.3");
        return options;
    }

    std::vector<PostedEnvelope> posted() const
    {
        std::vector<PostedEnvelope> envelopes;
        for (const auto& request : m_server.requestsTo(kEnvelopePath)) {
            envelopes.push_back(parseEnvelope(request.body));
        }
        return envelopes;
    }

    QStringList pendingFiles(const CrashReporter& reporter) const
    {
        return QDir(reporter.pendingDirectory()).entryList(QDir::Files, QDir::Name);
    }

    test::TempDir m_dir;
    FakeHttpServer m_server;
    ManualClock m_clock;
};

TEST_F(CrashReporterTest, EachReportedErrorArrivesOnceAsAProductionEvent)
{
    CrashReporter reporter(options(), m_dir.path(), m_clock);
    reporter.report(std::runtime_error("first failure"), QStringLiteral("FlightDetector: recovery handler threw"));
    m_clock.advance(1);
    ErrorReporter& asErrorReporter = reporter;
    asErrorReporter.report(std::make_exception_ptr(std::logic_error("second failure")), QStringLiteral("FlightDetectorBloc: store"));

    ASSERT_TRUE(test::waitUntil([&] { return m_server.requestCount(kEnvelopePath) == 2 && reporter.pendingCount() == 0; }));
    // Another run finds nothing left to send.
    test::runTask(reporter.sendPending());
    const auto envelopes = posted();
    ASSERT_EQ(envelopes.size(), 2u);

    const auto request = m_server.requestsTo(kEnvelopePath).front();
    EXPECT_EQ(request.header("content-type"), QByteArrayLiteral("application/x-sentry-envelope"));
    EXPECT_TRUE(request.header("x-sentry-auth").contains("sentry_key=publickey"));

    QSet<QString> ids;
    QStringList types;
    for (const auto& envelope : envelopes) {
        const QJsonObject& event = envelope.event;
        EXPECT_EQ(envelope.header.value(QStringLiteral("event_id")), event.value(QStringLiteral("event_id")));
        EXPECT_EQ(envelope.itemHeader.value(QStringLiteral("type")).toString(), QStringLiteral("event"));
        EXPECT_EQ(envelope.itemHeader.value(QStringLiteral("length")).toInt(), envelope.payload.size());
        EXPECT_EQ(event.value(QStringLiteral("environment")).toString(), QStringLiteral("production"));
        EXPECT_EQ(event.value(QStringLiteral("level")).toString(), QStringLiteral("error"));
        EXPECT_EQ(event.value(QStringLiteral("release")).toString(), QStringLiteral("quillmarsh@1.2.3"));
        EXPECT_FALSE(event.value(QStringLiteral("contexts")).toObject().value(QStringLiteral("os")).toObject().value(QStringLiteral("name")).toString().isEmpty());
        EXPECT_FALSE(exceptionOf(event).value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray().isEmpty());
        // Errors only: no traces, no breadcrumbs of log lines, no user.
        for (const char* absent : {"spans", "breadcrumbs", "user", "request", "server_name"}) {
            EXPECT_FALSE(event.contains(QString::fromLatin1(absent))) << absent;
        }
        ids.insert(event.value(QStringLiteral("event_id")).toString());
        types.append(exceptionOf(event).value(QStringLiteral("type")).toString() + QLatin1Char(' ')
            + exceptionOf(event).value(QStringLiteral("value")).toString());
    }
    EXPECT_EQ(ids.size(), 2);
    EXPECT_EQ(types, (QStringList{QStringLiteral("std::runtime_error first failure"), QStringLiteral("std::logic_error second failure")}));
    EXPECT_EQ(envelopes[0].event.value(QStringLiteral("extra")).toObject().value(QStringLiteral("context")).toString(),
        QStringLiteral("FlightDetector: recovery handler threw"));
}

TEST_F(CrashReporterTest, AMessageWithAnEmailATokenAndAPositionArrivesScrubbed)
{
    CrashReporter reporter(options(), m_dir.path(), m_clock);
    reporter.report(std::runtime_error("Upload for jane.doe@pilot.org with Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2ln "
                                       "at 47.61234,-122.33 failed: https://api.quillmarsh.app/api/v1/traffic?lamin=47.6"),
        QStringLiteral("FlightDetector: onFlightDetected handler threw for jane.doe@pilot.org"));
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requestCount(kEnvelopePath) == 1; }));

    const QByteArray body = m_server.requestsTo(kEnvelopePath).front().body;
    for (const char* secret : {"jane.doe", "pilot.org", "eyJhbGci", "47.61234", "122.33", "lamin"}) {
        EXPECT_FALSE(body.contains(secret)) << secret;
    }
    const QJsonObject event = posted().front().event;
    EXPECT_EQ(exceptionOf(event).value(QStringLiteral("value")).toString(),
        QStringLiteral("Upload for [email] with Bearer [token] at [position] failed: https://api.quillmarsh.app/api/v1/traffic"));
    EXPECT_EQ(event.value(QStringLiteral("extra")).toObject().value(QStringLiteral("context")).toString(),
        QStringLiteral("FlightDetector: onFlightDetected handler threw for [email]"));
}

TEST_F(CrashReporterTest, AnUncaughtErrorIsReportedAsUnhandledOnceTheHandlersAreInstalled)
{
    CrashReporter reporter(options(), m_dir.path(), m_clock);
    reporter.installHandlers();
    UncaughtErrors::raise(std::make_exception_ptr(std::out_of_range("index 7")), QStringLiteral("event handler"));
    reporter.uninstallHandlers();
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requestCount(kEnvelopePath) == 1; }));

    const QJsonObject exception = exceptionOf(posted().front().event);
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("std::out_of_range"));
    EXPECT_EQ(exception.value(QStringLiteral("mechanism")).toObject().value(QStringLiteral("handled")).toBool(true), false);
}

TEST_F(CrashReporterTest, ReportsWaitOnDiskWhileTheServiceIsUnreachableAndGoLater)
{
    const quint16 port = m_server.port();
    CrashReporter reporter(options(), m_dir.path(), m_clock);
    m_server.stop();
    int runs = 0;
    QObject::connect(&reporter, &CrashReporter::sendingFinished, [&] { ++runs; });

    reporter.report(std::runtime_error("offline one"), QStringLiteral("first"));
    m_clock.advance(1);
    reporter.report(std::runtime_error("offline two"), QStringLiteral("second"));
    ASSERT_TRUE(test::waitUntil([&] { return runs >= 1; }));
    EXPECT_EQ(reporter.pendingCount(), 2);

    ASSERT_TRUE(m_server.start(port));
    m_clock.advance(CrashReporterOptions{}.retryDelayMs);
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requestCount(kEnvelopePath) == 2 && reporter.pendingCount() == 0; }));
    const auto envelopes = posted();
    EXPECT_EQ(exceptionOf(envelopes[0].event).value(QStringLiteral("value")).toString(), QStringLiteral("offline one"));
    EXPECT_EQ(exceptionOf(envelopes[1].event).value(QStringLiteral("value")).toString(), QStringLiteral("offline two"));
}

TEST_F(CrashReporterTest, ABusyServiceKeepsTheReportAndARefusedOneIsDropped)
{
    m_server.on("POST", kEnvelopePath, std::vector<FakeHttpServer::Response>{
        FakeHttpServer::Response::text("busy", 503), FakeHttpServer::Response::text("bad", 400)});
    CrashReporter reporter(options(), m_dir.path(), m_clock);
    reporter.report(std::runtime_error("kept"), QString());
    test::runTask(reporter.sendPending());
    EXPECT_EQ(reporter.pendingCount(), 1);
    test::runTask(reporter.sendPending());
    EXPECT_EQ(reporter.pendingCount(), 0);
    EXPECT_EQ(m_server.requestCount(kEnvelopePath), 2);
}

TEST_F(CrashReporterTest, AtMostTwentyUnsentReportsAreKeptTheOldestGoFirst)
{
    const quint16 port = m_server.port();
    CrashReporter reporter(options(), m_dir.path(), m_clock);
    m_server.stop();
    for (int i = 0; i < 25; ++i) {
        reporter.report(std::runtime_error("error " + std::to_string(i)), QString());
        m_clock.advance(1);
    }
    EXPECT_EQ(reporter.pendingCount(), 20);

    ASSERT_TRUE(m_server.start(port));
    test::runTask(reporter.sendPending());
    ASSERT_TRUE(test::waitUntil([&] { return reporter.pendingCount() == 0; }));
    QStringList values;
    for (const auto& envelope : posted()) {
        values.append(exceptionOf(envelope.event).value(QStringLiteral("value")).toString());
    }
    ASSERT_EQ(values.size(), 20);
    EXPECT_EQ(values.first(), QStringLiteral("error 5"));
    EXPECT_EQ(values.last(), QStringLiteral("error 24"));
}

TEST_F(CrashReporterTest, AMalformedPendingFileIsDroppedWithoutHoldingUpTheOthers)
{
    CrashReporter reporter(options(), m_dir.path(), m_clock);
    QDir().mkpath(reporter.pendingDirectory());
    QFile bad(QDir(reporter.pendingDirectory()).filePath(QStringLiteral("0000000000001-bad.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{not json");
    bad.close();
    QFile badSignal(QDir(reporter.pendingDirectory()).filePath(QStringLiteral("0000000000002-signal-1.crash")));
    ASSERT_TRUE(badSignal.open(QIODevice::WriteOnly));
    badSignal.write("garbage");
    badSignal.close();
    reporter.report(std::runtime_error("good"), QString());
    test::runTask(reporter.sendPending());
    ASSERT_TRUE(test::waitUntil([&] { return reporter.pendingCount() == 0; }));
    EXPECT_EQ(posted().size(), 1u);
}

#if defined(Q_OS_UNIX)

// Runs `crash` in a child process with the reporter's handlers installed and answers how the child
// ended: the signal that killed it, or -1.
template <typename Crash>
int crashInChild(CrashReporter& reporter, Crash crash)
{
    reporter.installHandlers();
    const pid_t child = fork();
    if (child == 0) {
        crash();
        _exit(99);
    }
    reporter.uninstallHandlers();
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

struct SignalCase {
    int signalNumber;
    const char* name;
};
// Test names carry the signal's name, not the bytes of the case.
void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class FatalSignalTest : public CrashReporterTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(FatalSignalTest, AChildKilledByASignalLeavesAReportTheNextStartSends)
{
    {
        CrashReporter firstRun(options(), m_dir.path(), m_clock);
        EXPECT_EQ(crashInChild(firstRun, [] { raise(GetParam().signalNumber); }), GetParam().signalNumber);
        const QStringList files = pendingFiles(firstRun);
        ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(files.first().endsWith(QStringLiteral(".crash")));
        EXPECT_EQ(m_server.requestCount(kEnvelopePath), 0);
    }

    CrashReporter nextStart(options(), m_dir.path(), m_clock);
    test::runTask(nextStart.sendPending());
    ASSERT_EQ(m_server.requestCount(kEnvelopePath), 1);
    EXPECT_EQ(nextStart.pendingCount(), 0);
    const QJsonObject event = posted().front().event;
    EXPECT_EQ(event.value(QStringLiteral("environment")).toString(), QStringLiteral("production"));
    EXPECT_EQ(event.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
    EXPECT_EQ(event.value(QStringLiteral("release")).toString(), QStringLiteral("quillmarsh@1.2.3"));
    const QJsonObject exception = exceptionOf(event);
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QString::fromLatin1(GetParam().name));
    EXPECT_EQ(exception.value(QStringLiteral("mechanism")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("signalhandler"));
    EXPECT_FALSE(exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray().isEmpty());
    EXPECT_GT(event.value(QStringLiteral("timestamp")).toDouble(), 1.7e9);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest,
    ::testing::Values(SignalCase{SIGSEGV, "SIGSEGV"}, SignalCase{SIGABRT, "SIGABRT"}, SignalCase{SIGBUS, "SIGBUS"},
        SignalCase{SIGFPE, "SIGFPE"}, SignalCase{SIGILL, "SIGILL"}),
    [](const auto& info) { return std::string(info.param.name); });

void throwUncaught()
{
    throw std::runtime_error("no handler for pilot@example.com");
}
// Called through a pointer so that the compiler cannot see the throw from the noexcept caller.
void (*volatile g_crashThrower)() = &throwUncaught;
void throwFromNoexcept() noexcept
{
    g_crashThrower();
}

TEST_F(CrashReporterTest, AnUncaughtExceptionLeavesExactlyOneReport)
{
    {
        CrashReporter firstRun(options(), m_dir.path(), m_clock);
        EXPECT_EQ(crashInChild(firstRun, [] { throwFromNoexcept(); }), SIGABRT);
        const QStringList files = pendingFiles(firstRun);
        ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(files.first().endsWith(QStringLiteral(".json")));
    }
    CrashReporter nextStart(options(), m_dir.path(), m_clock);
    test::runTask(nextStart.sendPending());
    ASSERT_EQ(m_server.requestCount(kEnvelopePath), 1);
    const QJsonObject event = posted().front().event;
    EXPECT_EQ(event.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
    const QJsonObject exception = exceptionOf(event);
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(), QStringLiteral("no handler for [email]"));
    EXPECT_EQ(exception.value(QStringLiteral("mechanism")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("terminate"));
}

#endif

} // namespace
} // namespace qm
