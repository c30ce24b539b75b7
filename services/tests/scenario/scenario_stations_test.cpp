// The scenario's stations come from the data pack's aviation database, and from a built-in set
// when there is no pack or it cannot be read.
#include "scenario/scenario_stations.h"

#include "core/database/database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

using namespace qm::services;

// A pack folder whose aviation database holds a few airports.
void writePack(const QString& root, const QString& version)
{
    const QString folder = QDir(root).filePath(QStringLiteral("aviation-data/data-v") + version);
    QDir().mkpath(folder);
    QFile latest(QDir(root).filePath(QStringLiteral("aviation-data/LATEST_DATA_VERSION")));
    ASSERT_TRUE(latest.open(QIODevice::WriteOnly));
    latest.write(version.toUtf8() + '\n');
    latest.close();
    const QString plain = QDir(root).filePath(QStringLiteral("plain.db"));
    {
        const auto db = qm::Database::open(plain);
        db->executeScript(QStringLiteral(
            "CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, latitude REAL, longitude REAL, elevation REAL, control_tower TEXT, status TEXT);"
            "CREATE TABLE runways (id INTEGER PRIMARY KEY, airport_id TEXT, length INTEGER);"
            "INSERT INTO airports VALUES ('SFO', 'KSFO', 'SAN FRANCISCO INTL', 37.619, -122.375, 13, 'Y', 'O');"
            "INSERT INTO airports VALUES ('PAO', 'KPAO', 'PALO ALTO', 37.461, -122.115, 7, 'Y', 'O');"
            "INSERT INTO airports VALUES ('O61', NULL, 'CAMERON AIRPARK', 38.684, -120.987, 1286, 'N', 'O');"
            "INSERT INTO airports VALUES ('SEA', 'KSEA', 'SEATTLE-TACOMA INTL', 47.45, -122.31, 433, 'Y', 'O');"
            "INSERT INTO airports VALUES ('OLD', 'KOLD', 'CLOSED FIELD', 37.0, -121.0, 100, 'N', 'CLOSED');"
            "INSERT INTO runways VALUES (1, 'SFO', 11870), (2, 'PAO', 2443);"
            "CREATE TABLE airways (id TEXT, type TEXT, piece INTEGER, sequence INTEGER, fix_id TEXT, latitude REAL, longitude REAL);"
            "INSERT INTO airways VALUES ('V334', 'V', 1, 10, 'OSI', 37.39, -122.28), ('V334', 'V', 1, 20, 'SUNOL', 37.60, -121.88),"
            " ('V334', 'V', 1, 30, 'SAC', 38.44, -121.55), ('V6', 'V', 1, 10, 'SAC', 38.44, -121.55), ('V6', 'V', 1, 20, 'SWR', 39.18, -120.27),"
            " ('V6', 'V', 1, 30, 'FMG', 39.53, -119.66), ('V25', 'V', 1, 10, 'OSI', 37.39, -122.28), ('V25', 'V', 1, 20, 'PYE', 38.08, -122.87),"
            " ('J80', 'J', 1, 10, 'OSI', 37.39, -122.28), ('J80', 'J', 1, 20, 'FMG', 39.53, -119.66);"));
    }
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    gzFile out = gzopen(QFile::encodeName(QDir(folder).filePath(QStringLiteral("quillmarsh.db.gz"))).constData(), "wb");
    ASSERT_TRUE(out);
    gzwrite(out, bytes.constData(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
}

TEST(ScenarioStations, ThePacksAirportsWithAnIcaoIdInsideTheRegionReport)
{
    QTemporaryDir pack;
    writePack(pack.path(), QStringLiteral("2612.20261201"));
    QString problem;
    const std::vector<ScenarioStation> stations = ScenarioStations::fromPack(pack.path(), ScenarioRegion(), &problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].id, QStringLiteral("KPAO"));
    EXPECT_FALSE(stations[0].forecasts); // a tower, but a short runway
    EXPECT_EQ(stations[1].id, QStringLiteral("KSFO"));
    EXPECT_TRUE(stations[1].forecasts);
    EXPECT_DOUBLE_EQ(stations[1].elevationFt, 13);
}

TEST(ScenarioStations, RouteSearchFollowsThePacksLowAirwaysFromEndToEnd)
{
    QTemporaryDir pack;
    writePack(pack.path(), QStringLiteral("2612.20261201"));
    QString problem;
    AirwayNetwork airways;
    ScenarioStations::fromPack(pack.path(), ScenarioRegion(), &problem, &airways);
    ASSERT_FALSE(airways.isEmpty());
    // Palo Alto to Reno: on at Woodside, down V334 to Sacramento, V6 to Mustang; the jet route
    // and the airway that leads away are left out.
    EXPECT_EQ(airways.route(37.461, -122.115, 39.499, -119.768), QStringLiteral("OSI V334 SAC V6 FMG"));
    EXPECT_EQ(airways.route(37.461, -122.115, 38.09, -122.85), QStringLiteral("OSI V25 PYE"));
    EXPECT_FALSE(airways.route(37.461, -122.115, 45.0, -110.0)); // no airway near the far end
}

TEST(ScenarioStations, WithoutAReadablePackTheBuiltInStationsReport)
{
    QTemporaryDir pack;
    EXPECT_EQ(ScenarioStations::load(pack.path(), ScenarioRegion()).size(), ScenarioStations::builtIn().size());
    // A version naming a folder outside the pack is not followed.
    writePack(pack.path(), QStringLiteral("2612"));
    QFile latest(QDir(pack.path()).filePath(QStringLiteral("aviation-data/LATEST_DATA_VERSION")));
    ASSERT_TRUE(latest.open(QIODevice::WriteOnly));
    latest.write("../../elsewhere\n");
    latest.close();
    QString problem;
    EXPECT_TRUE(ScenarioStations::fromPack(pack.path(), ScenarioRegion(), &problem).empty());
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(ScenarioStations::load(pack.path(), ScenarioRegion()).size(), ScenarioStations::builtIn().size());
}

} // namespace
