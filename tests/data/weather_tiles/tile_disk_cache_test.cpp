/*
 * Tests the disk cache for weather tiles, from reading a Cache-Control header to trimming the
 * folder. Each tile is a file named after its URL, holding its expiry time followed by the image.
 * Tests either go through put and get or write such files by hand to set up states that put would
 * not produce. Expiry is judged by a clock moved by hand, whereas the age used for trimming is the
 * file's modification time, which comes from the real one.
 */
#include "data/weather_tiles/tile_disk_cache.h"

#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <filesystem>

namespace qm {
namespace {

// An empty header means that the answer had none. Empty seconds mean that the tile must not be
// stored.
struct MaxAgeCase {
    std::optional<QString> header;
    std::optional<qint64> seconds;
};

TEST(TileDiskCacheMaxAge, ReadsOnlyAUsablePositiveMaxAge)
{
    // no-cache and no-store win wherever they stand, even beside a good max-age, and letter case
    // does not matter. The 20-digit value does not fit in 64 bits and is dropped instead of
    // wrapping round or being cut to the largest number.
    const std::vector<MaxAgeCase> cases = {
        {QStringLiteral("public, MAX-AGE=600"), 600},
        {QStringLiteral("max-age=300"), 300},
        {QStringLiteral("no-cache"), std::nullopt},
        {QStringLiteral("No-Store"), std::nullopt},
        {QStringLiteral("max-age=600, NO-CACHE"), std::nullopt},
        {QStringLiteral("private, no-store, max-age=600"), std::nullopt},
        {QStringLiteral("max-age=0"), std::nullopt},
        {QStringLiteral("max-age=99999999999999999999"), std::nullopt},
        {QStringLiteral("public"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const MaxAgeCase& c : cases) {
        EXPECT_EQ(TileDiskCache::maxAgeFrom(c.header), c.seconds) << c.header.value_or(QStringLiteral("<none>")).toStdString();
    }
}

class TileDiskCacheTest : public ::testing::Test {
protected:
    QString tileDir() const { return QDir(m_root.path()).filePath(QStringLiteral("wx_tile_cache")); }
    QString pathOf(const QString& url) const { return QDir(tileDir()).filePath(TileDiskCache::fileNameFor(url)); }

    // A tile file written as the cache writes it, with its modification time set.
    void writeFile(const QString& path, qint64 expiryMs, const QByteArray& image, std::optional<QDateTime> modified = std::nullopt)
    {
        if (!QFileInfo::exists(tileDir())) {
            QDir().mkpath(tileDir());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        char header[8];
        // The file begins with the expiry in milliseconds as eight big-endian bytes. The image
        // follows directly, with no length field.
        qToBigEndian<qint64>(expiryMs, header);
        file.write(header, 8);
        file.write(image);
        file.close();
        if (modified) {
            // The time is set after the data is closed, because a later write would move it again.
            // ReadWrite opens the file without emptying it, which WriteOnly would do.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(*modified, QFileDevice::FileModificationTime));
        }
    }

    std::optional<QByteArray> get(const QString& url) { return test::runTask(m_cache.get(url)); }

    test::TempDir m_root;
    // Starts at a fixed time far from zero, so tests can place expiries before and after it.
    ManualClock m_clock{1'750'000'000'000};
    TileDiskCache m_cache{m_root.path(), m_clock};
};

TEST_F(TileDiskCacheTest, ServesAFreshTileUntilItsExpiryMillisecondAndThenDeletesIt)
{
    const QString url = QStringLiteral("https://wx.example/api/v1/wms-tiles/rain?LAYERS=refd_0030&BBOX=1,2,3,4");
    test::runTask(m_cache.put(url, QByteArray("PNGDATA"), 600));
    // The URL is longer than these 45 characters, so the file name is derived from it and is not
    // the URL itself.
    EXPECT_EQ(TileDiskCache::fileNameFor(url).size(), 45);
    ASSERT_TRUE(QFile::exists(pathOf(url)));
    EXPECT_EQ(get(url), QByteArray("PNGDATA"));
    // A URL that differs in one character is another entry.
    EXPECT_EQ(get(url + QLatin1Char('5')), std::nullopt);

    // 600 seconds are 600,000 ms, so this is the last millisecond in which the tile is fresh.
    m_clock.setNowMs(m_clock.nowMs() + 600'000 - 1);
    EXPECT_EQ(get(url), QByteArray("PNGDATA"));
    m_clock.setNowMs(m_clock.nowMs() + 1); // exactly the expiry millisecond
    EXPECT_EQ(get(url), std::nullopt);
    EXPECT_FALSE(QFile::exists(pathOf(url)));
    // With the file gone this is an ordinary miss, not an error.
    EXPECT_EQ(get(url), std::nullopt);
}

TEST_F(TileDiskCacheTest, AnEightByteFileMissesAndStaysUntilItExpires)
{
    const QString url = QStringLiteral("https://wx.example/tile/1");
    // Only the expiry and no image. A get cannot serve it, but unlike an expired tile it is not
    // deleted on reading.
    writeFile(pathOf(url), m_clock.nowMs() + 60'000, {});
    EXPECT_EQ(get(url), std::nullopt);
    EXPECT_TRUE(QFile::exists(pathOf(url)));
    // The trim keeps it while its expiry lies ahead, and removes it after.
    test::runTask(m_cache.sweep());
    EXPECT_TRUE(QFile::exists(pathOf(url)));
    // The clock now stands exactly at the expiry, which already counts as expired for the sweep,
    // just as it does for get.
    m_clock.advance(60'000);
    test::runTask(m_cache.sweep());
    EXPECT_FALSE(QFile::exists(pathOf(url)));
}

TEST_F(TileDiskCacheTest, NothingIsWrittenForEmptyBytesOrANonPositiveLifetime)
{
    test::runTask(m_cache.put(QStringLiteral("https://wx.example/a"), QByteArray(), 600));
    test::runTask(m_cache.put(QStringLiteral("https://wx.example/b"), QByteArray("x"), 0));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("https://wx.example/a"))));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("https://wx.example/b"))));
    // A put that is skipped does not count towards the next sweep either.
    EXPECT_EQ(m_cache.putCount(), 0);
}

TEST_F(TileDiskCacheTest, TheSixtyFourthSuccessfulPutSweepsAndAFailedPutDoesNotCount)
{
    const qint64 now = m_clock.nowMs();
    // Already expired and never asked for, so only a sweep can remove it. Its presence shows
    // whether one has run.
    writeFile(QDir(tileDir()).filePath(QStringLiteral("expired.tile")), now - 1, QByteArray("old"));
    QSignalSpy swept(&m_cache, &TileDiskCache::sweepFinished);
    for (int i = 0; i < 63; ++i) {
        test::runTask(m_cache.put(QStringLiteral("https://wx.example/t/%1").arg(i), QByteArray("img"), 600));
    }
    EXPECT_EQ(m_cache.putCount(), 63);
    EXPECT_EQ(swept.count(), 0);

    // A write that fails (its target is a folder) moves nothing.
    const QString blocked = QStringLiteral("https://wx.example/blocked");
    // A folder at the tile's own path makes this one write fail while the cache folder itself
    // stays usable.
    QDir().mkpath(pathOf(blocked));
    test::LogCapture logs;
    test::runTask(m_cache.put(blocked, QByteArray("img"), 600));
    EXPECT_EQ(m_cache.putCount(), 63);
    EXPECT_TRUE(logs.contains(QStringLiteral("TileDiskCache: put failed: ")));

    test::runTask(m_cache.put(QStringLiteral("https://wx.example/t/63"), QByteArray("img"), 600));
    // The 64th success starts the sweep and sets the count back to 0, so the next one is 64 puts
    // away.
    EXPECT_EQ(m_cache.putCount(), 0);
    // The sweep runs apart from the put and may end before the wait begins. In that case wait sees
    // no signal and returns false, and the count shows that it has already come.
    ASSERT_TRUE(swept.wait(5000) || swept.count() == 1);
    EXPECT_FALSE(QFile::exists(QDir(tileDir()).filePath(QStringLiteral("expired.tile"))));
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("https://wx.example/t/0"))));
}

