#include "core/database/database.h"
#include "support/row_read_outcome.h"
#include "data/aviation/airport_model.h"

#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <unordered_set>

namespace qm {

namespace {

Row airportRow(std::vector<std::pair<QString, SqlValue>> extra = {})
{
    Row row({{QStringLiteral("id"), QStringLiteral("APA")},
             {QStringLiteral("latitude"), 39.5701},
             {QStringLiteral("longitude"), -104.8493}});
    for (auto& [column, value] : extra) {
        row.set(column, std::move(value));
    }
    return row;
}

} // namespace

TEST(AirportModelTest, DefaultsForAMinimalRow)
{
    const AirportModel airport = AirportModel::fromMap(airportRow());
    EXPECT_EQ(airport.id, QStringLiteral("APA"));
    EXPECT_EQ(airport.name, QStringLiteral("Unknown"));
    EXPECT_EQ(airport.city, QString());
    EXPECT_EQ(airport.state, QString());
    EXPECT_EQ(airport.country, QStringLiteral("US"));
    EXPECT_EQ(airport.elevation, 0);
    EXPECT_EQ(airport.icaoId, std::nullopt);
    EXPECT_FALSE(airport.hasControlTower);
    EXPECT_EQ(airport.toString(), QStringLiteral("Airport(APA: Unknown)"));
}

TEST(AirportModelTest, FlagsAndAlternativeColumns)
{
    const struct {
        SqlValue controlTower;
        SqlValue hasControlTower;
        bool expected;
    } towers[] = {
        {nullptr, QStringLiteral("y"), true},
        {0, 1, false}, // the first column is not null, so it decides
        {1, nullptr, true},
        {QStringLiteral("Y"), nullptr, true},
        {QStringLiteral("YES"), nullptr, false},
        {QStringLiteral("Y "), nullptr, false},
        {1.0, nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const auto& c : towers) {
        const AirportModel airport = AirportModel::fromMap(
            airportRow({{QStringLiteral("control_tower"), c.controlTower}, {QStringLiteral("has_control_tower"), c.hasControlTower}}));
        EXPECT_EQ(airport.hasControlTower, c.expected)
            << c.controlTower.toDisplayString().toStdString() << " / " << c.hasControlTower.toDisplayString().toStdString();
    }

    const AirportModel airport = AirportModel::fromMap(airportRow({
        {QStringLiteral("facility_type"), nullptr},
        {QStringLiteral("type"), QStringLiteral("AIRPORT")},
        {QStringLiteral("ownership_type"), QStringLiteral("PU")},
        {QStringLiteral("ownership"), QStringLiteral("PR")},
        {QStringLiteral("landing_fee"), QStringLiteral("y")},
        {QStringLiteral("intl_entry"), QStringLiteral("N")},
        {QStringLiteral("customs_landing_rights"), 1},
    }));
    EXPECT_EQ(airport.type, QStringLiteral("AIRPORT"));
    EXPECT_EQ(airport.ownership, QStringLiteral("PU"));
    EXPECT_TRUE(airport.hasLandingFee);
    EXPECT_FALSE(airport.isInternationalEntry);
    EXPECT_TRUE(airport.hasCustomsRights);
}

TEST(AirportModelTest, MagneticVariationText)
{
    const struct {
        SqlValue value;
        std::optional<QString> expected;
    } cases[] = {
        {12.34, QStringLiteral("12.3°")},
        {0, QStringLiteral("0.0°")},
        {-8.25, QStringLiteral("-8.3°")},
        {QStringLiteral("12E"), QStringLiteral("12E")},
        {QByteArray("12"), std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AirportModel::fromMap(airportRow({{QStringLiteral("magnetic_variation"), c.value}})).magneticVariation, c.expected)
            << c.value.toDisplayString().toStdString();
    }
}

TEST(AirportModelTest, WrongKindFailsTheWholeRowNamingTheColumn)
{
    const struct {
        const char* column;
        SqlValue value;
    } cases[] = {
        {"id", nullptr},
        {"id", 42},
        {"latitude", QStringLiteral("39.57")},
        {"longitude", nullptr},
        {"name", 5},
        {"elevation", QStringLiteral("5885")},
        {"traffic_pattern_alt", QStringLiteral("1000 AGL")},
        {"based_jet", QByteArray("3")},
        {"facility_type", 1}, // a wrong first column is not passed over for the second
        {"icao_id", 3.5},
    };
    for (const auto& c : cases) {
        Row row = airportRow({{QStringLiteral("type"), QStringLiteral("AIRPORT")}});
        row.set(QString::fromLatin1(c.column), c.value);
        try {
            AirportModel::fromMap(row);
            ADD_FAILURE() << c.column << " accepted " << c.value.toDisplayString().toStdString();
        } catch (const RowTypeError& e) {
            EXPECT_EQ(e.column(), QString::fromLatin1(c.column));
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(c.column))) << e.what();
        }
    }
}

