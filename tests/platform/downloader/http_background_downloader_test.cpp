#include "platform/downloader/http_background_downloader.h"

#include "core/utils/clock.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>

namespace qm {
namespace {

class HttpBackgroundDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        QObject::connect(&downloader, &BackgroundDownloader::statusUpdate,
                         [this](const QString&, DownloaderTaskStatus s) { statuses.push_back(s); });
    }
    void TearDown() override { server.waitUntilQuiet(); }

    DownloaderTask task(const QString& path)
    {
        DownloaderTask t;
        t.taskId = downloader.newTaskId();
        t.url = server.baseUrl() + path;
        t.directory = dir.path();
        t.filename = QStringLiteral("file.bin");
        t.displayName = QStringLiteral("Terrain Data");
        t.kind = QStringLiteral("simple");
        return t;
    }
    bool finished() const { return !statuses.empty() && isFinalDownloaderStatus(statuses.back()); }

    test::TempDir dir;
    test::FakeHttpServer server;
    ManualClock clock;
    HttpBackgroundDownloader downloader{dir.filePath(QStringLiteral("tasks.db")), clock, 1000};
    std::vector<DownloaderTaskStatus> statuses;
};

TEST_F(HttpBackgroundDownloaderTest, RetriesAServerFailureFromTheBytesItHas)
{
    test::LogCapture log;
    downloader.configure({true, false, {}, {QStringLiteral("Download complete"), QStringLiteral("{displayName} has been downloaded")}, {}, {}});
    const QByteArray body(100'000, 'a');
    int calls = 0;
    server.onRequest("GET", "/file", [&](const test::FakeHttpServer::Request& r) {
        ++calls;
        if (calls == 1) {
            return test::FakeHttpServer::Response::text("busy", 503);
        }
        return test::FakeHttpServer::Response{200, body, {}};
    });
    ASSERT_TRUE(downloader.enqueue(task(QStringLiteral("/file"))));
    ASSERT_TRUE(test::waitUntil([&] { return std::count(statuses.begin(), statuses.end(), DownloaderTaskStatus::waitingToRetry) == 1; }));
    clock.advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return finished(); }));
    EXPECT_EQ(statuses.back(), DownloaderTaskStatus::complete);
    QFile file(dir.filePath(QStringLiteral("file.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    EXPECT_TRUE(log.contains(QStringLiteral("Download complete - Terrain Data has been downloaded")));
    EXPECT_EQ(downloader.allTaskRecords().back().status, DownloaderTaskStatus::complete);
    EXPECT_TRUE(downloader.allTasks().empty());
}

TEST_F(HttpBackgroundDownloaderTest, NotFoundAndCancelLeaveNoPartialFile)
{
    ASSERT_TRUE(downloader.enqueue(task(QStringLiteral("/missing"))));
    ASSERT_TRUE(test::waitUntil([&] { return finished(); }));
    EXPECT_EQ(statuses.back(), DownloaderTaskStatus::notFound);

    statuses.clear();
    test::FakeHttpServer::Response stalled{200, QByteArray(200'000, 'b'), {}};
    stalled.stallAfterBytes = 50'000;
    server.on("GET", "/stall", stalled);
    const DownloaderTask t = task(QStringLiteral("/stall"));
    ASSERT_TRUE(downloader.enqueue(t));
    const QString part = HttpBackgroundDownloader::partPath(t.filePath());
    ASSERT_TRUE(test::waitUntil([&] { return QFile(part).size() == 50'000; }));
    EXPECT_TRUE(test::runTask(downloader.cancelTaskWithId(t.taskId)));
    EXPECT_EQ(statuses.back(), DownloaderTaskStatus::canceled);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_FALSE(QFile::exists(t.filePath()));
    downloader.deleteRecord(t.taskId);
    EXPECT_EQ(downloader.allTaskRecords().size(), 1u);
}

} // namespace
} // namespace qm
