/*
 * Checks how a TAF is read from JSON and how its change groups are resolved into complete periods.
 * resolveTafPeriods() takes the parsed groups in order and returns one period for each, with
 * fields a group leaves out filled from the prevailing conditions where the group type allows it.
 * TEMPO and PROB groups after the first become overlays on those conditions, while BECMG and FM
 * groups change them. One six-group forecast feeds both the resolver test and the JSON tests, so
 * an edit to it affects the expected table, the sample times and the error message with its group
 * index.
 */
#include "domain/weather/taf.h"
#include "domain/weather/taf_period_resolver.h"

#include <QJsonArray>

#include <limits>

#include "support/json_text.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

// Hours run from 0 to 23, so midnight at the end of the 5th has to be written as utc(6, 0).
QDateTime utc(int day, int hour) { return QDateTime(QDate(2025, 6, day), QTime(hour, 0), Qt::UTC); }

// The six-group forecast: initial, TEMPO, BECMG, FM, PROB30 and a TEMPO with NSW.
const char* kSixGroupTaf = R"({
    "stationId": "KDEN", "rawText": "TAF KDEN ...", "issueTime": "2025-06-05T11:40:00Z",
    "validFrom": "2025-06-05T12:00:00Z", "validTo": "2025-06-06T12:00:00Z",
    "latitude": 39.86, "longitude": -104.67,
    "forecasts": [
        {"fromTime": "2025-06-05T12:00:00Z", "toTime": "2025-06-05T18:00:00Z", "windDirDegrees": 270, "windSpeedKt": 10,
         "visibilityMi": 6, "clouds": [{"coverage": "BKN", "altitudeFt": 3000}]},
        {"fromTime": "2025-06-05T13:00:00Z", "toTime": "2025-06-05T15:00:00Z", "changeIndicator": "TEMPO",
         "visibilityMi": 2, "weatherPhenomena": ["-SHRA"]},
        {"fromTime": "2025-06-05T15:00:00Z", "toTime": "2025-06-05T17:00:00Z", "changeIndicator": "BECMG",
         "clouds": [{"coverage": "OVC", "altitudeFt": 1500}]},
        {"fromTime": "2025-06-05T18:00:00Z", "toTime": "2025-06-06T06:00:00Z", "changeIndicator": "FM051800",
         "windDirDegrees": 300, "windSpeedKt": 15, "visibilityMi": 6},
        {"fromTime": "2025-06-05T20:00:00Z", "toTime": "2025-06-06T00:00:00Z", "probability": 30,
         "visibilityMi": 1, "clouds": [{"coverage": "BKN", "altitudeFt": 400}], "weatherPhenomena": ["TSRA"]},
        {"fromTime": "2025-06-05T22:00:00Z", "toTime": "2025-06-06T00:00:00Z", "changeIndicator": "TEMPO",
         "weatherPhenomena": ["NSW"]}
    ]
})";

} // namespace