TEST(AirportModelTest, ReadsStorageClassesFromSqlite)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("aviation.db"));
    // Loosely typed columns, as in the downloaded database: each value keeps the kind it was
    // stored with.
    test::buildSqliteFile(path, QStringLiteral(R"(
        CREATE TABLE airports (id, icao_id, name, city, state, latitude, longitude, elevation, control_tower,
                               magnetic_variation, traffic_pattern_alt, based_single_engine);
        INSERT INTO airports VALUES ('APA', 'KAPA', 'Centennial', 'Denver', 'CO', 39.5701, -104.8493, 5885.6, 'Y', 8.0, 1000, 182);
        INSERT INTO airports VALUES ('BAD', NULL, 'Broken', '', '', 'north', -104.0, 0, 'N', NULL, NULL, NULL);
    )"));
    auto db = Database::open(path, Database::OpenMode::readOnly);
    const auto rows = db->query(QStringLiteral("SELECT * FROM airports ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);

    const AirportModel apa = AirportModel::fromMap(rows[0]);
    EXPECT_EQ(apa.icaoId, QStringLiteral("KAPA"));
    EXPECT_EQ(apa.elevation, 5885) << "a real elevation is truncated";
    EXPECT_TRUE(apa.hasControlTower);
    EXPECT_EQ(apa.magneticVariation, QStringLiteral("8.0°"));
    EXPECT_EQ(apa.trafficPatternAltitude, 1000);
    EXPECT_EQ(apa.basedSingleEngine, 182);

    try {
        AirportModel::fromMap(rows[1]);
        FAIL() << "a latitude of text was accepted";
    } catch (const RowTypeError& e) {
        EXPECT_EQ(e.column(), QStringLiteral("latitude"));
    }
}

TEST(AirportModelTest, JsonCarriesEveryField)
{
    const AirportModel airport = AirportModel::fromMap(airportRow({
        {QStringLiteral("icao_id"), QStringLiteral("KAPA")},
        {QStringLiteral("name"), QStringLiteral("Centennial")},
        {QStringLiteral("elevation"), 5885},
        {QStringLiteral("control_tower"), QStringLiteral("Y")},
        {QStringLiteral("magnetic_variation"), 8.0},
        {QStringLiteral("traffic_pattern_alt"), 6885},
        {QStringLiteral("fuel_types"), QStringLiteral("100LL,A")},
        {QStringLiteral("based_jet"), 51},
    }));
    const QJsonObject json = airport.toJson();
    const QStringList expectedKeys = {
        "id", "icaoId", "name", "city", "state", "country", "latitude", "longitude", "elevation", "type", "ownership",
        "hasControlTower", "artccId", "fssId", "magneticVariation", "trafficPatternAltitude", "unicom", "ctaf",
        "managerPhone", "ownerPhone", "fuelTypes", "airframeRepair", "powerplantRepair", "bottledOxygen", "bulkOxygen",
        "hasLandingFee", "isInternationalEntry", "hasCustomsRights", "basedSingleEngine", "basedMultiEngine", "basedJet",
        "basedHelicopter", "basedGlider", "basedMilitary", "basedUltralight", "transientStorage", "otherServices"};
    QStringList keys = json.keys();
    QStringList sortedExpected = expectedKeys;
    keys.sort();
    sortedExpected.sort();
    EXPECT_EQ(keys, sortedExpected);

    EXPECT_EQ(json.value(QLatin1String("latitude")).toDouble(), 39.5701);
    EXPECT_EQ(json.value(QLatin1String("elevation")).toInt(), 5885);
    EXPECT_EQ(json.value(QLatin1String("hasControlTower")).toBool(), true);
    EXPECT_EQ(json.value(QLatin1String("magneticVariation")).toString(), QStringLiteral("8.0°"));
    EXPECT_EQ(json.value(QLatin1String("basedJet")).toInt(), 51);
    EXPECT_TRUE(json.value(QLatin1String("basedGlider")).isNull());
    EXPECT_TRUE(json.value(QLatin1String("type")).isNull());
    EXPECT_EQ(json.value(QLatin1String("fuelTypes")).toString(), QStringLiteral("100LL,A"));
}

TEST(AirportModelTest, EqualityAndHashIgnoreAdministrativeTexts)
{
    const Airport base = AirportModel::fromMap(airportRow({{QStringLiteral("name"), QStringLiteral("Centennial")}}));
    Airport moved = base;
    moved.artccId = QStringLiteral("ZDV");
    moved.fssId = QStringLiteral("DEN");
    moved.magneticVariation = QStringLiteral("8.0°");
    EXPECT_EQ(base, moved);
    EXPECT_EQ(qHash(base), qHash(moved));
    EXPECT_EQ(std::hash<Airport>()(base), std::hash<Airport>()(moved));

    Airport renamed = base;
    renamed.name = QStringLiteral("Arapahoe County");
    Airport towered = base;
    towered.hasControlTower = true;
    Airport jets = base;
    jets.basedJet = 0; // 0 is not absent
    EXPECT_NE(base, renamed);
    EXPECT_NE(base, towered);
    EXPECT_NE(base, jets);

    const QSet<Airport> set{base, moved, renamed, towered, jets};
    EXPECT_EQ(set.size(), 4);
    const std::unordered_set<Airport> stdSet{base, moved, renamed};
    EXPECT_EQ(stdSet.size(), 2u);
}

// Read in place (fromCursor) or from the whole row (fromMap), every column holding every kind of
// value gives the same record or the same error.
TEST(AirportModelTest, ReadInPlaceAsFromTheWholeRow)
{
    const QStringList columns = {"id", "icao_id", "name", "city", "state", "country", "latitude", "longitude", "elevation",
        "facility_type", "type", "ownership_type", "ownership", "control_tower", "has_control_tower", "artcc_id", "fss_id",
        "magnetic_variation", "traffic_pattern_alt", "unicom", "ctaf", "manager_phone", "owner_phone", "fuel_types",
        "airframe_repair", "powerplant_repair", "bottled_oxygen", "bulk_oxygen", "landing_fee", "intl_entry",
        "customs_landing_rights", "based_single_engine", "based_multi_engine", "based_jet", "based_helicopter", "based_glider",
        "based_military", "based_ultralight", "transient_storage", "other_services"};
    const std::vector<SqlValue> values = {nullptr, 0, 1, 5885, 3'000'000'000LL, -3'000'000'000LL, 5885.7, -0.5, -8.25, 1e300,
        QStringLiteral("Y"), QStringLiteral("y"), QStringLiteral("N"), QString(), QStringLiteral("12E"), QString(QChar(0x0178)),
        QString(QChar(0x00FF)), QStringLiteral("yes"), QString::fromUtf8("K\xc3\xa9" "A"), QByteArray("3")};
    test::expectReadInPlaceAsFromTheWholeRow<AirportModel>(QStringLiteral("airports"), columns, values, QStringLiteral("APA"), 39.5);
}

// The one-allocation text of a variation is QString's own, ties and near ties included.
TEST(AirportModelTest, MagneticVariationTextAsQStringFormatsIt)
{
    std::vector<double> degrees = {0.0, -0.0, 0.04, -0.04, 0.05, -0.05, 0.049999, 0.25, -8.25, 8.35, 12.75, 179.95, -179.95,
        1e14, 1e15, -1e16, 1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::denorm_min()};
    for (int tenths = -3600; tenths <= 3600; ++tenths) {
        const double tie = tenths / 10.0 + 0.05;
        degrees.insert(degrees.end(), {tenths / 10.0, tie, std::nextafter(tie, 1e9), std::nextafter(tie, -1e9)});
    }
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> spread(-180.0, 180.0);
    for (int i = 0; i < 20'000; ++i) {
        degrees.push_back(spread(random));
    }
    for (const double d : degrees) {
        ASSERT_EQ(AirportModel::magneticVariationText(d), QString::number(d, 'f', 1) + QChar(0x00B0)) << std::hexfloat << d;
    }
}

} // namespace qm
