/*
 * Tests the repository that joins downloading, importing the aviation database and keeping the
 * record of installed data, using real parts over a fake HTTP server and a clock set by hand. Each
 * database built here holds its own airport id, so asking for that id tells which database is in
 * use. The fixture first installs KOLD; a test then serves or places another database, runs one
 * repository operation and compares both the answering airport and the stored record. The
 * recurring rule is that database and record change together or not at all.
 */
#include "data/downloads/data_repository_impl.h"

#include "core/database/row.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/aviation/database_helper.h"
#include "data/downloads/data_download_service.h"
#include "data/downloads/installed_data_store.h"
#include "support/run_task.h"
#include "support/time_zone_override.h"

#include "downloads_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QJsonDocument>

namespace qm {
namespace {

// 2025-01-22 01:00 UTC.
constexpr qint64 kRepositoryNowMs = 1'737'507'600'000;

// The order of the members matters, since each is built from ones declared above it: the record
// store needs the preferences, the download service needs the address of a listening server, and
// the repository needs all of them. Destruction runs the other way round, so the repository goes
// first.
class DataRepositoryImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(listening);
        // The installed cycle answers with its own airport.
        const QString source = dir.filePath(QStringLiteral("old_source.db"));
        // The file is closed before the import reads it, because buffered bytes might otherwise
        // still be missing from the source.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::aviationDatabaseBytes(dir, QStringLiteral("KOLD")));
        file.close();
        test::runTask(database.importDatabase(source));
    }
    void TearDown() override { server.waitUntilQuiet(); }

    // Reads through the same helper the repository imports into, so the answer comes from
    // whichever database is in use now. The row is dereferenced unchecked, which relies on the
    // airports table having an entry.
    QString answeringAirport()
    {
        // The helper comes in as a parameter because coroutine parameters are copied into the
        // coroutine's frame, whereas captures stay in the lambda object and must not be used after
        // it is gone.
        auto read = [](DatabaseHelper* db) -> QCoro::Task<QString> {
            Database* conn = co_await db->database();
            co_return conn->queryOne(QStringLiteral("SELECT id FROM airports"))->text(QStringLiteral("id"));
        };
        return test::runTask(read(&database));
    }

    // Serves a new cycle's database (or other bytes) and answers its manifest.
    DataManifest serveCycle(const QString& version, const QByteArray& gz, const QString& sha)
    {
        // The digest is passed separately from the bytes, so a caller can announce one that does
        // not match them.
        server.on("GET", QStringLiteral("/files/%1.gz").arg(version), test::FakeHttpServer::Response{200, gz, {}});
        return DataManifest::fromJson(QJsonDocument::fromJson(test::manifestJson(version, server.baseUrl(), version + ".gz", sha)).object(),
                                      QString());
    }

    // Returns the reported fractions in order. A failed download does not throw but ends the list
    // with -1.0.
    std::vector<double> download(const DataManifest& manifest)
    {
        std::vector<double> fractions;
        test::runTask(repository.downloadAviationData(manifest, [&](double f) { fractions.push_back(f); }));
        return fractions;
    }

    test::TempDir dir;
    test::TempDir temp;
    test::FakeHttpServer server;
    // Listening before the services below take its address.
    const bool listening = server.start();
    ManualClock clock{kRepositoryNowMs};
    PreferencesStore preferences{dir.filePath(QStringLiteral("preferences.json"))};
    InstalledDataStore installed{preferences};
    DatabaseHelper database{dir.path()};
    DataDownloadService downloads{server.baseUrl(), dir.path(), temp.path(), clock};
    DataRepositoryImpl repository{downloads, database, installed, clock};
};

