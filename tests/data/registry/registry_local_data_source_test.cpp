#include "data/registry/registry_local_data_source_impl.h"

#include "core/database/database.h"

#include "support/data_dir_test.h"
#include "support/run_task.h"
#include "support/sqlite_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::runTask;

class RegistryLocalDataSourceTest : public test::DataDirTest {
protected:
    void installRegistry() const
    {
        const QString path = m_source.databasePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::buildSqliteFile(path, QStringLiteral(R"(
            CREATE TABLE aircraft_registry (icao24 INTEGER, n_number TEXT, registrant, mfr TEXT, model TEXT,
                                            type_aircraft TEXT, year_mfr INTEGER, registrant_type TEXT);
            INSERT INTO aircraft_registry VALUES (10, '12345', NULL, NULL, NULL, NULL, NULL, NULL);
            INSERT INTO aircraft_registry VALUES (10597059, '172SP', 'SKYHAWK FLYERS LLC', 'CESSNA', '172S ', '4', 2005, '3');
            INSERT INTO aircraft_registry VALUES (16, NULL, 'NO MARK', NULL, NULL, NULL, NULL, NULL);
            INSERT INTO aircraft_registry VALUES (17, '17', 42, NULL, NULL, NULL, NULL, NULL);
        )"));
    }
    // Changes the registry behind the data source's back, through a connection of its own.
    void writeRegistry(const QString& sql, const SqlParams& params = {}) const
    {
        Database::open(m_source.databasePath())->execute(sql, params);
    }
    void addRecord(qint64 icao, const QString& nNumber)
    {
        writeRegistry(QStringLiteral("INSERT INTO aircraft_registry (icao24, n_number) VALUES (?, ?)"), {icao, nNumber});
    }
    std::optional<AircraftRegistration> lookup(const QString& text) { return runTask(m_source.lookupByIcao(text)); }

    RegistryLocalDataSourceImpl m_source{dir().path()};
};

TEST_F(RegistryLocalDataSourceTest, FindsARecordByItsHexAddress)
{
    installRegistry();
    const auto record = lookup(QStringLiteral("  a1b2c3 "));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(lookup(QStringLiteral("A1B2C3")), record);
    EXPECT_EQ(record->icao24, QStringLiteral("A1B2C3"));
    EXPECT_EQ(record->tailNumber(), QStringLiteral("N172SP"));
    EXPECT_EQ(record->registrant, QStringLiteral("SKYHAWK FLYERS LLC"));
    EXPECT_TRUE(record->hasRegistrant());
    EXPECT_EQ(record->displayType(), QStringLiteral("Cessna 172S"));
    EXPECT_EQ(record->typeAircraftLabel(), QStringLiteral("Fixed wing single-engine"));
    EXPECT_EQ(record->yearMfr, 2005);
    EXPECT_EQ(record->registrantType, QStringLiteral("3"));

    const auto small = lookup(QStringLiteral("a"));
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->icao24, QStringLiteral("00000A"));
    EXPECT_EQ(small->tailNumber(), QStringLiteral("N12345"));
    EXPECT_EQ(small->registrant, QString());
    EXPECT_FALSE(small->hasRegistrant());
    EXPECT_EQ(small->displayType(), QString());
    EXPECT_EQ(small->yearMfr, std::nullopt);
}

TEST_F(RegistryLocalDataSourceTest, TextThatIsNotHexAnswersNothing)
{
    installRegistry();
    for (const char* text : {"", "   ", "XYZ", "0x0a", "-a", "+a", "a b", "1234567890abcdef0"}) {
        EXPECT_EQ(lookup(QString::fromLatin1(text)), std::nullopt) << text;
    }
}

TEST_F(RegistryLocalDataSourceTest, MissesAreRememberedUntilClose)
{
    installRegistry();
    EXPECT_EQ(lookup(QStringLiteral("ABCDEF")), std::nullopt);
    addRecord(0xABCDEF, QStringLiteral("999ZZ"));
    // Answered from memory: the new row would be found by any second query.
    EXPECT_EQ(lookup(QStringLiteral("abcdef")), std::nullopt);

    // A row without an N-number is a miss, remembered like any other.
    EXPECT_EQ(lookup(QStringLiteral("10")), std::nullopt);
    writeRegistry(QStringLiteral("UPDATE aircraft_registry SET n_number = '16X' WHERE icao24 = 16"));
    EXPECT_EQ(lookup(QStringLiteral("10")), std::nullopt);

    runTask(m_source.close());
    EXPECT_EQ(lookup(QStringLiteral("ABCDEF"))->tailNumber(), QStringLiteral("N999ZZ"));
    EXPECT_EQ(lookup(QStringLiteral("10"))->tailNumber(), QStringLiteral("N16X"));
}

