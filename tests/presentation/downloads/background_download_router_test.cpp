#include "presentation/downloads/background_download_router.h"

#include "presentation/downloads/background_download_plan.h"
#include "presentation/downloads/download_queue.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTimeZone>

namespace qm {
namespace {

using Action = BackgroundDownloadRouter::Action;

BackgroundDownloadProgress report(const QString& taskId, BackgroundDownloadStatus status)
{
    BackgroundDownloadProgress r;
    r.taskId = taskId;
    r.displayName = QStringLiteral("Terrain Data");
    r.status = status;
    return r;
}

// The report's task, what the holder waits for and what runs, and what becomes of it: a report
// of another task never moves the running download, and a finished stray waits its turn.
TEST(BackgroundDownloadRouterTest, EachReportGoesToTheDownloadItBelongsTo)
{
    const std::optional<QString> waitingForA = QStringLiteral("a");
    const std::optional<QString> none;
    struct Case {
        const char* task;
        BackgroundDownloadStatus status;
        std::optional<QString> active;
        DownloadType current;
        Action expected;
    };
    const Case cases[] = {
        {"a", BackgroundDownloadStatus::downloading, waitingForA, DownloadType::terrainData, Action::progress},
        {"a", BackgroundDownloadStatus::paused, waitingForA, DownloadType::terrainData, Action::progress},
        {"a", BackgroundDownloadStatus::failed, waitingForA, DownloadType::terrainData, Action::failed},
        {"a", BackgroundDownloadStatus::canceled, waitingForA, DownloadType::terrainData, Action::failed},
        {"a", BackgroundDownloadStatus::complete, waitingForA, DownloadType::terrainData, Action::completed},
        {"b", BackgroundDownloadStatus::downloading, waitingForA, DownloadType::terrainData, Action::ignore},
        {"b", BackgroundDownloadStatus::complete, waitingForA, DownloadType::terrainData, Action::ignore},
        {"b", BackgroundDownloadStatus::downloading, none, DownloadType::none, Action::adopt},
        {"b", BackgroundDownloadStatus::pending, none, DownloadType::aviationData, Action::ignore},
        {"b", BackgroundDownloadStatus::failed, none, DownloadType::none, Action::dismiss},
        {"b", BackgroundDownloadStatus::complete, none, DownloadType::none, Action::completed},
        {"b", BackgroundDownloadStatus::complete, none, DownloadType::aviationData, Action::defer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.task) + " " + std::string(enumName(c.status).toStdString()) + " current " +
                     enumName(c.current).toStdString());
        EXPECT_EQ(BackgroundDownloadRouter::route(report(QString::fromUtf8(c.task), c.status), c.active, c.current), c.expected);
    }
}

TEST(BackgroundDownloadRouterTest, AReportsKindIsTheOneItStartedAsElseItsName)
{
    BackgroundDownloadProgress r = report(QStringLiteral("a"), BackgroundDownloadStatus::complete);
    const auto plan = BackgroundDownloadPlan::database(DownloadType::registryData, QStringLiteral("http://host"), std::nullopt);
    r.metadata = plan.options.metadata;
    // The stored kind wins over a name that tells another.
    EXPECT_EQ(BackgroundDownloadRouter::kindOf(r), DownloadType::registryData);
    r.metadata = QJsonObject{{QStringLiteral("kind"), QStringLiteral("nonsense")}};
    EXPECT_EQ(BackgroundDownloadRouter::kindOf(r), DownloadType::terrainData);
    r.metadata.reset();
    r.downloadType = BackgroundDownloadType::platesBundle;
    EXPECT_EQ(BackgroundDownloadRouter::kindOf(r), DownloadType::platesState);
    r.downloadType = BackgroundDownloadType::simple;
    const std::pair<const char*, DownloadType> names[] = {{"FBO Directory", DownloadType::fboData},
                                                          {"Aircraft Registry", DownloadType::registryData},
                                                          {"VFR Sectionals", DownloadType::vfrCharts},
                                                          {"IFR Low Enroute", DownloadType::ifrLowCharts},
                                                          {"IFR High Enroute", DownloadType::ifrHighCharts},
                                                          {"Something else", DownloadType::none}};
    for (const auto& [name, kind] : names) {
        r.displayName = QString::fromUtf8(name);
        EXPECT_EQ(BackgroundDownloadRouter::kindOf(r), kind) << name;
    }
}

TEST(BackgroundDownloadPlanTest, ADatabasePlanCarriesTheManifestsDigestAndVersion)
{
    const QJsonObject manifest{{QStringLiteral("version"), QStringLiteral("2025 01/22")},
                               {QStringLiteral("files"),
                                QJsonObject{{QStringLiteral("fbo_database"), QJsonObject{{QStringLiteral("sha256"), QStringLiteral(" abc ")}}}}}};
    const auto plan = BackgroundDownloadPlan::database(DownloadType::fboData, QStringLiteral("http://host"), manifest);
    EXPECT_EQ(plan.url, QStringLiteral("http://host/quillmarsh-data/fbo/fbo_latest.sqlite.gz?v=2025%2001%2F22"));
    EXPECT_EQ(plan.options.expectedSha256, QStringLiteral("abc"));
    EXPECT_EQ(plan.options.metadata->value(QStringLiteral("version")).toString(), QStringLiteral("2025 01/22"));
    // Terrain has no manifest: no digest, no version, the plain address.
    const auto terrain = BackgroundDownloadPlan::database(DownloadType::terrainData, QStringLiteral("http://host"), manifest);
    EXPECT_EQ(terrain.url, QStringLiteral("http://host/quillmarsh-data/terrain/terrain.db.gz"));
    EXPECT_TRUE(terrain.options.expectedSha256.isEmpty());
    EXPECT_FALSE(terrain.options.metadata->contains(QStringLiteral("version")));
}

TEST(DownloadQueueTest, EveryKindStartsByItsOwnEventAndThoseThatCannotAreSkipped)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1737507600000LL, Qt::UTC);
    const QueuedDownload first = DownloadQueue::entry(EnqueueDownload{DownloadType::vfrCharts, std::nullopt}, now, 0);
    const QueuedDownload second = DownloadQueue::entry(EnqueueDownload{DownloadType::vfrCharts, std::nullopt}, now, 1);
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(std::holds_alternative<DownloadVfrCharts>(*DownloadQueue::startEvent(first)));
    const auto plates = DownloadQueue::startEvent(QueuedDownload{QStringLiteral("1"), DownloadType::platesState, QStringLiteral("CO"), now});
    ASSERT_TRUE(plates && std::holds_alternative<DownloadPlatesState>(*plates));
    EXPECT_EQ(std::get<DownloadPlatesState>(*plates).state, QStringLiteral("CO"));
    EXPECT_FALSE(DownloadQueue::startEvent(QueuedDownload{QStringLiteral("2"), DownloadType::platesState, std::nullopt, now}));
    EXPECT_FALSE(DownloadQueue::startEvent(QueuedDownload{QStringLiteral("3"), DownloadType::preReleaseData, std::nullopt, now}));
    EXPECT_FALSE(DownloadQueue::startEvent(QueuedDownload{QStringLiteral("4"), DownloadType::none, std::nullopt, now}));
}

} // namespace
} // namespace qm
