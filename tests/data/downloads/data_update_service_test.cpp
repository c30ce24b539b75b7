/*
 * Tests the service that looks for new data versions and fetches a release ahead of its effective
 * date, watching both its return values and the events it emits. A check asks the fake server for
 * the latest version, emits an event with the outcome and stores the time of the check in the
 * preferences. Periodic checks read that time at the start and then follow the manual clock, so
 * hours pass without waiting. Checks do not overlap, and a disposed service still completes its
 * calls but emits nothing.
 */
#include "data/downloads/data_update_service.h"

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "core/utils/iso_date_time.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include "downloads_fixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qm {
namespace {

class DataUpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listening);
        // A connection to a lambda without a receiver object is called directly by the emitting
        // code, so events holds them in order of emission as soon as they occur.
        QObject::connect(&service, &DataUpdateService::updateEvent, [this](const DataUpdateEvent& e) { events.push_back(e); });
    }
    void TearDown() override { server.waitUntilQuiet(); }

    // Offers the version file and its manifest but no versions.json, so the check has to find the
    // latest version without that list.
    void serveLatest(const QString& version)
    {
        server.on("GET", "/quillmarsh-data/aviation-data/LATEST_DATA_VERSION", test::FakeHttpServer::Response::text(version.toUtf8()));
        server.on("GET", QStringLiteral("/quillmarsh-data/aviation-data/data-v%1/data-manifest.json").arg(version),
                  test::FakeHttpServer::Response::json(test::manifestJson(version, server.baseUrl(), "x.gz", "00")));
    }

    test::TempDir dir;
    test::TempDir temp;
    test::FakeHttpServer server;
    // Listening before the services below take its address.
    const bool listening = server.start();
    ManualClock clock;
    PreferencesStore preferences{dir.filePath(QStringLiteral("preferences.json"))};
    DataUpdateService service{server.baseUrl(), dir.path(), temp.path(), preferences, clock};
    std::vector<DataUpdateEvent> events;
};

TEST_F(DataUpdateServiceTest, StartingSoonAfterACheckSkipsItAndTheTickChecksAnyway)
{
    test::LogCapture log;
    // The stored time is two hours before the clock, which gives the 120 minutes in the log line.
    // It must be written before the checks start, because that is when it is read.
    preferences.setString(DataUpdateService::lastCheckKey(), IsoDateTime::format(clock.now().addSecs(-2 * 3600).toLocalTime()));
    serveLatest(QStringLiteral("2501"));
    service.startPeriodicChecks();
    EXPECT_TRUE(log.contains(QStringLiteral("DataUpdateService: Skipping check, last check was 120 minutes ago")));
    // Skipping means that no request at all is sent, not that an answer is ignored.
    EXPECT_EQ(server.requests().size(), 0u);

    // Advancing the clock fires the periodic tick. The check it starts still talks to the server
    // over real sockets, hence the wait for the event.
    clock.advance(DataUpdateService::kCheckIntervalMs);
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].type, DataUpdateType::updateAvailable);
    EXPECT_EQ(events[0].message, QStringLiteral("Update available: 2501"));
    service.stopPeriodicChecks();
}

