/*
 * Saves lists of flight restrictions to a JSON file, loads them back, and damages the file or
 * blocks the save to see what is left. A load gives the list with its fetch time, or nothing;
 * problems are reported in the log and not thrown. The tests reach around the cache with
 * fileBytes() and writeFile(), which use the path the cache itself reports. Each test works in the
 * data folder supplied by its base class.
 */
#include "data/weather/tfr_disk_cache.h"

#include "core/utils/iso_date_time.h"
#include "support/data_dir_test.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace qm {
namespace {

using test::runTask;

class TfrDiskCacheTest : public test::DataDirTest {
protected:
    // Two results differ only in their number, so comparing whole values tells which saved list
    // came back and also covers the other fields.
    Tfr tfr(const QString& number) const
    {
        Tfr t;
        t.notamNumber = number;
        t.facility = QStringLiteral("ZDV");
        t.effectiveDate = QDateTime(QDate(2025, 7, 4), QTime(18, 0), Qt::UTC);
        t.expireDate = QDateTime(QDate(2025, 7, 4), QTime(23, 0), Qt::UTC);
        t.tfrType = TfrType::specialEvents;
        t.city = QStringLiteral("Denver");
        t.altitudeHighFt = 3000;
        t.radiusNm = 3.0;
        t.centerLat = 39.74;
        t.centerLon = -105.02;
        return t;
    }

    // A file that cannot be opened gives empty bytes and does not fail the test.
    QByteArray fileBytes() const
    {
        QFile file(m_cache.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes past the cache, so a test can plant content that save() would not produce. The file
    // is closed on return, before a load reads it.
    void writeFile(const QByteArray& bytes) const
    {
        QFile file(m_cache.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Declared before m_cache because members are built in this order and the cache is given the
    // clock.
    ManualClock m_clock;
    TfrDiskCache m_cache{dir().path(), m_clock};
};

TEST_F(TfrDiskCacheTest, SavedListLoadsBackWithItsFetchTimeInUtc)
{
    test::LogCapture logs;
    EXPECT_FALSE(runTask(m_cache.load())); // no file: nothing, silently
    EXPECT_TRUE(logs.lines().isEmpty());
    EXPECT_EQ(m_cache.filePath(), dir().path() + QStringLiteral("/tfr_cache.json"));

    // The time is local and has a 250 ms part, so both the conversion to UTC and the milliseconds
    // must survive the trip through text.
    const QDateTime localFetch = QDateTime(QDate(2025, 7, 4), QTime(9, 30, 15, 250), Qt::LocalTime);
    runTask(m_cache.save({}, localFetch));
    const auto empty = runTask(m_cache.load());
    ASSERT_TRUE(empty); // an empty list is a list, not nothing
    EXPECT_TRUE(empty->tfrs.empty());
    // QDateTime equality compares instants, so this would pass in another zone too; the next line
    // checks that the result really is in UTC.
    EXPECT_EQ(empty->fetchedAt, localFetch);
    EXPECT_EQ(empty->fetchedAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(QJsonDocument::fromJson(fileBytes()).object().value(QStringLiteral("fetchedAt")),
        QJsonValue(IsoDateTime::format(localFetch.toUTC())));

    runTask(m_cache.save({tfr(QStringLiteral("4/1")), tfr(QStringLiteral("4/2"))}, localFetch));
    runTask(m_cache.save({tfr(QStringLiteral("4/3"))}, localFetch.addSecs(300)));
    const auto loaded = runTask(m_cache.load());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->tfrs, std::vector<Tfr>{tfr(QStringLiteral("4/3"))}); // only the second list
    EXPECT_EQ(loaded->fetchedAt, localFetch.addSecs(300));
    // The save goes through a temporary name, and a successful one must leave nothing behind under
    // it.
    EXPECT_FALSE(QFile::exists(m_cache.filePath() + QStringLiteral(".tmp")));
}

TEST_F(TfrDiskCacheTest, UnusableFileLoadsAsNothing)
{
    // Each case breaks one thing: the syntax, the outer type, the fetch time or the list. In the
    // last one the city is a number, and that entry costs the whole list, so a shortened list is
    // never passed off as complete.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"not JSON", R"({"fetchedAt": "2025-07-04T16:00:00.000Z", "tfrs": [)"},
        {"not an object", "[]"},
        {"no fetch time", R"({"tfrs": []})"},
        {"fetch time unreadable", R"({"fetchedAt": "yesterday", "tfrs": []})"},
        {"tfrs not a list", R"({"fetchedAt": "2025-07-04T16:00:00.000Z", "tfrs": {}})"},
        {"one bad TFR", R"({"fetchedAt": "2025-07-04T16:00:00.000Z", "tfrs": [{"notamNumber": "4/1"}, {"city": 5}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.content);
        // A new capture for each round, so every case has to produce its own log line.
        test::LogCapture logs;
        EXPECT_FALSE(runTask(m_cache.load()));
        EXPECT_TRUE(logs.contains(QStringLiteral("TfrDiskCache: load failed (treating as empty): ")));
    }
}

TEST_F(TfrDiskCacheTest, FailedSaveKeepsThePreviousList)
{
    const QDateTime fetched = QDateTime(QDate(2025, 7, 4), QTime(16, 0), Qt::UTC);
    runTask(m_cache.save({tfr(QStringLiteral("4/1"))}, fetched));
    const QByteArray before = fileBytes();

    // The temporary name is taken by a folder, so the new list cannot be written.
    ASSERT_TRUE(QDir(dir().path()).mkdir(QStringLiteral("tfr_cache.json.tmp")));
    test::LogCapture logs;
    // The task ends without throwing; the log line is the only sign that the list was not stored.
    runTask(m_cache.save({tfr(QStringLiteral("4/2"))}, fetched.addSecs(300)));
    EXPECT_TRUE(logs.contains(QStringLiteral("TfrDiskCache: save failed: ")));
    // Comparing bytes shows that the old file was left as it was, and the load below that it is
    // still usable.
    EXPECT_EQ(fileBytes(), before);
    const auto loaded = runTask(m_cache.load());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->tfrs, std::vector<Tfr>{tfr(QStringLiteral("4/1"))});
}

} // namespace
} // namespace qm