TEST_F(DataRepositoryImplTest, RecordReadsFromTheRealPreferencesStore)
{
    // A store without a record is a success with an empty record, not a failure.
    EXPECT_EQ(test::runTask(repository.getInstalledData()).value(), InstalledData{});

    InstalledData data;
    data.aviationDataVersion = QStringLiteral("2501");
    ASSERT_TRUE(test::runTask(repository.saveInstalledData(data)).isSuccess());
    const QString text = *preferences.getString(QStringLiteral("installed_data"));
    // Unset fields are written as explicit nulls and the keys keep a fixed order, so the text can
    // be compared at both ends.
    EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"aviation_data_version":"2501","aviation_data_installed":null,)")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"("active_registry_data":null,"pending_registry_data":null})")));
    // A second store opened on the same file must see the same text, which shows that saving
    // reached the disk and not just memory.
    EXPECT_EQ(PreferencesStore(preferences.filePath()).getString(QStringLiteral("installed_data")), text);

    // This entry lacks its cycle_id. The whole read must then fail and name the missing key,
    // rather than drop the entry or pass as an empty record.
    preferences.setString(QStringLiteral("installed_data"),
                          QStringLiteral(R"({"active_fbo_data":{"version":"7","effective_date":"2025-01-01T00:00:00Z",)"
                                         R"("expiration_date":"2025-02-01T00:00:00Z","downloaded_at":"2025-01-01T00:00:00Z",)"
                                         R"("status":"active","file_path":""}})"));
    const Result<InstalledData> broken = test::runTask(repository.getInstalledData());
    ASSERT_TRUE(broken.isFailure());
    EXPECT_EQ(broken.failure().kind(), FailureKind::cache);
    EXPECT_TRUE(broken.failure().message().contains(QStringLiteral("cycle_id")));

    // An empty cycle_id is accepted where a missing one was not, and the status "superseded" is
    // read as pending instead of failing the read.
    preferences.setString(QStringLiteral("installed_data"),
                          QStringLiteral(R"({"active_fbo_data":{"version":"7","cycle_id":"","effective_date":"2025-01-01T00:00:00Z",)"
                                         R"("expiration_date":"2025-02-01T00:00:00Z","downloaded_at":"2025-01-01T00:00:00Z",)"
                                         R"("status":"superseded","file_path":""}})"));
    EXPECT_EQ(test::runTask(repository.getInstalledData()).value().activeFboData->status, DataVersionStatus::pending);
}

TEST_F(DataRepositoryImplTest, DownloadReportsPhasesImportsAndRecordsOnlyVersionAndTime)
{
    InstalledData before;
    before.aviationDataVersion = QStringLiteral("2412");
    before.vfrChartsVersion = QStringLiteral("3");
    // The charts version is there to be preserved: a download that rewrote the record from scratch
    // would lose it.
    installed.write(before);
    const QByteArray gz = test::gzipBytes(test::aviationDatabaseBytes(dir, QStringLiteral("KNEW")));
    const std::vector<double> fractions = download(serveCycle(QStringLiteral("2501"), gz, test::sha256Hex(gz)));

    // Taking end() - 4 below is valid only with at least four entries, so this check is fatal.
    ASSERT_GE(fractions.size(), 4u);
    EXPECT_EQ(std::vector<double>(fractions.end() - 4, fractions.end()), (std::vector<double>{0.8, 0.85, 0.95, 1.0}));
    EXPECT_EQ(answeringAirport(), QStringLiteral("KNEW"));
    // Starting from a copy of the old record and changing two fields makes the comparison fail if
    // the download touches any other field.
    InstalledData expected = before;
    expected.aviationDataVersion = QStringLiteral("2501");
    // The manual clock has not moved since the download, so the recorded time can be compared
    // exactly.
    expected.aviationDataInstalled = clock.now().toLocalTime();
    EXPECT_EQ(installed.readOrEmpty(), expected);
}

