/*
 * Checks how a METAR is read from JSON, classified, described and carried through a cache row,
 * with CloudLayer and FlightCategory tested alongside. Most tests fill a Metar or parse a small
 * JSON record and compare the result with literal values, often through a table of cases placed on
 * both sides of a limit. A ManualClock stands in for the present, so ages and defaulted times do
 * not depend on when the tests run. The JSON reader is held to lenient rules and the cache row
 * reader to strict ones, so the same odd value can pass in one and fail in the other.
 */
#include "domain/weather/metar.h"

#include "core/database/database.h"

#include <QJsonArray>

#include "support/json_text.h"
#include "support/row_insert.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

// The ceiling becomes a single OVC layer, because calculatedFlightCategory() works from the cloud
// list and not from a stored ceiling. With no ceiling the list stays empty, which is how a case
// leaves the decision to visibility alone.
Metar withCeilingAndVisibility(std::optional<int> ceilingFt, std::optional<double> visibilityMi)
{
    Metar metar;
    if (ceilingFt) {
        metar.clouds.push_back(CloudLayer{QStringLiteral("OVC"), ceilingFt, std::nullopt});
    }
    metar.visibilityMi = visibilityMi;
    return metar;
}

// Fixing the zone to UTC keeps the expected Zulu texts and epoch values the same on machines in
// different time zones.
QDateTime metarUtc(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

} // namespace

TEST(FlightCategoryTest, CodesOrderAndReading)
{
    // The enum order carries meaning: a greater value is a worse category. worseFlightCategory()
    // must agree with it, so ifr wins over mvfr.
    EXPECT_LT(FlightCategory(FlightCategory::vfr), FlightCategory::mvfr);
    EXPECT_LT(FlightCategory(FlightCategory::ifr), FlightCategory::lifr);
    EXPECT_EQ(worseFlightCategory(FlightCategory::ifr, FlightCategory::mvfr), FlightCategory::ifr);
    EXPECT_EQ(storedText(FlightCategory::mvfr), QStringLiteral("MVFR"));
    EXPECT_EQ(flightCategoryFromString(QStringLiteral("lifr")), FlightCategory::lifr);
    EXPECT_EQ(flightCategoryFromString(QStringLiteral("Ifr")), FlightCategory::ifr);
    // Unknown text and a null string both fall back to vfr instead of failing, so a vfr result
    // does not prove that a category was reported. Letter case is ignored, as "lifr" and "Ifr"
    // show.
    EXPECT_EQ(flightCategoryFromString(QStringLiteral("IMC")), FlightCategory::vfr);
    EXPECT_EQ(flightCategoryFromString(QString()), FlightCategory::vfr);
}

TEST(MetarTest, CalculatedFlightCategoryThresholds)
{
    struct Case {
        std::optional<int> ceiling;
        std::optional<double> visibility;
        FlightCategory expected;
    };
    // The cases sit on the limits. By ceiling, 499 is lifr, 500 to 999 ifr, 1000 to 3000 mvfr and
    // 3001 vfr. By visibility, 0.75 is lifr, 1.0 to 2.99 ifr, 3.0 to 5.0 mvfr and 5.01 vfr. The
    // worse of the two decides: 800 ft alone gives ifr and 4 miles alone gives mvfr, so the pair
    // is ifr. A missing value does not count against the category, and with both missing the
    // result is vfr.
    const Case cases[] = {
        {499, 10.0, FlightCategory::lifr},
        {500, 10.0, FlightCategory::ifr},
        {999, 10.0, FlightCategory::ifr},
        {1000, 10.0, FlightCategory::mvfr},
        {3000, 10.0, FlightCategory::mvfr},
        {3001, 6.0, FlightCategory::vfr},
        {5000, 5.0, FlightCategory::mvfr},
        {5000, 5.01, FlightCategory::vfr},
        {std::nullopt, 0.75, FlightCategory::lifr},
        {std::nullopt, 1.0, FlightCategory::ifr},
        {std::nullopt, 2.99, FlightCategory::ifr},
        {std::nullopt, 3.0, FlightCategory::mvfr},
        {4000, 0.5, FlightCategory::lifr},
        {800, 4.0, FlightCategory::ifr},
        {3001, std::nullopt, FlightCategory::vfr},
        {std::nullopt, std::nullopt, FlightCategory::vfr},
    };
    for (const Case& c : cases) {
        // The -1 is just a printable mark for an absent value in the failure message; the METAR
        // itself receives the empty optional.
        EXPECT_EQ(withCeilingAndVisibility(c.ceiling, c.visibility).calculatedFlightCategory(), c.expected)
            << "ceiling " << c.ceiling.value_or(-1) << " visibility " << c.visibility.value_or(-1);
    }
}

