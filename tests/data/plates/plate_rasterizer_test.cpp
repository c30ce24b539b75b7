/*
 * Checks that rendering a plate PDF gives PNG bytes at twice the page size, and that results are
 * kept in a cache of limited size. The cache is reached through static calls and lasts from one
 * test to the next, so the tests use paths in their own temporary folders and do not expect it to
 * be empty at the start. A captured log tells a cache hit from a new rendering, which the returned
 * bytes alone cannot show.
 */
#include "data/plates/plate_rasterizer.h"
#include "support/log_capture.h"
#include "support/plate_pdf_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::runTask;

// Runs the rendering task to its end and hands back its result; an empty optional means the plate
// could not be rendered.
std::optional<QByteArray> plateRasterise(const QString& path)
{
    return runTask(PlateRasterizer::renderPlateToImage(path));
}

} // namespace

TEST(PlateRasterizerTest, RendersPageOneAtTwiceItsSizeOnWhiteAndServesARepeatFromTheCache)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.pdf"));
    // Fractional points show where rounding happens: 792.7 doubled is 1585.4, which gives 1585,
    // while rounding before the doubling would give 1584 or 1586.
    test::writeBarePdf(path, QSizeF(612.5, 792.7));
    test::LogCapture log;
    const std::optional<QByteArray> first = plateRasterise(path);
    ASSERT_TRUE(first);
    QImage image;
    ASSERT_TRUE(image.loadFromData(*first, "PNG"));
    EXPECT_EQ(image.size(), QSize(1225, 1585));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255)) << "an empty corner is white, not transparent";
    EXPECT_TRUE(log.contains(QStringLiteral("PlateRasterizer: Page size 612.5x792.7 -> render 1225 x 1585")));

    // Forgets the first rendering's lines, so the counts below belong to the second call alone.
    log.clear();
    const std::optional<QByteArray> second = plateRasterise(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(log.count(QStringLiteral("PlateRasterizer: Cache hit for ")), 1);
    EXPECT_EQ(log.count(QStringLiteral("PlateRasterizer: Rendering")), 0);
}

TEST(PlateRasterizerTest, TheEleventhPlateEvictsTheFirst)
{
    test::TempDir dir;
    std::vector<QString> paths;
    for (int i = 0; i < 11; ++i) {
        paths.push_back(dir.filePath(QStringLiteral("plate_%1.pdf").arg(i)));
        test::writeBarePdf(paths.back(), QSizeF(100 + i, 120));
    }
    test::LogCapture log;
    for (const QString& path : paths) {
        ASSERT_TRUE(plateRasterise(path));
    }
    const QStringList keys = PlateRasterizer::cachedKeys();
    EXPECT_EQ(keys.size(), PlateRasterizer::kCacheCapacity);
    // A key has a colon straight after the path, so searching for path plus colon matches the
    // whole file name.
    EXPECT_FALSE(keys.join(QLatin1Char('|')).contains(paths.front() + QLatin1Char(':')));
    for (size_t i = 1; i < paths.size(); ++i) {
        EXPECT_TRUE(keys.join(QLatin1Char('|')).contains(paths[i] + QLatin1Char(':'))) << i;
    }
    // Plates left by earlier tests may be evicted here too, so the count is tied to this path.
    EXPECT_EQ(log.count(QStringLiteral("PlateRasterizer: Evicted ") + paths.front() + QLatin1Char(':')), 1);
}

TEST(PlateRasterizerTest, APlateRewrittenUnderTheSamePathIsRenderedAnew)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("cycle.pdf"));
    test::writeBarePdf(path, QSizeF(200, 300));
    const std::optional<QByteArray> old = plateRasterise(path);
    ASSERT_TRUE(old);
    // The next cycle's plate, written under the same name.
    test::writeBarePdf(path, QSizeF(300, 200));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moves the file time a minute ahead, so the rewrite differs even when both writes fall within
    // one tick of the file system's clock.
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    test::LogCapture log;
    const std::optional<QByteArray> fresh = plateRasterise(path);
    ASSERT_TRUE(fresh);
    QImage image;
    ASSERT_TRUE(image.loadFromData(*fresh, "PNG"));
    // The new 300 x 200 page doubled; a stale image would measure 400 x 600.
    EXPECT_EQ(image.size(), QSize(600, 400));
    EXPECT_EQ(log.count(QStringLiteral("Cache hit")), 0);
}

TEST(PlateRasterizerTest, AMissingOrBrokenFileGivesNothingAndIsNotCached)
{
    test::TempDir dir;
    // Earlier tests may have left plates in the cache, so the check is for an unchanged list, not
    // an empty one.
    const QStringList before = PlateRasterizer::cachedKeys();
    test::LogCapture log;
    EXPECT_FALSE(plateRasterise(dir.filePath(QStringLiteral("absent.pdf"))));
    EXPECT_TRUE(log.contains(QStringLiteral("PlateRasterizer: Error rendering plate: ")));
    const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header looks like a PDF but no document follows, so this file exists and fails later
    // than the absent one.
    file.write("%PDF-1.4 this is not a plate");
    file.close();
    EXPECT_FALSE(plateRasterise(broken));
    EXPECT_EQ(PlateRasterizer::cachedKeys(), before);
}

} // namespace qm
