/*
 * Checks that stored preferences load field by field, so that one bad value costs that field and
 * not the rest. Each case parses a JSON object, reads it with a fixed current time and compares
 * the fields; a round trip then shows which keys are written. The second part covers the ordered
 * list of info boxes, whose toggle and reorder calls return a new configuration and leave the
 * original as it was.
 */
#include "domain/preferences/info_box_config.h"
#include "domain/preferences/user_preferences.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qm {
namespace {

// Text that fails to parse yields an empty object, so a typing slip in a case would quietly test
// the defaults instead.
QJsonObject userPreferencesParse(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Passed in as the current time, so that the fallback for updatedAt can be compared exactly.
constexpr qint64 kUserPreferencesNow = 1'700'000'000'000;

TEST(UserPreferencesTest, ReadsUnitsRadiusAndLayersLeniently)
{
    struct Case {
        const char* json;
        DistanceUnits units;
        int radius;
        DefaultLayers layers;
    };
    const DefaultLayers defaults;
    // Radar is the fifth flag. Once a layers object is present, flags missing from it read as
    // false.
    const DefaultLayers radarOnly{false, false, false, false, true, false};
    // Where both spellings are present, defaultWeatherRadius wins over defaultWeatherRadiusNm, and
    // layers over defaultLayers. A radius may be numeric text, and 42.9 is cut to 42, not rounded.
    // Layer flags must be real booleans: "yes" and 1 read as false.
    const Case cases[] = {
        {R"({"distanceUnits":"KM"})", DistanceUnits::km, 50, defaults},
        {R"({"distanceUnits":"furlongs"})", DistanceUnits::nm, 50, defaults},
        {R"({"distanceUnits":3})", DistanceUnits::nm, 50, defaults},
        {R"({"defaultWeatherRadius":25,"defaultWeatherRadiusNm":40})", DistanceUnits::nm, 25, defaults},
        {R"({"defaultWeatherRadiusNm":"30"})", DistanceUnits::nm, 30, defaults},
        {R"({"defaultWeatherRadiusNm":"thirty"})", DistanceUnits::nm, 50, defaults},
        {R"({"defaultWeatherRadiusNm":42.9})", DistanceUnits::nm, 42, defaults},
        {R"({"layers":{"radar":true}})", DistanceUnits::nm, 50, radarOnly},
        {R"({"layers":{"radar":true},"defaultLayers":{"weather":true}})", DistanceUnits::nm, 50, radarOnly},
        {R"({"defaultLayers":{"radar":"yes","traffic":1}})", DistanceUnits::nm, 50, DefaultLayers{false, false, false, false, false, false}},
        // A malformed layers value keeps the defaults instead of losing every other preference.
        {R"({"layers":[true],"distanceUnits":"sm"})", DistanceUnits::sm, 50, defaults},
    };
    for (const Case& c : cases) {
        const UserPreferences p = UserPreferences::fromJson(userPreferencesParse(c.json), kUserPreferencesNow);
        EXPECT_EQ(p.distanceUnits, c.units) << c.json;
        EXPECT_EQ(p.defaultWeatherRadiusNm, c.radius) << c.json;
        EXPECT_EQ(p.defaultLayers, c.layers) << c.json;
    }
}

TEST(UserPreferencesTest, WrongKindsFallBackFieldByField)
{
    const UserPreferences p = UserPreferences::fromJson(userPreferencesParse(R"({
        "_id": 17, "speedUnits": "KMH", "medicalValidityMonths": "x", "medicalDate": "soon",
        "flightReviewDate": 1705276800000, "updatedAt": null, "defaultAircraftId": 12
    })"), kUserPreferencesNow);
    // Numeric ids become text, here and for the aircraft, instead of being dropped.
    EXPECT_EQ(p.id, QStringLiteral("17"));
    EXPECT_EQ(p.speedUnits, SpeedUnits::kmh);
    EXPECT_EQ(p.medicalValidityMonths, 24);
    EXPECT_FALSE(p.medicalDate.has_value());
    EXPECT_EQ(p.flightReviewDate->toMSecsSinceEpoch(), 1705276800000);
    // A null update time takes the time passed in, whereas the unreadable medical date above
    // simply stays unset.
    EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), kUserPreferencesNow);
    EXPECT_EQ(p.defaultAircraftId, QStringLiteral("12"));
}