TEST(MetarTest, CeilingIsFirstListedBrokenOrOvercastLayerWithHeight)
{
    Metar metar;
    // List order matters here. FEW at 800 is no ceiling, the first BKN is passed over for lack of
    // a height, and OVC at 2500 is taken before the lower BKN at 1200. Choosing the lowest layer
    // instead would give 1200 and break this test.
    metar.clouds = {
        {QStringLiteral("FEW"), 800, std::nullopt},
        {QStringLiteral("BKN"), std::nullopt, std::nullopt},
        {QStringLiteral("OVC"), 2500, std::nullopt},
        {QStringLiteral("BKN"), 1200, std::nullopt},
    };
    EXPECT_EQ(metar.ceilingFt(), 2500);
    EXPECT_EQ(metar.calculatedFlightCategory(), FlightCategory::mvfr);

    // Lower-case cover codes are not ceilings.
    metar.clouds = {{QStringLiteral("bkn"), 400, std::nullopt}};
    EXPECT_EQ(metar.ceilingFt(), std::nullopt);
}

TEST(MetarTest, ReportedCategoryPlaysNoPart)
{
    const ManualClock clock;
    // The record reports IFR but has no clouds or visibility, so the calculated category comes out
    // as vfr. The two values are kept apart, and a caller has to choose which one it means.
    const Metar metar = Metar::fromJson(test::parseJsonObject(R"({"stationId":"KDEN","flightCategory":"IFR"})"), clock);
    EXPECT_EQ(metar.flightCategory, FlightCategory::ifr);
    EXPECT_EQ(metar.calculatedFlightCategory(), FlightCategory::vfr);
}

TEST(MetarTest, WindDescription)
{
    struct Case {
        std::optional<int> dir;
        std::optional<int> speed;
        std::optional<int> gust;
        bool variable;
        const char* expected;
    };
    // Speed is looked at first: zero or missing gives "Calm", even with a gust of 20. Otherwise
    // the direction is padded to three digits, so 5 becomes "005", and a gust is appended after G.
    // Without a direction the text depends on the variable flag: "VRB" when it is set, "000" when
    // it is not.
    const Case cases[] = {
        {270, 15, 25, false, "270@15G25"},
        {std::nullopt, 4, std::nullopt, true, "VRB@4"},
        {5, 12, std::nullopt, false, "005@12"},
        {270, 0, std::nullopt, false, "Calm"},
        {270, std::nullopt, 20, false, "Calm"},
        {std::nullopt, 8, std::nullopt, false, "000@8"},
    };
    for (const Case& c : cases) {
        // A new METAR for each case keeps a gust or a variable flag from leaking into the next
        // one.
        Metar metar;
        metar.windDirDegrees = c.dir;
        metar.windSpeedKt = c.speed;
        metar.windGustKt = c.gust;
        metar.windVariable = c.variable;
        EXPECT_EQ(metar.windDescription(), QString::fromLatin1(c.expected));
    }
}