TEST_F(TileDiskCacheTest, TrimKeepsItsCapOfLiveTilesDroppingTheOldestAndLeavesStrangersAlone)
{
    // The program's cap is 4,000 (the benchmark trims a folder of that size); one more than a
    // cap of 400 shows the rule without 4,000 file writes in a test.
    constexpr int cap = 400;
    // A second cache on the same folder, differing from the fixture's in its cap.
    TileDiskCache cache(m_root.path(), m_clock, nullptr, cap);
    const qint64 now = m_clock.nowMs();
    // cap + 1 live tiles; the one modified a day ago is written last, so the trim sorts by time,
    // not by the order it lists.
    for (int i = 1; i <= cap; ++i) {
        writeFile(QDir(tileDir()).filePath(QStringLiteral("live%1.tile").arg(i)), now + 3'600'000, QByteArray("i"));
    }
    const QString oldest = QDir(tileDir()).filePath(QStringLiteral("oldest.tile"));
    // The day is taken from the system clock and not from the test's, since the other files got
    // their modification times from the file system.
    writeFile(oldest, now + 3'600'000, QByteArray("i"), QDateTime::currentDateTimeUtc().addDays(-1));
    const QString stranger = QDir(tileDir()).filePath(QStringLiteral("note.txt"));
    const QString leftover = QDir(tileDir()).filePath(QStringLiteral("abc.tile.tmp"));
    // Both files start with an expiry that has passed, so only their names protect them: neither
    // ends in .tile.
    writeFile(stranger, now - 10, QByteArray("keep"));
    writeFile(leftover, now - 10, QByteArray("keep"));

    test::runTask(cache.sweep());

    EXPECT_FALSE(QFile::exists(oldest));
    EXPECT_TRUE(QFile::exists(QDir(tileDir()).filePath(QStringLiteral("live1.tile"))));
    EXPECT_TRUE(QFile::exists(stranger));
    EXPECT_TRUE(QFile::exists(leftover));
    // 401 live tiles went in and 400 remain, so the trim removes just the excess and does not cut
    // deeper.
    EXPECT_EQ(QDir(tileDir()).entryList({QStringLiteral("*.tile")}, QDir::Files).size(), cap);
    // The test uses its own cap, so the real one is pinned here.
    EXPECT_EQ(TileDiskCache::kMaxLiveTiles, 4000);
}

TEST(TileDiskCacheUnavailable, AFolderThatCannotBeMadeCostsOnlyMisses)
{
    test::TempDir root;
    // A file where the cache folder's parent should be.
    const QString blocker = root.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ManualClock clock;
    // The cache is given a plain file as its root, and no folder can be made beneath a file.
    TileDiskCache cache(blocker, clock);
    test::LogCapture logs;
    // The put ends normally, without an exception, and leaves only a log line, so a caller needs
    // no handling of its own for a broken cache folder.
    test::runTask(cache.put(QStringLiteral("https://wx.example/a"), QByteArray("x"), 60));
    EXPECT_EQ(test::runTask(cache.get(QStringLiteral("https://wx.example/a"))), std::nullopt);
    EXPECT_TRUE(logs.contains(QStringLiteral("TileDiskCache: unavailable: ")));
}

} // namespace
} // namespace qm
