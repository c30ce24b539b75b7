// The data downloads against the real quillmarsh-services' data host.
#include "data/downloads/data_download_service.h"

#include "core/utils/clock.h"
#include "downloads_fixture.h"
#include "support/local_services.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace qm {
namespace {

// Creates the parent folders first, because QFile::open does not make missing directories. It has
// to return void, since a failing ASSERT_ macro returns without a value and leaves only this
// helper, not the test that called it.
void writePackFile(const QString& pack, const QString& relative, const QByteArray& bytes)
{
    const QString path = QDir(pack).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes are flushed when the QFile is destroyed at the end of this function, so they are
    // on disk before the service asks the host for them.
    file.write(bytes);
}

TEST(DataDownloadLocalServicesTest, TheLatestManifestAndItsDatabaseComeFromThePackFolder)
{
    test::LocalServices services;
    QString output;
    ASSERT_TRUE(services.start({}, &output)) << output.toStdString();
    test::TempDir dir;
    test::TempDir temp;
    SystemClock clock;
    const QByteArray db = test::aviationDatabaseBytes(dir, QStringLiteral("KLOC"));
    const QByteArray gz = test::gzipBytes(db);
    writePackFile(services.packDir(), QStringLiteral("aviation-data/LATEST_DATA_VERSION"), "2612\n");
    // The size and digest describe the compressed bytes, not the database inside. The folder name
    // must be "data-v" plus the text of the version file, here data-v2612.
    writePackFile(services.packDir(), QStringLiteral("aviation-data/data-v2612/data-manifest.json"),
                  QByteArray(R"({"version":"2612","generated":"2026-12-01T06:30:00Z","effective_date":"2026-12-03T09:00:00Z",)"
                             R"("expiration_date":"2026-12-31T09:00:00Z","files":{"aviation":{"filename":"db.gz","size_bytes":)")
                      + QByteArray::number(gz.size()) + R"(,"sha256":")" + test::sha256Hex(gz).toLatin1() + R"("}}})");
    writePackFile(services.packDir(), QStringLiteral("aviation-data/data-v2612/db.gz"), gz);

    DataDownloadService service(services.url(QStringLiteral("data")), dir.path(), temp.path(), clock);
    // The version file ends in a newline that has to be trimmed, or the manifest address built
    // from it would not match the folder.
    EXPECT_EQ(test::runTask(service.getLatestVersion()), QStringLiteral("2612"));
    const std::optional<DataManifest> manifest = test::runTask(service.fetchLatestDataManifest());
    ASSERT_TRUE(manifest.has_value());
    ASSERT_TRUE(manifest->aviationDatabase());
    // The manifest names no base address, so the link is derived from the release folder it was
    // read from.
    const QString url = manifest->getDownloadUrl(manifest->aviationDatabase()->filename);
    EXPECT_EQ(url, services.url(QStringLiteral("data")) + QStringLiteral("/quillmarsh-data/aviation-data/data-v2612/db.gz"));

    const QString target = QDir(service.getDataDirectory()).filePath(QStringLiteral("aviation.db"));
    // The digest is checked against the downloaded gzip data, while the file compared below holds
    // the unpacked database.
    test::runTask(service.downloadAndDecompressDatabase(target, manifest->aviationDatabase()->sha256, url, [](const DownloadProgress&) { return true; }));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), db);
    // A missing version file is no version.
    EXPECT_EQ(test::runTask(service.getLatestFboVersion()), std::nullopt);
}

} // namespace
} // namespace qm
