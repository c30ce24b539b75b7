// The crash reporter's reports reaching the real quillmarsh-services' error tracking.
#include "platform/crash/crash_reporter.h"

#include "support/local_services.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace qm {
namespace {

TEST(CrashReporterLocalServicesTest, AReportedErrorArrivesAndIsStoredWholeAndNothingWaitsOnDisk)
{
    test::LocalServices services;
    QString output;
    ASSERT_TRUE(services.start({}, &output)) << output.toStdString();
    test::TempDir dir;
    SystemClock clock;
    CrashReporterOptions options = CrashReporterOptions::fromEndpoints(services.endpoints());
    options.appVersion = QStringLiteral("9.8.7");
    CrashReporter reporter(options, dir.path(), clock);
    reporter.report(std::runtime_error("local services failure"), QStringLiteral("CrashReporterLocalServicesTest: report"));

    const QDir stored(QDir(services.dataDir()).filePath(QStringLiteral("error_reports")));
    ASSERT_TRUE(test::waitUntil([&] { return reporter.pendingCount() == 0 && stored.entryList(QDir::Files).size() == 1; }));
    QFile file(stored.filePath(stored.entryList(QDir::Files).first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray envelope = file.readAll();
    const QJsonObject header = QJsonDocument::fromJson(envelope.left(envelope.indexOf('\n'))).object();
    EXPECT_EQ(header.value(QStringLiteral("event_id")).toString().size(), 32);
    EXPECT_TRUE(envelope.contains("local services failure"));
    EXPECT_TRUE(envelope.contains("quillmarsh@9.8.7"));
}

} // namespace
} // namespace qm
