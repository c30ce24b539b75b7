#include "data/filing/fss_briefing_cache.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {
namespace {

QJsonObject fssCacheResponse(const QString& marker) { return QJsonObject{{"returnStatus", true}, {"marker", marker}}; }

TEST(FssBriefingCacheTest, SavesAndLoadsPerCleanedRoute)
{
    test::TempDir dir;
    ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::UTC).toMSecsSinceEpoch());
    FssBriefingCache cache(dir.path(), clock);
    EXPECT_FALSE(cache.load("KPAO", "KSQL"));

    cache.save("kpao", "k-sql", fssCacheResponse("first"));
    EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath("fss_briefings/fss_KPAO_KSQL.json")));
    const std::optional<CachedFssBriefing> loaded = cache.load("KPAO", "KSQL");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->response.value("marker").toString(), "first");
    EXPECT_EQ(loaded->receivedAt, clock.now().toUTC());

    // A newer save replaces the file.
    clock.advance(60'000);
    cache.save("KPAO", "KSQL", fssCacheResponse("second"));
    EXPECT_EQ(cache.load("kpao", "ksql")->response.value("marker").toString(), "second");
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("fss_briefings/fss_KPAO_KSQL.json.tmp")));
}

TEST(FssBriefingCacheTest, DamagedFilesCountAsAbsent)
{
    test::TempDir dir;
    ManualClock clock;
    FssBriefingCache cache(dir.path(), clock);
    const QString folder = dir.mkdir("fss_briefings");
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"response is a list", R"({"receivedAt": "2026-03-07T09:05:00.000Z", "response": [1, 2]})"},
        {"no time", R"({"response": {}})"},
        {"bad time", R"({"receivedAt": "yesterday", "response": {}})"},
        {"not JSON", "{{{"},
        {"not an object", "[]"},
    };
    for (const auto& c : cases) {
        QFile file(QDir(folder).filePath("fss_A_B.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        EXPECT_FALSE(cache.load("A", "B")) << c.name;
    }
    test::LogCapture log;
    cache.load("A", "B");
    EXPECT_TRUE(log.contains("FssBriefingCache load failed: "));
}

TEST(FssBriefingCacheTest, KeepsTheTenNewestOfEachKind)
{
    test::TempDir dir;
    ManualClock clock;
    FssBriefingCache cache(dir.path(), clock);
    const QString folder = dir.mkdir("fss_briefings");
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    for (int i = 0; i < 10; ++i) {
        cache.save(QStringLiteral("D%1").arg(i), "X", fssCacheResponse("r"));
        cache.savePdf(QStringLiteral("D%1").arg(i), "X", QByteArray("%PDF-1.4 ") + QByteArray::number(i));
        for (const char* ext : {".json", ".pdf"}) {
            QFile f(QDir(folder).filePath(QStringLiteral("fss_D%1_X").arg(i) + ext));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(base.addSecs(i * 60), QFileDevice::FileModificationTime);
        }
    }
    // The eleventh briefing removes the oldest briefing only; PDFs are counted apart.
    cache.save("NEW", "X", fssCacheResponse("r"));
    EXPECT_EQ(QDir(folder).entryList({"*.json"}, QDir::Files).size(), 10);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("fss_D0_X.json")));
    EXPECT_EQ(QDir(folder).entryList({"*.pdf"}, QDir::Files).size(), 10);

    const std::optional<QString> pdf = cache.savePdf("NEW", "X", "%PDF-1.4 new");
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->endsWith("fss_NEW_X.pdf"));
    EXPECT_EQ(QDir(folder).entryList({"*.pdf"}, QDir::Files).size(), 10);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("fss_D0_X.pdf")));
    const std::optional<CachedFssPdf> loaded = cache.loadPdf("new", "x");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->filePath, *pdf);
}

TEST(FssBriefingCacheTest, AFolderThatCannotBeMadeIsAMiss)
{
    test::TempDir dir;
    ManualClock clock;
    // A file where the folder belongs.
    const QString blocked = dir.write("fss_briefings", "x");
    Q_UNUSED(blocked);
    FssBriefingCache cache(dir.path(), clock);
    test::LogCapture log;
    cache.save("A", "B", fssCacheResponse("r"));
    EXPECT_FALSE(cache.savePdf("A", "B", "%PDF-1.4"));
    EXPECT_FALSE(cache.load("A", "B"));
    EXPECT_TRUE(log.contains("FssBriefingCache save failed: "));
    EXPECT_TRUE(log.contains("FssBriefingCache savePdf failed: "));
}

} // namespace
} // namespace qm