TEST_F(DataRepositoryImplTest, AFailureAtAnyStepKeepsTheOldDatabaseAndRecord)
{
    InstalledData before;
    before.aviationDataVersion = QStringLiteral("2412");
    installed.write(before);
    // The raw text is kept, not the parsed record, so that even a rewrite with equal meaning would
    // show up.
    const QString recordBefore = *preferences.getString(QStringLiteral("installed_data"));
    const QByteArray goodGz = test::gzipBytes(test::aviationDatabaseBytes(dir, QStringLiteral("KNEW")));
    QByteArray corruptGz = goodGz;
    // A gzip stream ends in eight bytes, four of CRC-32 and four of length, so the sixth byte from
    // the end lies within the CRC. XOR with a value other than zero is certain to change it.
    corruptGz[corruptGz.size() - 6] = static_cast<char>(corruptGz[corruptGz.size() - 6] ^ 0x5a); // breaks the CRC
    // This is a valid gzip stream whose content lacks the SQLite header, so it gets through
    // checksum and unpacking and fails only at the import.
    const QByteArray notSqliteGz = test::gzipBytes(QByteArray(4096, 'x'));
    enum class Step { transfer, checksum, gunzip, import, recordWrite };
    struct Case {
        Step step;
        QByteArray gz;
        QString sha;
    };
    // Each case passes the steps before its own. The corrupt and the non-SQLite bytes therefore
    // come with their own matching digests, and only the checksum case announces a wrong one.
    const Case cases[] = {
        {Step::transfer, goodGz, test::sha256Hex(goodGz)},
        {Step::checksum, goodGz, QString(64, QLatin1Char('f'))},
        {Step::gunzip, corruptGz, test::sha256Hex(corruptGz)},
        {Step::import, notSqliteGz, test::sha256Hex(notSqliteGz)},
        {Step::recordWrite, goodGz, test::sha256Hex(goodGz)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        DataManifest manifest = serveCycle(QStringLiteral("2501"), c.gz, c.sha);
        // Has to follow serveCycle, which registers a 200 answer for the same address that this
        // 503 replaces.
        if (c.step == Step::transfer) {
            server.on("GET", QStringLiteral("/files/2501.gz"), test::FakeHttpServer::Response::text("busy", 503));
        }
        // This has to remain the last case, because the directory is not removed again and would
        // keep later cases from saving their record.
        if (c.step == Step::recordWrite) {
            // The preferences file cannot be replaced any more: a directory stands in its way.
            QFile::remove(preferences.filePath());
            // The file had to be removed first, since a directory cannot be created under a name
            // that a file still holds.
            QDir().mkpath(preferences.filePath());
        }
        const std::vector<double> fractions = download(manifest);
        ASSERT_FALSE(fractions.empty());
        EXPECT_EQ(fractions.back(), -1.0);
        // The failure is reported exactly once, whichever step it came from.
        EXPECT_EQ(std::count(fractions.begin(), fractions.end(), -1.0), 1);
        // In the recordWrite case the downloaded database is good, so KOLD here means that a
        // record that cannot be saved also keeps the new database from staying in use.
        EXPECT_EQ(answeringAirport(), QStringLiteral("KOLD"));
        EXPECT_EQ(preferences.getString(QStringLiteral("installed_data")), recordBefore);
        EXPECT_TRUE(QDir(temp.path()).isEmpty());
    }
}

// A download that ends after the app's aviation database was torn down (a quit while it was on
// its way), and a delete asked for then: both fail as closed, and the record still names the
// database that was installed.
TEST_F(DataRepositoryImplTest, AfterTheAviationDatabaseIsGoneADownloadAndADeleteFailAsClosed)
{
    InstalledData before;
    before.aviationDataVersion = QStringLiteral("2412");
    installed.write(before);
    const QString recordBefore = *preferences.getString(QStringLiteral("installed_data"));
    // This repository gets a helper of its own in another folder, which can be destroyed while the
    // fixture's database stays open. The repository has to notice that the helper is gone instead
    // of using it.
    auto helper = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("gone")));
    DataRepositoryImpl orphaned{downloads, *helper, installed, clock};
    helper.reset();

    const QByteArray gz = test::gzipBytes(test::aviationDatabaseBytes(dir, QStringLiteral("KNEW")));
    std::vector<double> fractions;
    test::runTask(orphaned.downloadAviationData(serveCycle(QStringLiteral("2501"), gz, test::sha256Hex(gz)),
                                                [&](double f) { fractions.push_back(f); }));
    // The server delivers a good file with a matching digest, so the closing -1.0 comes from the
    // missing database and not from the transfer.
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), -1.0);
    EXPECT_EQ(preferences.getString(QStringLiteral("installed_data")), recordBefore);

    // Deleting has no progress callback, so here the failure comes back in the result. The record
    // must stay, as the data it names was not deleted.
    const Result<void> deleted = test::runTask(orphaned.deleteAllData());
    ASSERT_TRUE(deleted.isFailure());
    EXPECT_EQ(deleted.failure().message(), QStringLiteral("the aviation database is closed"));
    EXPECT_EQ(preferences.getString(QStringLiteral("installed_data")), recordBefore);
    EXPECT_EQ(answeringAirport(), QStringLiteral("KOLD"));
}

