#include "data/downloads/background_download_service.h"

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "support/fake_background_downloader.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>

namespace qm {
namespace {

class BackgroundDownloadServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&service, &BackgroundDownloadService::progress,
                         [this](const BackgroundDownloadProgress& p) { reports.push_back(p); });
    }

    std::optional<QString> start(const QString& file, const QString& url, BackgroundDownloadService::StartOptions options = {},
                                 const QString& folder = QStringLiteral("charts_download"))
    {
        return test::runTask(service.startDownload(file, QStringLiteral("VFR Sectional Charts"), folder, url, options));
    }

    test::TempDir dir;
    ManualClock clock;
    PreferencesStore preferences{dir.filePath(QStringLiteral("preferences.json"))};
    test::FakeBackgroundDownloader downloader;
    BackgroundDownloadService service{downloader, preferences, clock, dir.path()};
    std::vector<BackgroundDownloadProgress> reports;
};

TEST_F(BackgroundDownloadServiceTest, NothingStartsBeforeInitialize)
{
    test::LogCapture log;
    EXPECT_EQ(start(QStringLiteral("vfr_sectionals.mbtiles"), QStringLiteral("http://127.0.0.1:1/a")), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("BackgroundDownloadService: Not initialized!")));
    EXPECT_TRUE(downloader.records.empty());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("charts_download"))).exists());

    test::runTask(service.initialize());
    test::runTask(service.initialize());
    EXPECT_EQ(downloader.configureCount, 1);
    EXPECT_EQ(downloader.config.running.title, QStringLiteral("Downloading {displayName}"));
}