TEST(UserPreferencesTest, RoundTripsAndWritesOnlyCurrentKeys)
{
    // Fields not named in the argument keep their values, which is also why copyWith() has no way
    // to express clearing one.
    UserPreferences p = UserPreferences::defaults(kUserPreferencesNow).copyWith({.distanceUnits = DistanceUnits::km,
                                                                  .temperatureUnits = TemperatureUnits::f,
                                                                  .medicalDate = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000, Qt::UTC)});
    p.id = QStringLiteral("prefs1");
    p.defaultAircraftId = QStringLiteral("ac1");
    const QJsonObject json = p.toJson();
    EXPECT_TRUE(json.contains(QStringLiteral("defaultWeatherRadiusNm")));
    EXPECT_TRUE(json.contains(QStringLiteral("defaultLayers")));
    EXPECT_FALSE(json.contains(QStringLiteral("defaultWeatherRadius")));
    EXPECT_FALSE(json.contains(QStringLiteral("layers")));
    // An unset date is left out of the object.
    EXPECT_FALSE(json.contains(QStringLiteral("flightReviewDate")));
    // The fallback time is 0 here, unlike the one p was built with, so it cannot hide an updatedAt
    // lost in writing.
    EXPECT_EQ(UserPreferences::fromJson(json, 0), p);

    UserPreferences other = p;
    other.medicalDate = QDateTime::fromMSecsSinceEpoch(1'600'000'000'001, Qt::UTC);
    EXPECT_NE(other, p);
    // copyWith cannot clear a date.
    EXPECT_EQ(p.copyWith({}).medicalDate, p.medicalDate);
}

TEST(InfoBoxConfigTest, ReadsTogglesAndReorders)
{
    const QJsonArray stored{QStringLiteral("heading"), QStringLiteral("compass"), 3, QStringLiteral("eteToNext"), QStringLiteral("Heading")};
    // The unknown name, the number and the capitalised repeat are dropped, and the rest keep their
    // stored order.
    EXPECT_EQ(InfoBoxConfig::fromJson(stored).enabledBoxes(), (std::vector{InfoBoxType::heading, InfoBoxType::eteToNext}));

    using T = InfoBoxType;
    const InfoBoxConfig abcd({T::heading, T::groundSpeed, T::altitude, T::nextWaypoint});
    // The target index counts positions before the box is taken out. Moving 0 to 2 therefore lands
    // at index 1 after removal, just before altitude; moving towards the front needs no such
    // adjustment.
    EXPECT_EQ(abcd.reorder(0, 2).enabledBoxes(), (std::vector{T::groundSpeed, T::heading, T::altitude, T::nextWaypoint}));
    EXPECT_EQ(abcd.reorder(3, 0).enabledBoxes(), (std::vector{T::nextWaypoint, T::heading, T::groundSpeed, T::altitude}));
    // A source index past the end leaves the list as it is.
    EXPECT_EQ(abcd.reorder(9, 0), abcd);

    const InfoBoxConfig without = abcd.toggleBox(T::groundSpeed);
    EXPECT_FALSE(without.isEnabled(T::groundSpeed));
    // Switching a box back on appends it, so toggling twice does not restore its old place.
    EXPECT_EQ(without.toggleBox(T::groundSpeed).enabledBoxes().back(), T::groundSpeed);

    EXPECT_EQ(InfoBoxConfig::defaults().gpsBoxes(), (std::vector{T::heading, T::groundSpeed, T::altitude}));
    EXPECT_EQ(InfoBoxConfig::fromJson(InfoBoxConfig::defaults().toJson()), InfoBoxConfig::defaults());
    EXPECT_TRUE(requiresNavigation(T::crossTrackError));
    EXPECT_FALSE(requiresNavigation(T::altitude));
}

} // namespace
} // namespace qm