TEST_F(RegistryLocalDataSourceTest, EveryLiveReaderLetsGoOfTheOldRegistryBeforeANewOneReplacesIt)
{
    installRegistry();
    RegistryLocalDataSourceImpl second(dir().path());
    auto gone = std::make_unique<RegistryLocalDataSourceImpl>(dir().path());
    EXPECT_EQ(lookup(QStringLiteral("ABCDEF")), std::nullopt);
    EXPECT_EQ(runTask(second.lookupByIcao(QStringLiteral("ABCDEF"))), std::nullopt);
    gone.reset();

    // The new file is written beside the old one and renamed over it, as an install does.
    const QString staging = m_source.databasePath() + QStringLiteral(".new");
    test::buildSqliteFile(staging, QStringLiteral(R"(
        CREATE TABLE aircraft_registry (icao24 INTEGER, n_number TEXT, registrant, mfr TEXT, model TEXT,
                                        type_aircraft TEXT, year_mfr INTEGER, registrant_type TEXT);
        INSERT INTO aircraft_registry VALUES (11259375, '999ZZ', NULL, NULL, NULL, NULL, NULL, NULL);
    )"));
    RegistryLocalDataSourceImpl::releaseAll();
    ASSERT_TRUE(QFile::remove(m_source.databasePath()));
    ASSERT_TRUE(QFile::rename(staging, m_source.databasePath()));

    EXPECT_EQ(lookup(QStringLiteral("ABCDEF"))->tailNumber(), QStringLiteral("N999ZZ"));
    EXPECT_EQ(runTask(second.lookupByIcao(QStringLiteral("abcdef")))->tailNumber(), QStringLiteral("N999ZZ"));
}

TEST_F(RegistryLocalDataSourceTest, TheLeastRecentlyUsedAnswerLeavesFirst)
{
    installRegistry();
    const auto hex = [](int k) { return QString::number(0x100000 + k, 16); };
    for (int k = 0; k < 128; ++k) {
        EXPECT_EQ(lookup(hex(k)), std::nullopt);
    }
    lookup(hex(0)); // refreshed: now the most recent
    lookup(hex(128)); // the 129th address evicts the least recent, address 1
    addRecord(0x100000, QStringLiteral("100A"));
    addRecord(0x100001, QStringLiteral("100B"));
    EXPECT_EQ(lookup(hex(0)), std::nullopt);                            // still remembered
    EXPECT_EQ(lookup(hex(1))->tailNumber(), QStringLiteral("N100B"));  // asked again
}

TEST_F(RegistryLocalDataSourceTest, NoRegistryOrAFailingQueryIsNotRemembered)
{
    EXPECT_EQ(lookup(QStringLiteral("a")), std::nullopt); // nothing installed yet
    installRegistry();
    EXPECT_EQ(lookup(QStringLiteral("a"))->tailNumber(), QStringLiteral("N12345"));

    // A registrant stored as a number (the column has no type) fails the row; the failure is
    // logged, not remembered.
    EXPECT_EQ(lookup(QStringLiteral("11")), std::nullopt);
    writeRegistry(QStringLiteral("UPDATE aircraft_registry SET registrant = 'FIXED' WHERE icao24 = 17"));
    EXPECT_EQ(lookup(QStringLiteral("11"))->registrant, QStringLiteral("FIXED"));
}

TEST_F(RegistryLocalDataSourceTest, AnUnreadableFileAnswersNothing)
{
    dir().write(QStringLiteral("registry/registry.db"), QByteArray(2048, 'x'));
    EXPECT_EQ(lookup(QStringLiteral("a")), std::nullopt);
    runTask(m_source.close());
    installRegistry();
    EXPECT_EQ(lookup(QStringLiteral("a"))->tailNumber(), QStringLiteral("N12345"));
}

} // namespace
} // namespace qm
