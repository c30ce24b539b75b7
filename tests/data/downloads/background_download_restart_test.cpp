#include "data/downloads/background_download_service.h"

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "platform/downloader/http_background_downloader.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace qm {
namespace {

// A transfer stalled mid-body when the app went away carries on in the next run from the bytes it
// had, and is reported once, with what it was started with.
TEST(BackgroundDownloadRestartTest, AStalledTransferResumesByRangeAfterARestart)
{
    test::TempDir dir;
    test::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    QByteArray body;
    for (int i = 0; i < 50'000; ++i) {
        body += QByteArray::number(i) + ',';
    }
    const qint64 half = body.size() / 2;
    server.onRequest("GET", "/quillmarsh-data/terrain/terrain.db.gz", [&](const test::FakeHttpServer::Request& request) {
        const QByteArray range = request.header("range");
        if (range.isEmpty()) {
            test::FakeHttpServer::Response r{200, body, {}};
            r.stallAfterBytes = half;
            return r;
        }
        const qint64 from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        test::FakeHttpServer::Response r{206, body.mid(from), {}};
        r.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1) + "/" +
                                               QByteArray::number(body.size())});
        return r;
    });
    const QString store = dir.filePath(QStringLiteral("background_downloads.db"));
    const QString url = server.baseUrl() + QStringLiteral("/quillmarsh-data/terrain/terrain.db.gz");
    const QString target = dir.filePath(QStringLiteral("terrain/terrain.db.gz"));
    ManualClock clock;
    PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));

    QString taskId;
    {
        HttpBackgroundDownloader downloader(store, clock);
        BackgroundDownloadService service(downloader, preferences, clock, dir.path());
        test::runTask(service.initialize());
        BackgroundDownloadService::StartOptions options;
        options.metadata = QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}};
        options.expectedSha256 = QStringLiteral("feedface");
        const std::optional<QString> id =
            test::runTask(service.startDownload(QStringLiteral("terrain.db.gz"), QStringLiteral("Terrain Data"), QStringLiteral("terrain"), url, options));
        ASSERT_TRUE(id);
        taskId = *id;
        const QString part = HttpBackgroundDownloader::partPath(target);
        ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(part).size() == half; }));
    }
    // The app went away mid-body: the partial file and the record stay.
    ASSERT_EQ(QFileInfo(HttpBackgroundDownloader::partPath(target)).size(), half);

    HttpBackgroundDownloader downloader(store, clock);
    BackgroundDownloadService service(downloader, preferences, clock, dir.path());
    std::vector<BackgroundDownloadProgress> complete;
    QObject::connect(&service, &BackgroundDownloadService::progress, [&](const BackgroundDownloadProgress& p) {
        if (p.status == BackgroundDownloadStatus::complete) {
            complete.push_back(p);
        }
    });
    test::runTask(service.initialize());
    ASSERT_TRUE(test::waitUntil([&] { return !complete.empty(); }));
    test::runTask(service.reconcileAfterResume());
    server.waitUntilQuiet();

    ASSERT_EQ(complete.size(), 1u);
    EXPECT_EQ(complete[0].taskId, taskId);
    EXPECT_EQ(complete[0].displayName, QStringLiteral("Terrain Data"));
    EXPECT_EQ(complete[0].metadata, (QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}}));
    EXPECT_EQ(complete[0].expectedSha256, QStringLiteral("feedface"));
    EXPECT_EQ(complete[0].filePath, target);
    const auto requests = server.requestsTo(QStringLiteral("/quillmarsh-data/terrain/terrain.db.gz"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("range"), "bytes=" + QByteArray::number(half) + "-");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    EXPECT_FALSE(QFile::exists(HttpBackgroundDownloader::partPath(target)));
}

} // namespace
} // namespace qm
