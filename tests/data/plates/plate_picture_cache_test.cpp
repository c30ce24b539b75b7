#include "data/plates/plate_picture_cache.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace qm {
namespace {

QImage platePicture(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// The pictures held stay within the budget, the least recently used going first; a picture is
// found only for its file, page and size.
TEST(PlatePictureCacheTest, PicturesAreFoundByFilePageAndSizeAndTheLeastRecentlyUsedGoFirst)
{
    const QSize size(100, 100);
    const qint64 one = platePicture(size, 0).sizeInBytes();
    PlatePictureCache cache(3 * one);
    cache.insert(QStringLiteral("a"), 0, platePicture(size, 0xFF0000FF));
    cache.insert(QStringLiteral("b"), 0, platePicture(size, 0xFF00FF00));
    cache.insert(QStringLiteral("c"), 0, platePicture(size, 0xFFFF0000));
    EXPECT_EQ(cache.bytes(), 3 * one);
    ASSERT_TRUE(cache.find(QStringLiteral("a"), 0, size));
    EXPECT_EQ(cache.find(QStringLiteral("a"), 0, size)->pixel(5, 5), 0xFF0000FF);
    EXPECT_FALSE(cache.find(QStringLiteral("a"), 1, size)) << "another page";
    EXPECT_FALSE(cache.find(QStringLiteral("a"), 0, QSize(100, 99))) << "another size";
    EXPECT_FALSE(cache.find(QString(), 0, size)) << "a file that is not there";
    // "a" was used last: "b" goes to make room.
    cache.insert(QStringLiteral("d"), 0, platePicture(size, 0xFF000000));
    EXPECT_EQ(cache.count(), 3);
    EXPECT_LE(cache.bytes(), 3 * one);
    EXPECT_TRUE(cache.find(QStringLiteral("a"), 0, size));
    EXPECT_FALSE(cache.find(QStringLiteral("b"), 0, size));
    EXPECT_TRUE(cache.find(QStringLiteral("c"), 0, size));
    EXPECT_TRUE(cache.find(QStringLiteral("d"), 0, size));

    // A picture of the same page and size replaces the one held; one of another size is held
    // beside it (the view's own pixels beside the whole page).
    cache.insert(QStringLiteral("a"), 0, platePicture(size, 0xFFFFFFFF));
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.find(QStringLiteral("a"), 0, size)->pixel(5, 5), 0xFFFFFFFF);
    cache.insert(QStringLiteral("a"), 0, platePicture(QSize(50, 50), 0xFF0000FF));
    EXPECT_TRUE(cache.find(QStringLiteral("a"), 0, size));
    EXPECT_TRUE(cache.find(QStringLiteral("a"), 0, QSize(50, 50)));

    // Nothing larger than the budget is held, and a smaller budget lets the oldest go.
    cache.insert(QStringLiteral("e"), 0, platePicture(QSize(400, 400), 0));
    EXPECT_FALSE(cache.find(QStringLiteral("e"), 0, QSize(400, 400)));
    cache.setBudget(one);
    EXPECT_LE(cache.bytes(), one);
    EXPECT_EQ(cache.count(), 1);
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0);
    EXPECT_EQ(cache.count(), 0);
}

// A view of another size takes the page's picture closest to its own whose sides are each within
// the tolerance; its own size when held; never another file's or page's.
TEST(PlatePictureCacheTest, TheClosestPictureWithinTheToleranceIsFound)
{
    PlatePictureCache cache;
    cache.insert(QStringLiteral("a"), 0, platePicture(QSize(100, 130), 0xFF0000FF));
    cache.insert(QStringLiteral("a"), 0, platePicture(QSize(110, 142), 0xFF00FF00));
    cache.insert(QStringLiteral("a"), 0, platePicture(QSize(400, 520), 0xFFFF0000));
    cache.insert(QStringLiteral("a"), 1, platePicture(QSize(104, 135), 0xFF000000));
    cache.insert(QStringLiteral("b"), 0, platePicture(QSize(104, 135), 0xFF000000));
    struct Case {
        QSize wanted;
        std::optional<QSize> found;
    };
    for (const Case& c : {Case{{100, 130}, QSize(100, 130)}, Case{{104, 135}, QSize(100, 130)}, Case{{108, 140}, QSize(110, 142)},
                          Case{{130, 169}, QSize(110, 142)}, Case{{140, 182}, std::nullopt}, Case{{390, 500}, QSize(400, 520)},
                          Case{{100, 200}, std::nullopt}}) {
        const std::optional<QImage> found = cache.findClosest(QStringLiteral("a"), 0, c.wanted, 0.2);
        EXPECT_EQ(found ? std::optional<QSize>(found->size()) : std::nullopt, c.found) << c.wanted.width() << "x" << c.wanted.height();
    }
    EXPECT_FALSE(cache.findClosest(QStringLiteral("c"), 0, QSize(104, 135), 0.2)) << "another file";
    EXPECT_FALSE(cache.findClosest(QString(), 0, QSize(104, 135), 0.2)) << "a file that is not there";
}

// A plate replaced under the same path by a new cycle's is filed apart from the old one's
// pictures, whether its time or its size differs; a missing file is filed nowhere.
TEST(PlatePictureCacheTest, AFileReplacedUnderTheSamePathHasAnotherIdentity)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("plate.pdf"), QByteArray("%PDF-1.4 first"));
    const QString first = PlatePictureCache::fileIdentity(path);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(PlatePictureCache::fileIdentity(path), first);
    EXPECT_TRUE(PlatePictureCache::fileIdentity(dir.filePath(QStringLiteral("gone.pdf"))).isEmpty());
    EXPECT_TRUE(PlatePictureCache::fileIdentity(dir.filePath(QString())).isEmpty()) << "a folder";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    file.write("%PDF-1.4 other"); // same size
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(written.addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    const QString retimed = PlatePictureCache::fileIdentity(path);
    EXPECT_NE(retimed, first);

    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(" longer");
    ASSERT_TRUE(file.flush());
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written.addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_NE(PlatePictureCache::fileIdentity(path), retimed) << "same time, another size";
}

} // namespace qm