TEST_F(DataRepositoryImplTest, UpdateAvailabilityComparesVersionsAsText)
{
    struct Case {
        std::optional<QString> installedVersion;
        QString latest;
        bool available;
    };
    // Text is compared character by character: "2501" follows "2412" because 5 is greater than 4
    // in the second place, but "10" sorts before "9" and counts as no update. With nothing
    // installed, any version is an update.
    const Case cases[] = {
        {QStringLiteral("2412"), QStringLiteral("2501"), true},
        {QStringLiteral("9"), QStringLiteral("10"), false},
        {std::nullopt, QStringLiteral("1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest.toStdString());
        InstalledData data;
        data.aviationDataVersion = c.installedVersion;
        installed.write(data);
        server.on("GET", "/quillmarsh-data/aviation-data/LATEST_DATA_VERSION", test::FakeHttpServer::Response::text(c.latest.toUtf8()));
        server.on("GET", QStringLiteral("/quillmarsh-data/aviation-data/data-v%1/data-manifest.json").arg(c.latest),
                  test::FakeHttpServer::Response::json(test::manifestJson(c.latest, server.baseUrl(), "x.gz", "00")));
        const Result<bool> result = test::runTask(repository.isAviationDataUpdateAvailable());
        ASSERT_TRUE(result.isSuccess());
        EXPECT_EQ(result.value(), c.available);
    }
    // A version that cannot be fetched gives a failure, which callers can tell apart from a
    // successful "no update".
    EXPECT_FALSE(test::runTask(repository.isChartsUpdateAvailable()).isSuccess()); // no charts version on the host
}

TEST_F(DataRepositoryImplTest, ActivationWaitsForTheEffectiveDay)
{
    // Effectiveness is decided by calendar day, so the result would depend on the machine's time
    // zone if it were not pinned.
    const test::TimeZoneOverride zone("UTC");
    const QByteArray pendingDb = test::aviationDatabaseBytes(dir, QStringLiteral("KPRE"));
    // Asking for the versioned folder also creates it, and the open below depends on that.
    const QString pendingPath = QDir(downloads.getVersionedDataDirectory(QStringLiteral("2502"))).filePath(QStringLiteral("aviation.db"));
    QFile file(pendingPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pendingDb);
    file.close();
    struct Case {
        qint64 effectiveInSeconds;
        std::optional<QString> failure;
    };
    // The clock stands at 01:00 on 22 January. Adding 25 hours gives 02:00 on the 23rd, one day
    // ahead and refused; adding 20 hours stays on the 22nd and is allowed. The refused case has to
    // come first, because activation replaces KOLD, which that case expects to find.
    const Case cases[] = {
        {25 * 3600, QStringLiteral("Pending data not yet effective (1 days)")},
        {20 * 3600, std::nullopt}, // 21:00 the same day, before the hour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effectiveInSeconds);
        InstalledData data;
        data.aviationDataVersion = QStringLiteral("2501");
        data.pendingAviationData = InstalledDataVersion{QStringLiteral("2502"), QStringLiteral("c2502"), clock.now().addSecs(c.effectiveInSeconds),
                                                        clock.now().addDays(40), clock.now(), DataVersionStatus::downloaded, pendingPath};
        installed.write(data);
        const Result<void> result = test::runTask(repository.activatePendingData(QStringLiteral("aviation")));
        if (c.failure) {
            ASSERT_TRUE(result.isFailure());
            EXPECT_EQ(result.failure().message(), *c.failure);
            // A refusal leaves the pending entry in place, so the activation can be tried again
            // once the day has come.
            EXPECT_EQ(installed.readOrEmpty(), data);
            EXPECT_EQ(answeringAirport(), QStringLiteral("KOLD"));
        } else {
            ASSERT_TRUE(result.isSuccess());
            const InstalledData after = installed.readOrEmpty();
            // Activation moves the entry as a whole: the plain version field follows it, the
            // pending slot empties, and the active slot holds it with a new status.
            EXPECT_EQ(after.aviationDataVersion, QStringLiteral("2502"));
            EXPECT_FALSE(after.pendingAviationData.has_value());
            EXPECT_EQ(after.activeAviationData->status, DataVersionStatus::active);
            EXPECT_EQ(answeringAirport(), QStringLiteral("KPRE"));
        }
    }
}

TEST_F(DataRepositoryImplTest, CleanupDeletesOnlyVersionsNothingNames)
{
    // Calling for the folder is enough to create it, so three installed versions exist although
    // none holds a database.
    for (const QString& v : {QStringLiteral("2413"), QStringLiteral("2501"), QStringLiteral("2502")}) {
        downloads.getVersionedDataDirectory(v);
    }
    InstalledData data;
    data.aviationDataVersion = QStringLiteral("2501");
    // Being named as pending is what protects 2502, even though its expiry equals the current
    // time. 2501 is protected by the plain version field, which leaves 2413 as the one to delete.
    data.pendingAviationData = InstalledDataVersion{QStringLiteral("2502"), QString(), clock.now(), clock.now(), clock.now(),
                                                    DataVersionStatus::downloaded, QString()};
    installed.write(data);
    const Result<QStringList> deleted = test::runTask(repository.cleanupExpiredData());
    ASSERT_TRUE(deleted.isSuccess());
    EXPECT_EQ(deleted.value(), QStringList{"2413"});
    EXPECT_EQ(downloads.listInstalledVersions(), (QStringList{"2502", "2501"}));
}

TEST_F(DataRepositoryImplTest, DeleteAllFreesChartsAndKeepsRecordsOfFilesThatStay)
{
    bool released = false;
    // Starts as true so that the check below fails if the hook never ran.
    bool lockedWhileReleasing = true;
    // The map's answer may take its time: the record's other writers must not wait behind it.
    repository.setChartReleaseHook([this, &released, &lockedWhileReleasing]() -> QCoro::Task<void> {
        released = true;
        // Samples the record's lock from inside the hook, the one moment at which it has to be
        // free.
        lockedWhileReleasing = installed.mutex().isLocked();
        co_return;
    });
    QFile chart(QDir(downloads.getChartsDirectory()).filePath(QStringLiteral("vfr_sectionals.mbtiles")));
    ASSERT_TRUE(chart.open(QIODevice::WriteOnly));
    chart.close();
    InstalledData data;
    data.aviationDataVersion = QStringLiteral("2501");
    data.vfrChartsVersion = QStringLiteral("4");
    // The terrain file lies outside the two folders that are deleted, so its entry must survive
    // while the aviation and charts versions are cleared.
    data.activeTerrainData = InstalledDataVersion{QStringLiteral("1.0"), QString(), clock.now(), clock.now(), clock.now(),
                                                  DataVersionStatus::active, dir.filePath(QStringLiteral("terrain/terrain.db"))};
    installed.write(data);

    ASSERT_TRUE(test::runTask(repository.deleteAllData()).isSuccess());
    EXPECT_TRUE(released);
    EXPECT_FALSE(lockedWhileReleasing);
    // The folders themselves have to go, not just the files in them.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("charts"))).exists());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("aviation_data"))).exists());
    InstalledData kept;
    kept.activeTerrainData = data.activeTerrainData;
    EXPECT_EQ(installed.readOrEmpty(), kept);
}

} // namespace
} // namespace qm
