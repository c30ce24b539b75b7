/*
 * Runs the download service against a fake HTTP server and checks what it reads, what it reports
 * and what it leaves on disk. The server answers are registered first, then a coroutine of the
 * service is driven to its end with runTask, and the results are compared. A database travels from
 * the server through the temporary folder to a target in the data folder, with its phases sent to
 * a progress callback. Failures arrive through that same callback as a negative progress, whereas
 * versions that would lead out of their folder throw.
 */
#include "data/downloads/data_download_service.h"

#include "core/utils/clock.h"
#include "core/utils/path_component.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include "downloads_fixture.h"

#include <gtest/gtest.h>

#include <QDir>

namespace qm {
namespace {

class DataDownloadServiceTest : public ::testing::Test {
protected:
    // A member initialiser cannot assert, so the result of starting the server is kept in a field
    // and turned into a test failure here.
    void SetUp() override { ASSERT_TRUE(listening); }
    // Runs while all members still exist. Afterwards they are destroyed in reverse order of
    // declaration, the service before the server.
    void TearDown() override { server.waitUntilQuiet(); }

    // Data and temporary files get separate roots, so that a test can require the temporary one to
    // be empty without regard to installed data.
    test::TempDir dir;
    test::TempDir temp;
    test::FakeHttpServer server;
    // Listening before the services below take its address.
    const bool listening = server.start();
    ManualClock clock;
    DataDownloadService service{server.baseUrl(), dir.path(), temp.path(), clock};
};

TEST_F(DataDownloadServiceTest, VersionFilesAreTrimmedAndMissingOnesGiveNothing)
{
    // The space in front and the newline behind must both go, leaving exactly "2501".
    server.on("GET", "/quillmarsh-data/aviation-data/LATEST_DATA_VERSION", test::FakeHttpServer::Response::text(" 2501\n"));
    EXPECT_EQ(test::runTask(service.getLatestVersion()), QStringLiteral("2501"));
    EXPECT_EQ(test::runTask(service.getLatestFboVersion()), std::nullopt); // 404
}

TEST_F(DataDownloadServiceTest, LatestManifestWithoutBaseAddressUsesTheReleaseFolder)
{
    server.on("GET", "/quillmarsh-data/aviation-data/LATEST_DATA_VERSION", test::FakeHttpServer::Response::text("2501"));
    // The first two dates carry both an offset and a trailing Z, as in "+00:00Z", while the last
    // one has only the Z. The doubled form must still be read as UTC, so the effective date below
    // comes out as 09:00 UTC on 23 January 2025.
    server.on("GET", "/quillmarsh-data/aviation-data/data-v2501/data-manifest.json",
              test::FakeHttpServer::Response::json(
                  R"({"version":"2501","generated":"2025-01-10T06:30:00+00:00Z","effective_date":"2025-01-23T09:00:00+00:00Z",)"
                  R"("expiration_date":"2025-02-20T09:00:00Z","files":{"aviation":{"filename":"db.gz","size_bytes":1,"sha256":"a"}}})"));
    const std::optional<DataManifest> manifest = test::runTask(service.fetchLatestDataManifest());
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->effectiveDate, QDateTime(QDate(2025, 1, 23), QTime(9, 0), Qt::UTC));
    // With no base address in the manifest, the file name is appended to the data-v2501 folder
    // that the manifest came from.
    EXPECT_EQ(manifest->getDownloadUrl(manifest->aviationDatabase()->filename),
              server.baseUrl() + QStringLiteral("/quillmarsh-data/aviation-data/data-v2501/db.gz"));
}

TEST_F(DataDownloadServiceTest, DatabaseDownloadReportsPhasesAndWritesTheTarget)
{
    const QByteArray db = test::aviationDatabaseBytes(dir, QStringLiteral("KNEW"));
    const QByteArray gz = test::gzipBytes(db);
    server.on("GET", "/files/aviation.db.gz", test::FakeHttpServer::Response{200, gz, {}});
    const QString target = QDir(service.getDataDirectory()).filePath(QStringLiteral("aviation.db"));
    std::vector<DownloadProgress> reports;
    // The expected digest goes in upper case here and as sha256Hex returns it in the other tests,
    // so the comparison must accept both.
    test::runTask(service.downloadAndDecompressDatabase(target, test::sha256Hex(gz).toUpper(), server.baseUrl() + "/files/aviation.db.gz",
                                                        [&](const DownloadProgress& p) {
                                                            reports.push_back(p);
                                                            return true;
                                                        }));
    // Only the last four reports are fixed, and how many come before them is left open. The check
    // has to be fatal, because with fewer than four the unsigned n - 4 would wrap around to a huge
    // index.
    ASSERT_GE(reports.size(), 4u);
    const std::size_t n = reports.size();
    // The transfer fills the range up to 0.8, and the later steps report 0.85, 0.95 and 1.0 once
    // each.
    EXPECT_DOUBLE_EQ(reports[n - 4].progress, 0.8);
    EXPECT_EQ(reports[n - 4].status, QStringLiteral("Downloading..."));
    EXPECT_EQ(reports[n - 3].progress, 0.85);
    EXPECT_EQ(reports[n - 2].progress, 0.95);
    EXPECT_EQ(reports[n - 1].progress, 1.0);
    EXPECT_TRUE(reports[n - 1].isComplete);
    EXPECT_EQ(reports[n - 1].filePath, target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), db);
    // Neither the compressed download nor a partly written file beside the target may outlive a
    // success.
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".tmp")));
}

