#include "data/plates/plate_picture_store.h"
#include "support/plate_pdf_fixture.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A picture with a pattern in every row, so a row out of place or a damaged byte shows.
QImage storePicture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            row[x] = qRgb((x * 7 + seed) & 0xFF, (y * 13 + seed) & 0xFF, (x ^ y) & 0xFF);
        }
    }
    return image;
}

QStringList storedFiles(const PlatePictureStore& store)
{
    return QDir(store.folder()).entryList({QStringLiteral("*.picture")}, QDir::Files);
}

} // namespace

// A picture comes back with the very pixels kept, only for its key, page and size (or a size
// within the tolerance asked for); the folder stays within its budget, the least recently used
// going first.
TEST(PlatePictureStoreTest, PicturesComeBackExactlyAndTheFolderKeepsToItsBudget)
{
    test::TempDir dir;
    const QSize size(120, 90);
    // Room for the four pictures below (and their headers), not for a fifth.
    const qint64 budget = 200'000;
    PlatePictureStore store(dir.filePath(QStringLiteral("pictures")), budget);
    store.keep(QStringLiteral("a"), 0, storePicture(size, 1));
    store.keep(QStringLiteral("a"), 1, storePicture(size, 2));
    store.keep(QStringLiteral("b"), 0, storePicture(size, 3));
    ASSERT_TRUE(store.find(QStringLiteral("a"), 0, size));
    EXPECT_EQ(*store.find(QStringLiteral("a"), 0, size), storePicture(size, 1));
    EXPECT_EQ(*store.find(QStringLiteral("a"), 1, size), storePicture(size, 2));
    EXPECT_FALSE(store.find(QStringLiteral("a"), 2, size)) << "another page";
    EXPECT_FALSE(store.find(QStringLiteral("c"), 0, size)) << "another file";
    EXPECT_FALSE(store.find(QStringLiteral("a"), 0, QSize(121, 90))) << "another size, no tolerance";
    EXPECT_FALSE(store.find(QString(), 0, size)) << "a file that cannot be read";
    ASSERT_TRUE(store.find(QStringLiteral("a"), 0, QSize(130, 95), 0.1)) << "within the tolerance";
    EXPECT_FALSE(store.find(QStringLiteral("a"), 0, QSize(200, 150), 0.1)) << "beyond it";
    // A picture of another size is chosen only when it is the closest.
    store.keep(QStringLiteral("b"), 0, storePicture(QSize(126, 94), 4));
    EXPECT_EQ(*store.find(QStringLiteral("b"), 0, QSize(127, 95), 0.2), storePicture(QSize(126, 94), 4));

    // Four pictures kept: the one used least recently ("a" page 1, whose file is made the
    // oldest) went.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QString& name : storedFiles(store)) {
        QFile file(QDir(store.folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(old, QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(store.find(QStringLiteral("a"), 0, size));
    ASSERT_TRUE(store.find(QStringLiteral("b"), 0, size));
    ASSERT_TRUE(store.find(QStringLiteral("b"), 0, QSize(126, 94)));
    store.keep(QStringLiteral("c"), 0, storePicture(size, 5));
    EXPECT_LE(store.bytes(), budget);
    EXPECT_FALSE(store.find(QStringLiteral("a"), 1, size));
    EXPECT_TRUE(store.find(QStringLiteral("c"), 0, size));
    EXPECT_TRUE(store.find(QStringLiteral("b"), 0, size));
}

// A picture file cut short, damaged or not ours at all is not used and goes; the next keep
// writes it anew.
TEST(PlatePictureStoreTest, DamagedPictureFilesAreIgnoredAndReplaced)
{
    const QSize size(64, 48);
    struct Damage {
        const char* what;
        std::function<void(QByteArray&)> apply;
    };
    const std::vector<Damage> damages{
        {"cut short in the pixels", [](QByteArray& bytes) { bytes.chop(100); }},
        {"cut short in the header", [](QByteArray& bytes) { bytes.truncate(10); }},
        {"empty", [](QByteArray& bytes) { bytes.clear(); }},
        {"a pixel changed", [](QByteArray& bytes) { bytes[bytes.size() - 7] = char(bytes[bytes.size() - 7] ^ 0x40); }},
        {"longer", [](QByteArray& bytes) { bytes.append(16, 'x'); }},
        {"another kind of file", [](QByteArray& bytes) { bytes.replace(0, 4, "%PDF"); }},
        {"a header claiming a huge picture", [](QByteArray& bytes) {
             // The width follows the magic, version, key (length and UTF-16) and page.
             const int at = 4 + 4 + 4 + 2 + 4;
             bytes[at] = char(0x7F);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        test::TempDir dir;
        PlatePictureStore store(dir.path());
        store.keep(QStringLiteral("k"), 0, storePicture(size, 9));
        const QStringList files = storedFiles(store);
        ASSERT_EQ(files.size(), 1);
        QFile file(dir.filePath(files.front()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        damage.apply(bytes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        EXPECT_FALSE(store.find(QStringLiteral("k"), 0, size));
        EXPECT_FALSE(store.find(QStringLiteral("k"), 0, size, 0.5));
        EXPECT_TRUE(storedFiles(store).isEmpty()) << "the damaged file went";
        store.keep(QStringLiteral("k"), 0, storePicture(size, 9));
        ASSERT_TRUE(store.find(QStringLiteral("k"), 0, size));
        EXPECT_EQ(*store.find(QStringLiteral("k"), 0, size), storePicture(size, 9));
    }
}

// The key follows the file's bytes: a plate replaced by another under the same path, with the
// same size and modification time, is not taken for the old one.
TEST(PlatePictureStoreTest, TheKeyChangesWithTheFilesBytesEvenAtTheSameTimeAndSize)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.pdf"));
    test::writeBarePdf(path, {612, 792});
    const QString before = PlatePictureStore::contentKey(path);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(PlatePictureStore::contentKey(path), before);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    QByteArray bytes = file.readAll();
    // The line's width, 4 → 5: the same length.
    const qsizetype at = bytes.indexOf("4 w");
    ASSERT_GE(at, 0);
    bytes[at] = '5';
    file.seek(0);
    file.write(bytes);
    file.setFileTime(modified, QFileDevice::FileModificationTime);
    file.close();
    const QString after = PlatePictureStore::contentKey(path);
    EXPECT_FALSE(after.isEmpty());
    EXPECT_NE(after, before);
    EXPECT_TRUE(PlatePictureStore::contentKey(dir.filePath(QStringLiteral("missing.pdf"))).isEmpty());

    PlatePictureStore store(dir.filePath(QStringLiteral("pictures")));
    store.keep(before, 0, storePicture({40, 40}, 1));
    const PlatePictureStore::Found found = PlatePictureStore::findFirst(store, path, 0, {{QSize(40, 40), 0.0}});
    EXPECT_EQ(found.key, after);
    EXPECT_FALSE(found.image) << "the old plate's picture";
}

} // namespace qm