TEST(TafPeriodsTest, SixGroupResolution)
{
    const Taf taf = Taf::fromJson(test::parseJsonObject(kSixGroupTaf));
    const std::vector<ResolvedTafPeriod> periods = resolveTafPeriods(taf);
    // The loop below uses one index for periods, groups and expected rows, so a wrong count must
    // stop the test first.
    ASSERT_EQ(periods.size(), 6u);

    struct Expected {
        std::optional<int> dir;
        std::optional<int> speed;
        std::optional<double> visibility;
        std::optional<int> ceiling;
        bool hasClouds;
        QStringList weather;
        bool overlay;
        FlightCategory category;
    };
    // Each row is a group after merging. The TEMPO has visibility 2 and rain of its own and takes
    // wind 270 at 10 and the 3000 ft ceiling from the initial group, which makes it ifr. The
    // PROB30 group gets its wind from the FM group; its visibility of 1 would be ifr, but the 400
    // ft ceiling makes it lifr.
    const Expected expected[] = {
        {270, 10, 6.0, 3000, true, {}, false, FlightCategory::mvfr},
        {270, 10, 2.0, 3000, true, {QStringLiteral("-SHRA")}, true, FlightCategory::ifr},
        // Merged over the initial group, not over the TEMPO before it.
        {270, 10, 6.0, 1500, true, {}, false, FlightCategory::mvfr},
        {300, 15, 6.0, std::nullopt, false, {}, false, FlightCategory::vfr},
        {300, 15, 1.0, 400, true, {QStringLiteral("TSRA")}, true, FlightCategory::lifr},
        // Merged over the FM group; NSW clears the weather.
        {300, 15, 6.0, std::nullopt, false, {}, true, FlightCategory::vfr},
    };
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const ResolvedTafPeriod& p = periods[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(testing::Message() << "group " << i + 1);
        // Times, change indicator and probability must pass through unchanged from the raw group;
        // merging applies to the weather values checked after them.
        EXPECT_EQ(p.fromTime, taf.forecasts[i].fromTime);
        EXPECT_EQ(p.toTime, taf.forecasts[i].toTime);
        EXPECT_EQ(p.changeIndicator, taf.forecasts[i].changeIndicator);
        EXPECT_EQ(p.probability, taf.forecasts[i].probability);
        EXPECT_EQ(p.windDirDegrees, e.dir);
        EXPECT_EQ(p.windSpeedKt, e.speed);
        EXPECT_EQ(p.visibilityMi, e.visibility);
        EXPECT_EQ(p.ceilingFt(), e.ceiling);
        // Clouds are checked apart from the ceiling, since a list holding just FEW or SCT layers
        // would also give no ceiling.
        EXPECT_EQ(!p.clouds.empty(), e.hasClouds);
        EXPECT_EQ(p.weatherPhenomena, e.weather);
        EXPECT_EQ(p.isOverlay, e.overlay);
        EXPECT_EQ(p.flightCategory, e.category);
    }

    // Which periods are in force at the sample times: the start is inclusive, the end exclusive.
    struct Sample {
        QDateTime time;
        std::vector<std::size_t> periods;
    };
    // The numbers are zero-based period indexes. At 15:00 the TEMPO has just ended and the BECMG
    // has just begun, giving 0 and 2. At 18:00 the FM period replaces the initial one, at 23:00
    // both later overlays lie on top of it, and at its own end nothing is in force.
    const Sample samples[] = {
        {utc(5, 12), {0}},
        {utc(5, 14), {0, 1}},
        {utc(5, 15), {0, 2}},
        {utc(5, 18), {3}},
        {utc(5, 23), {3, 4, 5}},
        {utc(6, 0), {3}},
        {utc(6, 6), {}},
    };
    for (const Sample& s : samples) {
        std::vector<std::size_t> inForce;
        for (std::size_t i = 0; i < periods.size(); ++i) {
            if (periods[i].contains(s.time)) {
                inForce.push_back(i);
            }
        }
        EXPECT_EQ(inForce, s.periods) << s.time.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(taf.validityDescription(), QStringLiteral("5/12 - 6/12Z"));
}

TEST(TafPeriodsTest, BaseAndOverlayRules)
{
    // The groups share one time span, so differences between the resolved periods come from their
    // indicators and values and not from their times.
    const auto group = [](const char* indicator, std::optional<int> probability) {
        TafForecast g;
        g.fromTime = utc(5, 12);
        g.toTime = utc(5, 18);
        if (indicator) {
            g.changeIndicator = QString::fromLatin1(indicator);
        }
        g.probability = probability;
        return g;
    };

    Taf taf;
    // A first TEMPO group is the base, not an overlay.
    TafForecast first = group("TEMPO", std::nullopt);
    first.windDirDegrees = 180;
    first.windSpeedKt = 8;
    first.visibilityMi = 4.0;
    // The higher layer is listed first so that the ceiling check can tell the lowest from the
    // first listed.
    first.clouds = {{QStringLiteral("BKN"), 2000, std::nullopt}, {QStringLiteral("OVC"), 800, std::nullopt}};
    // Probability 0 without TEMPO is no overlay; a direction and gust without a speed keep the base's wind.
    TafForecast becmg = group("BECMG", 0);
    becmg.windDirDegrees = 90;
    becmg.windGustKt = 30;
    // An FM group without visibility and clouds inherits nothing.
    TafForecast fm = group("FM052000", std::nullopt);
    fm.windSpeedKt = 5;
    taf.forecasts = {first, becmg, fm};

    const auto periods = resolveTafPeriods(taf);
    ASSERT_EQ(periods.size(), 3u);
    EXPECT_FALSE(periods[0].isOverlay);
    EXPECT_EQ(periods[0].ceilingFt(), 800); // the lowest, not the first listed
    // 800 ft gives ifr, which outweighs the mvfr that 4 miles alone would give.
    EXPECT_EQ(periods[0].flightCategory, FlightCategory::ifr);
    EXPECT_FALSE(periods[1].isOverlay);
    // Wind is inherited as a unit that depends on the speed. The group's 90 degrees and gust of 30
    // are both dropped, and the gust stays empty because the base had none.
    EXPECT_EQ(periods[1].windDirDegrees, 180);
    EXPECT_EQ(periods[1].windSpeedKt, 8);
    EXPECT_EQ(periods[1].windGustKt, std::nullopt);
    EXPECT_EQ(periods[1].visibilityMi, 4.0);
    EXPECT_EQ(periods[2].visibilityMi, std::nullopt);
    EXPECT_TRUE(periods[2].clouds.empty());
    EXPECT_EQ(periods[2].windDirDegrees, std::nullopt);
    // With neither ceiling nor visibility the category is unknown and left empty.
    // Metar::calculatedFlightCategory() answers vfr in the same situation.
    EXPECT_EQ(periods[2].flightCategory, std::nullopt);

    EXPECT_TRUE(resolveTafPeriods(Taf()).empty());
}

TEST(TafPeriodsTest, ComputeFlightCategory)
{
    // One known value is enough for a category, and with two the worse one counts: 4000 ft with 2
    // miles is ifr because of the visibility.
    EXPECT_EQ(computeFlightCategory(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(computeFlightCategory(3000, std::nullopt), FlightCategory::mvfr);
    EXPECT_EQ(computeFlightCategory(std::nullopt, 5.5), FlightCategory::vfr);
    EXPECT_EQ(computeFlightCategory(4000, 2.0), FlightCategory::ifr);
    EXPECT_EQ(computeFlightCategory(400, 10.0), FlightCategory::lifr);
    // A non-number visibility is no visibility at all.
    EXPECT_EQ(computeFlightCategory(std::nullopt, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(TafJsonTest, StrictTypesFailTheRecord)
{
    // %1 is replaced by the extra field. It stands last in the object, after a comma, so it must
    // not be empty or the JSON would be invalid.
    const QByteArray group = R"({"fromTime": "2025-06-05T12:00:00Z", "toTime": "2025-06-05T18:00:00Z", %1})";
    const auto groupWith = [&](const char* extra) { return test::parseJsonObject(QString::fromLatin1(group).arg(QString::fromLatin1(extra)).toUtf8()); };
    // This control case shows that the template itself parses, so the exceptions below come from
    // the field that was added.
    EXPECT_NO_THROW(TafForecast::fromJson(groupWith(R"("windSpeedKt": 10)")));
    // Unlike the METAR reader, this one converts nothing: 10.5 and "10" are both refused as a wind
    // speed, and one wrong list element fails the group.
    for (const char* extra : {R"("windSpeedKt": 10.5)", R"("windSpeedKt": "10")", R"("probability": true)", R"("visibilityMi": "6")",
             R"("changeIndicator": 5)", R"("flightCategory": 1)", R"("weatherPhenomena": ["RA", 5])", R"("clouds": [1])",
             R"("clouds": {})"}) {
        EXPECT_THROW(TafForecast::fromJson(groupWith(extra)), JsonFormatError) << extra;
    }
    EXPECT_THROW(TafForecast::fromJson(test::parseJsonObject(R"({"toTime": "2025-06-05T18:00:00Z"})")), JsonFormatError);
    EXPECT_THROW(TafForecast::fromJson(test::parseJsonObject(R"({"fromTime": "noon", "toTime": "2025-06-05T18:00:00Z"})")), JsonFormatError);

    // Each check changes its own copy; Qt's JSON objects have value semantics, so the parsed
    // forecast stays intact for the next one.
    const QJsonObject taf = test::parseJsonObject(kSixGroupTaf);
    for (const char* key : {"issueTime", "validFrom", "validTo"}) {
        QJsonObject missing = taf;
        missing.remove(QString::fromLatin1(key));
        EXPECT_THROW(Taf::fromJson(missing), JsonFormatError) << key;
    }
    QJsonObject badLatitude = taf;
    badLatitude.insert(QStringLiteral("latitude"), QStringLiteral("39.8"));
    EXPECT_THROW(Taf::fromJson(badLatitude), JsonFormatError);
    try {
        // Elements taken out of Qt's JSON containers are copies, so the changed group has to be
        // put back into the array and the array into the object. Its index 2 is zero-based and
        // appears as such in the expected message.
        QJsonObject badGroup = taf;
        QJsonArray forecasts = taf.value(QStringLiteral("forecasts")).toArray();
        QJsonObject third = forecasts.at(2).toObject();
        third.insert(QStringLiteral("windSpeedKt"), 10.5);
        forecasts.replace(2, third);
        badGroup.insert(QStringLiteral("forecasts"), forecasts);
        Taf::fromJson(badGroup);
        FAIL();
    } catch (const JsonFormatError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("\"forecasts\"[2]: \"windSpeedKt\": expected an integer, got 10.5"));
    }
}

TEST(TafJsonTest, RoundTripAndZonelessLocalTimes)
{
    const Taf taf = Taf::fromJson(test::parseJsonObject(kSixGroupTaf));
    EXPECT_EQ(taf.stationId, QStringLiteral("KDEN"));
    EXPECT_EQ(taf.location, (LatLng{39.86, -104.67}));
    EXPECT_EQ(taf.bulletinTime, std::nullopt);
    ASSERT_EQ(taf.forecasts.size(), 6u);
    EXPECT_EQ(taf.forecasts[4].probability, 30);
    EXPECT_EQ(Taf::fromJson(taf.toJson()), taf);
    const QJsonObject groupJson = taf.forecasts[1].toJson();
    // Absent scalar values leave no key, but the cloud list is written as an empty array even
    // though the source group had no clouds key.
    EXPECT_FALSE(groupJson.contains(QStringLiteral("windSpeedKt")));
    EXPECT_EQ(groupJson.value(QStringLiteral("fromTime")), QJsonValue(QStringLiteral("2025-06-05T13:00:00.000Z")));
    EXPECT_EQ(groupJson.value(QStringLiteral("clouds")), QJsonValue(QJsonArray()));

    // A time without a zone is local time, and written back without one.
    const TafForecast local = TafForecast::fromJson(test::parseJsonObject(R"({"fromTime": "2025-06-05T12:00:00", "toTime": "2025-06-05T18:00:00"})"));
    EXPECT_EQ(local.fromTime.timeSpec(), Qt::LocalTime);
    // No Z is appended, so the text keeps the same wall-clock time on a machine in another zone.
    EXPECT_EQ(local.toJson().value(QStringLiteral("fromTime")), QJsonValue(QStringLiteral("2025-06-05T12:00:00.000")));
}

} // namespace qm