TEST_F(DataDownloadServiceTest, FailuresEndInOneReportAndLeaveNoTemporaryFile)
{
    const QByteArray gz = test::gzipBytes("not much");
    const QString good = test::sha256Hex(gz);
    // It has the 64 characters of a SHA-256 hex digest, so it differs from the true one in content
    // and not in length.
    const QString wrong = QString(64, QLatin1Char('0'));
    // Only this address is registered. The second case asks for a path the server does not know
    // and gets its 404.
    server.on("GET", "/files/ok.gz", test::FakeHttpServer::Response{200, gz, {}});
    struct Case {
        QString path;
        QString sha;
        QStringList texts;
    };
    const Case cases[] = {
        {QStringLiteral("/files/ok.gz"), wrong,
         {QStringLiteral("Checksum mismatch for "), QStringLiteral("expected ") + wrong, QStringLiteral("got ") + good}},
        {QStringLiteral("/files/missing.gz"), good, {QStringLiteral("Failed to download: 404")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::vector<DownloadProgress> failures;
        const QString target = QDir(service.getDataDirectory()).filePath(QStringLiteral("aviation.db"));
        // The task ends normally even when the download fails, so the callback is the place to see
        // the failure. Progress below zero marks it, and the ordinary reports before it are
        // ignored.
        test::runTask(service.downloadAndDecompressDatabase(target, c.sha, server.baseUrl() + c.path, [&](const DownloadProgress& p) {
            if (p.progress < 0) {
                failures.push_back(p);
            }
            return true;
        }));
        // More than one entry would mean that a failure was reported again on its way out. The
        // fatal check also guards the access to failures[0].
        ASSERT_EQ(failures.size(), 1u);
        for (const QString& text : c.texts) {
            EXPECT_TRUE(failures[0].error->contains(text)) << failures[0].error->toStdString();
        }
        EXPECT_TRUE(QDir(temp.path()).isEmpty());
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(DataDownloadServiceTest, VersionFoldersAreListedGreatestFirstAndUnsafeVersionsRefused)
{
    const QString data = service.getDataDirectory();
    QDir(data).mkpath(QStringLiteral("v2413"));
    QDir(data).mkpath(QStringLiteral("v2501"));
    QDir(data).mkpath(QStringLiteral("other"));
    // A plain file whose name starts with "v" must not be taken for a version, just as the folder
    // "other" is left out for lacking the prefix.
    QFile file(QDir(data).filePath(QStringLiteral("vfile")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(service.listInstalledVersions(), (QStringList{"2501", "2413"}));
    EXPECT_THROW(service.getVersionedDataDirectory(QStringLiteral("../../v")), UnsafePathError);
    // With the "v" prefix this becomes "v/..", which is the data folder itself, so an unchecked
    // delete would take all versions with it.
    EXPECT_THROW(test::runTask(service.deleteVersionedData(QStringLiteral("/.."))), UnsafePathError);
    // The refused calls must have removed nothing from the data folder and, by the next check,
    // have created nothing next to it.
    EXPECT_EQ(QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"other", "v2413", "v2501"}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"aviation_data"});
}

} // namespace
} // namespace qm
