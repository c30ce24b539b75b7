#include "platform/downloader/gunzip_file.h"

#include "support/gzip_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qm {
namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A few kilobytes that unpack to far more than there is room for stop at the first excess, and
// leave the file already in place and no half-written one behind.
TEST(GunzipFileTest, ABombStopsAtItsBoundAndLeavesTheOldFileWhole)
{
    test::TempDir dir;
    const QString source = dir.path() + QStringLiteral("/bomb.gz");
    const QString target = dir.path() + QStringLiteral("/data.db");
    writeBytes(source, test::gzipBytes(QByteArray(8 * 1024 * 1024, '\0')));
    writeBytes(target, QByteArrayLiteral("the installed database"));
    try {
        gunzipFile(source, target, 1024 * 1024);
        FAIL() << "the bomb was unpacked";
    } catch (const GunzipError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("larger than"))) << e.what();
    }
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArrayLiteral("the installed database"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".tmp")));

    // Within its bound (and with the disk's free space as the default bound) it unpacks whole.
    EXPECT_EQ(gunzipFile(source, target, 8 * 1024 * 1024), 8 * 1024 * 1024);
    EXPECT_EQ(gunzipFile(source, target), 8 * 1024 * 1024);
}

} // namespace
} // namespace qm