TEST_F(DataUpdateServiceTest, ASecondCheckWhileOneRunsReturnsAtOnce)
{
    test::LogCapture log;
    // The delay keeps the first check open while the second is made. The lambda is called on the
    // spot, so the server is given a finished response and not a function.
    server.on("GET", "/quillmarsh-data/aviation-data/versions.json", [] {
        auto r = test::FakeHttpServer::Response::json(R"({"latest":"2501","versions":[]})");
        r.delayMs = 200;
        return r;
    }());
    // A QCoro task runs from the call up to its first suspension, so the first check is already
    // marked as running when the next line starts another.
    auto first = service.checkForUpdates();
    const DataUpdateResult second = test::runTask(service.checkForUpdates());
    EXPECT_EQ(second.error, QStringLiteral("Check already in progress"));
    EXPECT_TRUE(log.contains(QStringLiteral("DataUpdateService: Check already in progress, skipping")));
    const DataUpdateResult result = test::runTask(std::move(first));
    EXPECT_EQ(result.versionsInfo->latest, QStringLiteral("2501"));
    // The refused check emits no event of its own, and the first one is not disturbed by it.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(DataUpdateServiceTest, UnreachableHostCompletesTheCheckAndRecordsIt)
{
    // Stopped only now, so the service already holds an address that no longer answers.
    server.stop();
    const DataUpdateResult result = test::runTask(service.checkForUpdates());
    EXPECT_FALSE(result.hasUpdate);
    // An unreachable host counts as having no update rather than as an error, and the time is
    // still recorded below, just as after a check that got answers.
    EXPECT_FALSE(result.error.has_value());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, DataUpdateType::checkComplete);
    EXPECT_EQ(events[0].message, QStringLiteral("No updates available"));
    const std::optional<QString> written = preferences.getString(DataUpdateService::lastCheckKey());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(IsoDateTime::parse(*written)->toMSecsSinceEpoch(), clock.nowMs());
}

TEST_F(DataUpdateServiceTest, PreReleaseEventsEndWaitingForTheEffectiveDateAndStopAfterDispose)
{
    const QByteArray gz = test::gzipBytes(test::aviationDatabaseBytes(dir, QStringLiteral("KPRE")));
    server.on("GET", "/files/2502.gz", test::FakeHttpServer::Response{200, gz, {}});
    const DataManifest manifest = DataManifest::fromJson(
        QJsonDocument::fromJson(test::manifestJson("2502", server.baseUrl(), "2502.gz", test::sha256Hex(gz))).object(), QString());
    // Overwritten by each report, so after the run it holds the final one.
    std::optional<DownloadProgress> last;
    test::runTask(service.downloadPreRelease(manifest, [&](const DownloadProgress& p) {
        last = p;
        return true;
    }));
    // Only the first and last events are fixed, with at least one more between them.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().type, DataUpdateType::downloadStarted);
    EXPECT_EQ(events.back().type, DataUpdateType::downloadComplete);
    EXPECT_EQ(events.back().message, QStringLiteral("Download complete, waiting for effective date"));
    ASSERT_TRUE(last && last->isComplete);
    // The database goes into the folder of its own version, where it waits until it is activated.
    EXPECT_EQ(*last->filePath, dir.filePath(QStringLiteral("aviation_data/v2502/aviation.db")));

    events.clear();
    service.dispose();
    // After dispose both calls must still run to their end, or runTask would not return, yet
    // neither may emit an event.
    test::runTask(service.downloadPreRelease(manifest, [](const DownloadProgress&) { return true; }));
    test::runTask(service.checkForUpdates());
    EXPECT_TRUE(events.empty());
}

TEST_F(DataUpdateServiceTest, AnUnsafeVersionIsRefusedBeforeAnythingIsWritten)
{
    DataManifest manifest;
    // The manifest is filled in by hand with a version that contains path steps, and is otherwise
    // complete, so the version is the reason for the refusal.
    manifest.version = QStringLiteral("../../v");
    manifest.downloadBaseUrl = server.baseUrl();
    manifest.files.emplace(QStringLiteral("aviation"), DataFile{QStringLiteral("aviation"), QStringLiteral("a.gz"), 1, QStringLiteral("00")});
    std::vector<DownloadProgress> reports;
    test::runTask(service.downloadPreRelease(manifest, [&](const DownloadProgress& p) {
        reports.push_back(p);
        return true;
    }));
    // The refusal is a single report with -1.0 together with a failed event, not an exception
    // thrown to the caller.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].progress, -1.0);
    EXPECT_EQ(events.back().type, DataUpdateType::downloadFailed);
    EXPECT_TRUE(server.requests().empty());
    // Even the parent data folder must not exist, so the version has to be checked before any
    // directory is created or any request is sent.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("aviation_data"))).exists());
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

} // namespace
} // namespace qm