TEST(MetarTest, AgeStalenessAndDescription)
{
    Metar metar;
    metar.observationTime = metarUtc(2025, 3, 1, 14, 53);
    const qint64 observed = metar.observationTime.toMSecsSinceEpoch();
    struct Case {
        qint64 ageMs;
        bool stale;
        const char* description;
    };
    // Whole minutes count and seconds are cut off, so 59 min 59 s reads "59 min ago". The same cut
    // decides staleness: 60 min 59 s is still 60 minutes and fresh, while 61 minutes is stale.
    // Hours are cut too, so 5 h 10 min reads "5 hrs ago". An observation five minutes in the
    // future reads "just now" and is not stale.
    const Case cases[] = {
        {-5 * 60'000, false, "1453Z (just now)"},
        {59'999, false, "1453Z (just now)"},
        {60'000, false, "1453Z (1 min ago)"},
        {12 * 60'000, false, "1453Z (12 min ago)"},
        {59 * 60'000 + 59'000, false, "1453Z (59 min ago)"},
        {60 * 60'000 + 59'000, false, "1453Z (1 hr ago)"},
        {61 * 60'000, true, "1453Z (1 hr ago)"},
        {5 * 3'600'000 + 10 * 60'000, true, "1453Z (5 hrs ago)"},
    };
    for (const Case& c : cases) {
        // The clock is placed relative to the observation, so each row states an age directly and
        // not a time of day.
        const ManualClock clock(observed + c.ageMs);
        // The age is compared in milliseconds and keeps its sign: the first case must give
        // -300000, not zero.
        EXPECT_EQ(metar.age(clock).count(), c.ageMs);
        EXPECT_EQ(metar.isStale(clock), c.stale) << c.ageMs;
        EXPECT_EQ(metar.ageDescription(clock), QString::fromLatin1(c.description)) << c.ageMs;
    }
    // An hour and a minute below ten show that both parts are padded to two digits.
    metar.observationTime = metarUtc(2025, 3, 1, 7, 3);
    EXPECT_EQ(metar.observationTimeZulu(), QStringLiteral("0703Z"));
}

TEST(MetarTest, WeatherAndConvection)
{
    Metar metar;
    EXPECT_FALSE(metar.hasWeather());
    metar.weatherPhenomena = {QStringLiteral("-RA")};
    EXPECT_TRUE(metar.hasWeather());
    EXPECT_FALSE(metar.hasConvection());
    // Rain alone was not convection, so the added VCTS must be what turns the answer; a
    // thunderstorm in the vicinity is enough.
    metar.weatherPhenomena = {QStringLiteral("-RA"), QStringLiteral("VCTS")};
    EXPECT_TRUE(metar.hasConvection());
    // The weather has to be cleared first, or the VCTS left from the step before would give true
    // whatever the cloud type.
    metar.weatherPhenomena.clear();
    metar.clouds = {{QStringLiteral("SCT"), 4000, QStringLiteral("TCU")}};
    EXPECT_TRUE(metar.hasConvection());
    // Cloud types are matched with their case, so the lower-case code does not count.
    metar.clouds = {{QStringLiteral("SCT"), 4000, QStringLiteral("tcu")}};
    EXPECT_FALSE(metar.hasConvection());
}

TEST(MetarTest, FromJsonReadsLenientlyWithDefaults)
{
    const ManualClock clock(1'740'000'000'000);
    // Numbers may arrive as text, and integer fields drop the fraction instead of rounding: 270.9
    // becomes 270 and a gust of 12.9 becomes 12. Text that is not wholly a number, such as "10+",
    // leaves the field empty without failing the record.
    const Metar metar = Metar::fromJson(test::parseJsonObject(R"({
        "stationId": "KDEN", "rawText": "KDEN 011453Z ...", "observationTime": "2025-03-01T14:53:00",
        "tempC": "12.5", "dewpointC": -3, "windDirDegrees": 270.9, "windSpeedKt": "12", "windGustKt": 12.9,
        "windVariable": "true", "visibilityMi": "10+", "altimeterInHg": 30.01, "flightCategory": "mvfr",
        "clouds": [{"coverage": "BKN", "altitudeFt": "2500", "cloudType": "CB"}, {"coverage": "OVC", "altitudeFt": 4000.7}],
        "weatherPhenomena": ["-TSRA", 5, null], "latitude": "39.86", "elevationM": 1656
    })"),
        clock);
    EXPECT_EQ(metar.stationId, QStringLiteral("KDEN"));
    // A zoneless observation time is UTC, not local time.
    EXPECT_EQ(metar.observationTime, metarUtc(2025, 3, 1, 14, 53));
    EXPECT_EQ(metar.observationTime.timeSpec(), Qt::UTC);
    EXPECT_EQ(metar.tempC, 12.5);
    EXPECT_EQ(metar.dewpointC, -3.0);
    EXPECT_EQ(metar.windDirDegrees, 270);
    EXPECT_EQ(metar.windSpeedKt, 12);
    EXPECT_EQ(metar.windGustKt, 12);
    EXPECT_FALSE(metar.windVariable); // the text "true" is not the literal true
    EXPECT_EQ(metar.visibilityMi, std::nullopt);
    EXPECT_EQ(metar.flightCategory, FlightCategory::mvfr);
    // ASSERT stops the test here on a wrong size, because the next lines index both layers.
    ASSERT_EQ(metar.clouds.size(), 2u);
    EXPECT_EQ(metar.clouds[0], (CloudLayer{QStringLiteral("BKN"), 2500, QStringLiteral("CB")}));
    EXPECT_EQ(metar.clouds[1].altitudeFt, 4000);
    // The number 5 is kept as the text "5", while the null element is dropped, so the list can be
    // shorter than the JSON array.
    EXPECT_EQ(metar.weatherPhenomena, (QStringList{QStringLiteral("-TSRA"), QStringLiteral("5")}));
    // Longitude is absent from the record and becomes 0.0, not an empty value. A location read
    // this way can therefore be half real and half default.
    EXPECT_EQ(metar.location, (LatLng{39.86, 0.0}));
    EXPECT_EQ(metar.elevationM, 1656.0);
    EXPECT_EQ(metar.remarks, std::nullopt);

    const Metar empty = Metar::fromJson(QJsonObject(), clock);
    EXPECT_EQ(empty.stationId, QString());
    // A missing observation time takes the time of the clock passed in, and the empty text tested
    // below does the same. Such a METAR looks brand new to the age functions.
    EXPECT_EQ(empty.observationTime.toMSecsSinceEpoch(), clock.nowMs());
    EXPECT_EQ(empty.flightCategory, FlightCategory::vfr);
    EXPECT_TRUE(empty.clouds.empty());
    EXPECT_EQ(Metar::fromJson(test::parseJsonObject(R"({"observationTime": ""})"), clock).observationTime.toMSecsSinceEpoch(), clock.nowMs());
    // Numbers that are not numbers never reach a reading.
    EXPECT_EQ(Metar::fromJson(test::parseJsonObject(R"({"visibilityMi": "NaN", "tempC": "Infinity"})"), clock).visibilityMi, std::nullopt);
}

TEST(MetarTest, FromJsonRejectsMalformedRecords)
{
    const ManualClock clock;
    // Leniency ends at structure and range. A list that is not an array, a cloud that is not an
    // object, a time that cannot be parsed and a number too large for an int each reject the whole
    // record.
    const char* bad[] = {
        R"({"observationTime": "yesterday"})",
        R"({"clouds": "BKN025"})",
        R"({"clouds": ["BKN025"]})",
        R"({"weatherPhenomena": "RA"})",
        R"({"windSpeedKt": 1e300})",
        R"({"clouds": [{"coverage": "BKN", "altitudeFt": 1e20}]})",
    };
    for (const char* json : bad) {
        EXPECT_THROW(Metar::fromJson(test::parseJsonObject(json), clock), JsonFormatError) << json;
    }
    // EXPECT_THROW cannot look at the message, so the exception is caught by hand. The first cloud
    // is valid, which shows that later elements are checked as well.
    try {
        Metar::fromJson(test::parseJsonObject(R"({"clouds": [{"coverage": "BKN"}, 7]})"), clock);
        FAIL();
    } catch (const JsonFormatError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("An element of \"clouds\" is not an object"));
    }
}

TEST(MetarTest, JsonRoundTripWritesOnlyPresentOptionalKeys)
{
    const ManualClock clock;
    Metar metar;
    metar.stationId = QStringLiteral("KAPA");
    metar.rawText = QStringLiteral("KAPA 011453Z 27015G25KT");
    // The 250 ms are there to prove that the written time keeps milliseconds; otherwise the
    // comparison at the end would fail.
    metar.observationTime = QDateTime(QDate(2025, 3, 1), QTime(14, 53, 0, 250), Qt::UTC);
    metar.windDirDegrees = 270;
    metar.windSpeedKt = 15;
    metar.windGustKt = 25;
    metar.visibilityMi = 10.0;
    metar.flightCategory = FlightCategory::lifr;
    // The second layer has neither height nor type, so its JSON object must hold nothing but the
    // coverage key.
    metar.clouds = {{QStringLiteral("OVC"), 800, QStringLiteral("CB")}, {QStringLiteral("SCT"), std::nullopt, std::nullopt}};
    metar.weatherPhenomena = {QStringLiteral("+TSRA")};
    metar.location = {39.57, -104.85};
    metar.remarks = QStringLiteral("AO2");

    const QJsonObject json = metar.toJson();
    // Empty optionals are left out and not written as null. The plain bool windVariable is written
    // even when false.
    EXPECT_FALSE(json.contains(QStringLiteral("tempC")));
    EXPECT_FALSE(json.contains(QStringLiteral("elevationM")));
    EXPECT_EQ(json.value(QStringLiteral("windVariable")), QJsonValue(false));
    EXPECT_EQ(json.value(QStringLiteral("latitude")), QJsonValue(39.57));
    EXPECT_EQ(json.value(QStringLiteral("observationTime")), QJsonValue(QStringLiteral("2025-03-01T14:53:00.250Z")));
    EXPECT_EQ(json.value(QStringLiteral("flightCategory")), QJsonValue(QStringLiteral("LIFR")));
    EXPECT_EQ(json.value(QStringLiteral("clouds")).toArray().at(1).toObject().keys(), QStringList{QStringLiteral("coverage")});
    // Equality over the whole object also covers the omitted keys, which must read back as empty
    // optionals.
    EXPECT_EQ(Metar::fromJson(json, clock), metar);
}

TEST(MetarTest, CacheRowRoundTripThroughSqlite)
{
    auto db = Database::openInMemory();
    // The table is created here so that values pass through real SQLite column types. The NOT NULL
    // columns without a default also require toMap() to supply them, or the insert fails.
    db->executeScript(QStringLiteral(
        "CREATE TABLE metars_cache (station_id TEXT PRIMARY KEY, raw_text TEXT NOT NULL, observation_time TEXT NOT NULL,"
        " temp_c REAL, dewpoint_c REAL, wind_dir_degrees INTEGER, wind_speed_kt INTEGER, wind_gust_kt INTEGER,"
        " wind_variable INTEGER DEFAULT 0, visibility_mi REAL, altimeter_inhg REAL, sea_level_pressure_mb REAL,"
        " flight_category TEXT NOT NULL, clouds_json TEXT, weather_phenomena_json TEXT, latitude REAL NOT NULL,"
        " longitude REAL NOT NULL, elevation_m REAL, remarks TEXT, cached_at TEXT NOT NULL)"));

    Metar metar;
    // The lower-case station id is deliberate: it comes back as "KDEN", which is why the expected
    // copy below changes that one field and nothing else.
    metar.stationId = QStringLiteral("kden");
    metar.rawText = QStringLiteral("KDEN 011453Z VRB04KT");
    metar.observationTime = metarUtc(2025, 3, 1, 14, 53);
    metar.tempC = 4.0;
    metar.windSpeedKt = 4;
    metar.windVariable = true;
    metar.visibilityMi = 10.0;
    metar.flightCategory = FlightCategory::mvfr;
    metar.clouds = {{QStringLiteral("BKN"), 2500, std::nullopt}};
    metar.weatherPhenomena = {QStringLiteral("BR")};
    metar.location = {39.86, -104.67};

    test::insertRow(*db, QStringLiteral("metars_cache"), metar.toMap(metarUtc(2025, 3, 1, 15, 0)));

    const auto rows = db->query(QStringLiteral("SELECT * FROM metars_cache"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(QStringLiteral("observation_time")), QStringLiteral("2025-03-01T14:53:00.000Z"));
    // QJsonObject keeps its keys sorted, so altitudeFt comes before coverage whatever the order of
    // insertion. The layer's empty cloud type adds no key.
    EXPECT_EQ(rows[0].text(QStringLiteral("clouds_json")), QStringLiteral(R"([{"altitudeFt":2500,"coverage":"BKN"}])"));
    Metar expected = metar;
    expected.stationId = QStringLiteral("KDEN");
    EXPECT_EQ(Metar::fromMap(rows[0]), expected);

    // Null JSON columns and a zero wind_variable read back as empty and false.
    db->execute(QStringLiteral("UPDATE metars_cache SET clouds_json = NULL, weather_phenomena_json = NULL, wind_variable = NULL"));
    const Metar bare = Metar::fromMap(db->query(QStringLiteral("SELECT * FROM metars_cache"))[0]);
    EXPECT_TRUE(bare.clouds.empty());
    EXPECT_TRUE(bare.weatherPhenomena.isEmpty());
    EXPECT_FALSE(bare.windVariable);
}

TEST(MetarTest, BadCacheRowsFailNamingTheColumn)
{
    // Each case starts from a newly built valid row, so the one column it replaces is the sole
    // cause of the failure.
    const auto goodRow = [] {
        Metar metar;
        metar.stationId = QStringLiteral("KDEN");
        metar.observationTime = metarUtc(2025, 3, 1, 14, 53);
        return metar.toMap(metarUtc(2025, 3, 1, 15, 0));
    };
    struct Case {
        const char* column;
        SqlValue value;
    };
    // Rows are read more strictly than JSON records. 12.5 is refused for an integer column where
    // fromJson() would cut it to 12, and the weather list [1] is refused where fromJson() would
    // keep "1" as text. JSON that is cut short and JSON of the wrong shape are both reported under
    // the column that holds them.
    const Case cases[] = {
        {"observation_time", QStringLiteral("soon")},
        {"wind_speed_kt", 12.5},
        {"latitude", QStringLiteral("north")},
        {"clouds_json", QStringLiteral("[{\"coverage\"")},
        {"clouds_json", QStringLiteral("[\"BKN\"]")},
        {"weather_phenomena_json", QStringLiteral("[1]")},
        {"flight_category", SqlValue()},
    };
    for (const Case& c : cases) {
        Row row = goodRow();
        row.set(QString::fromLatin1(c.column), c.value);
        try {
            Metar::fromMap(row);
            // ADD_FAILURE records the miss and lets the loop go on, whereas FAIL would leave the
            // test and hide the remaining columns.
            ADD_FAILURE() << c.column;
        } catch (const RowTypeError& e) {
            EXPECT_EQ(e.column(), QString::fromLatin1(c.column));
        }
    }
}

TEST(CloudLayerTest, DescriptionAndCeiling)
{
    struct Case {
        CloudLayer layer;
        const char* description;
        bool ceiling;
    };
    // Heights are written in hundreds of feet, rounded to the nearest and padded to three digits:
    // 12345 gives 123, 1250 gives 013 and 40 gives 000. BKN and OVC count as a ceiling even
    // without a height, although Metar::ceilingFt() skips such a layer.
    const Case cases[] = {
        {{QStringLiteral("BKN"), 2500, std::nullopt}, "BKN025", true},
        {{QStringLiteral("OVC"), 800, QStringLiteral("CB")}, "OVC008 CB", true},
        {{QStringLiteral("BKN"), 25000, std::nullopt}, "BKN250", true},
        {{QStringLiteral("BKN"), 12345, std::nullopt}, "BKN123", true},
        {{QStringLiteral("BKN"), 40, std::nullopt}, "BKN000", true},
        {{QStringLiteral("SCT"), 1250, std::nullopt}, "SCT013", false},
        {{QStringLiteral("FEW"), std::nullopt, QStringLiteral("TCU")}, "FEW TCU", false},
        {{QStringLiteral("OVC"), std::nullopt, std::nullopt}, "OVC", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.layer.description(), QString::fromLatin1(c.description));
        EXPECT_EQ(c.layer.isCeiling(), c.ceiling) << c.description;
    }
}

} // namespace qm