TEST_F(BackgroundDownloadServiceTest, UnsafeNamesAreRefusedAndNothingIsWritten)
{
    test::runTask(service.initialize());
    for (const auto& [file, folder] : {std::pair{QStringLiteral("../x.mbtiles"), QStringLiteral("charts_download")},
                                       std::pair{QStringLiteral("a/b"), QStringLiteral("charts_download")},
                                       std::pair{QStringLiteral(".."), QStringLiteral("charts_download")},
                                       std::pair{QStringLiteral("ok.zip"), QStringLiteral("../plates")}}) {
        SCOPED_TRACE(file.toStdString() + " in " + folder.toStdString());
        EXPECT_EQ(start(file, QStringLiteral("http://127.0.0.1:1/a"), {}, folder), std::nullopt);
    }
    EXPECT_TRUE(downloader.records.empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(BackgroundDownloadServiceTest, SameAddressCancelsTheOlderTaskAndARefusalLeavesNothing)
{
    test::runTask(service.initialize());
    const auto first = start(QStringLiteral("vfr_sectionals.mbtiles"), QStringLiteral("http://127.0.0.1:1/vfr"));
    const auto second = start(QStringLiteral("vfr_sectionals.mbtiles"), QStringLiteral("http://127.0.0.1:1/vfr"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(downloader.cancelled, QStringList{*first});
    EXPECT_EQ(downloader.find(*second)->status, DownloaderTaskStatus::enqueued);

    downloader.refuseEnqueue = true;
    BackgroundDownloadService::StartOptions plates;
    plates.downloadType = BackgroundDownloadType::platesBundle;
    plates.metadata = QJsonObject{{QStringLiteral("state"), QStringLiteral("CA")}};
    EXPECT_EQ(start(QStringLiteral("CA_plates.zip"), QStringLiteral("http://127.0.0.1:1/ca"), plates, QStringLiteral("plates_downloads")),
              std::nullopt);
    EXPECT_EQ(preferences.getStringList(BackgroundDownloadService::pendingExtractionsKey()), QStringList());
    EXPECT_FALSE(service.isTracked(QStringLiteral("task-3")));
}

TEST_F(BackgroundDownloadServiceTest, StatusesAreMappedAndFinalOnesEndTracking)
{
    test::runTask(service.initialize());
    struct Case {
        DownloaderTaskStatus status;
        BackgroundDownloadStatus published;
        double progress;
        bool tracked;
    };
    const Case cases[] = {
        {DownloaderTaskStatus::enqueued, BackgroundDownloadStatus::pending, 0.0, true},
        {DownloaderTaskStatus::running, BackgroundDownloadStatus::downloading, 0.0, true},
        {DownloaderTaskStatus::waitingToRetry, BackgroundDownloadStatus::downloading, 0.0, true},
        {DownloaderTaskStatus::paused, BackgroundDownloadStatus::paused, 0.0, true},
        {DownloaderTaskStatus::complete, BackgroundDownloadStatus::complete, 1.0, false},
        {DownloaderTaskStatus::notFound, BackgroundDownloadStatus::failed, 0.0, false},
        {DownloaderTaskStatus::failed, BackgroundDownloadStatus::failed, 0.0, false},
        {DownloaderTaskStatus::canceled, BackgroundDownloadStatus::canceled, 0.0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.status).toStdString());
        BackgroundDownloadService::StartOptions options;
        options.expectedSha256 = QStringLiteral("abc");
        options.metadata = QJsonObject{{QStringLiteral("n"), ++n}};
        const auto id = start(QStringLiteral("f%1.mbtiles").arg(n), QStringLiteral("http://127.0.0.1:1/%1").arg(n), options);
        ASSERT_TRUE(id);
        reports.clear();
        downloader.setStatus(*id, c.status);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].status, c.published);
        EXPECT_EQ(reports[0].progress, c.progress);
        EXPECT_EQ(reports[0].displayName, QStringLiteral("VFR Sectional Charts"));
        EXPECT_EQ(reports[0].expectedSha256, QStringLiteral("abc"));
        EXPECT_EQ(reports[0].metadata, options.metadata);
        EXPECT_EQ(reports[0].filePath, QDir(dir.filePath(QStringLiteral("charts_download"))).filePath(QStringLiteral("f%1.mbtiles").arg(n)));
        EXPECT_EQ(service.isTracked(*id), c.tracked);
    }
    test::LogCapture log;
    reports.clear();
    downloader.setProgress(QStringLiteral("unknown"), 0.5);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(log.contains(QStringLiteral("BackgroundDownloadService: Received update for unknown task: unknown")));
}

TEST_F(BackgroundDownloadServiceTest, CancelPrunesOnlyItsOwnExtractions)
{
    test::runTask(service.initialize());
    BackgroundDownloadService::StartOptions plates;
    plates.downloadType = BackgroundDownloadType::platesBundle;
    plates.metadata = QJsonObject{{QStringLiteral("state"), QStringLiteral("CA")}, {QStringLiteral("manifestVersion"), QStringLiteral("7")}};
    const auto ca = start(QStringLiteral("CA_plates.zip"), QStringLiteral("http://127.0.0.1:1/ca"), plates, QStringLiteral("plates_downloads"));
    plates.metadata = QJsonObject{{QStringLiteral("state"), QStringLiteral("NV")}};
    const auto nv = start(QStringLiteral("NV_plates.zip"), QStringLiteral("http://127.0.0.1:1/nv"), plates, QStringLiteral("plates_downloads"));
    ASSERT_TRUE(ca && nv);
    QStringList list = *preferences.getStringList(BackgroundDownloadService::pendingExtractionsKey());
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[0].startsWith(QStringLiteral(R"({"taskId":")") + *ca + QStringLiteral(R"(","zipPath":")")));
    EXPECT_TRUE(list[0].contains(QStringLiteral(R"(,"metadata":{"manifestVersion":"7","state":"CA"},"timestamp":")")));
    list.append(QStringLiteral("not json"));
    preferences.setStringList(BackgroundDownloadService::pendingExtractionsKey(), list);

    test::runTask(service.cancelDownload(*ca));
    const QStringList after = *preferences.getStringList(BackgroundDownloadService::pendingExtractionsKey());
    EXPECT_EQ(after, (QStringList{list[1], QStringLiteral("not json")}));
    EXPECT_FALSE(service.isTracked(*ca));
    EXPECT_TRUE(service.isTracked(*nv));
    EXPECT_EQ(downloader.cancelled, QStringList{*ca});
}

TEST_F(BackgroundDownloadServiceTest, PendingExtractionsSkipMissingZipsAndUnreadableEntries)
{
    test::runTask(service.initialize());
    const QString zip = dir.filePath(QStringLiteral("CA_plates.zip"));
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString entry = QStringLiteral(R"({"taskId":"%1","zipPath":"%2","metadata":{"state":"%3"},"timestamp":"%4"})");
    const QStringList list{entry.arg("a", zip, "CA", "2025-01-01T10:00:00.000"), entry.arg("b", dir.filePath("gone.zip"), "NV", "2025-01-01T10:00:00.000"),
                           entry.arg("c", zip, "AZ", "noon")};
    preferences.setStringList(BackgroundDownloadService::pendingExtractionsKey(), list);
    const std::vector<PendingExtraction> found = test::runTask(service.getPendingExtractions());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].taskId, QStringLiteral("a"));
    EXPECT_EQ(found[0].metadata.value(QStringLiteral("state")).toString(), QStringLiteral("CA"));
    EXPECT_EQ(preferences.getStringList(BackgroundDownloadService::pendingExtractionsKey()), (QStringList{list[0], list[2]}));
}

TEST_F(BackgroundDownloadServiceTest, ACompletedRecordOfAnEarlierRunIsReportedOnceUntilHandled)
{
    DownloaderTask task;
    task.taskId = QStringLiteral("old");
    task.directory = dir.filePath(QStringLiteral("charts_download"));
    task.filename = QStringLiteral("ifr_low.mbtiles");
    task.displayName = QStringLiteral("IFR Low Altitude Charts");
    task.kind = QStringLiteral("simple");
    task.expectedSha256 = QStringLiteral("d1g3st");
    downloader.records.push_back(DownloaderTaskRecord{task, DownloaderTaskStatus::complete, 1.0});
    test::runTask(service.initialize());
    test::runTask(service.reconcileAfterResume());
    test::runTask(service.reconcileAfterResume());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].displayName, QStringLiteral("IFR Low Altitude Charts"));
    EXPECT_EQ(reports[0].status, BackgroundDownloadStatus::complete);
    EXPECT_EQ(reports[0].expectedSha256, QStringLiteral("d1g3st"));
    EXPECT_EQ(reports[0].downloadType, BackgroundDownloadType::simple);
    service.markTaskHandled(QStringLiteral("old"));
    EXPECT_TRUE(downloader.records.empty());
    EXPECT_EQ(BackgroundDownloadService::displayNameForFile(QStringLiteral("terrain.db.gz")), QStringLiteral("Unknown Download"));
}

} // namespace
} // namespace qm
