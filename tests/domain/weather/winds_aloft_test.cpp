#include "domain/weather/winds_aloft_forecast.h"

#include "core/database/database.h"

#include <QJsonArray>

#include "support/json_text.h"
#include "support/row_insert.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

WindsAloftLevel level(int altitude, std::optional<int> dir, int speed, std::optional<int> temp = std::nullopt)
{
    return WindsAloftLevel{altitude, dir, speed, temp};
}

WindsAloftForecast forecastOf(std::vector<WindsAloftLevel> levels)
{
    WindsAloftForecast forecast;
    forecast.levels = std::move(levels);
    return forecast;
}

} // namespace

TEST(WindsAloftTest, InterpolatesBetweenLevels)
{
    struct Case {
        const char* name;
        std::vector<WindsAloftLevel> levels;
        int altitude;
        WindsAloftLevel expected;
    };
    const Case cases[] = {
        {"linear", {level(3000, 250, 10, 10), level(6000, 270, 20, 4)}, 4500, level(4500, 260, 15, 7)},
        {"through north", {level(3000, 350, 10), level(6000, 10, 20)}, 4500, level(4500, 0, 15)},
        {"light and variable counts as calm", {level(3000, std::nullopt, 3), level(6000, 270, 20)}, 4500, level(4500, 270, 10)},
        {"next to a missing level", {level(3000, std::nullopt, 99), level(6000, 270, 20)}, 4500, level(4500, std::nullopt, 99)},
        {"below the lowest", {level(3000, 250, 10, 10), level(6000, 270, 20, 4)}, 1000, level(3000, 250, 10, 10)},
        {"above the highest", {level(3000, 250, 10, 10), level(6000, 270, 20, 4)}, 18000, level(6000, 270, 20, 4)},
        {"exactly a level", {level(3000, 250, 10), level(6000, 270, 20), level(9000, 290, 30)}, 6000, level(6000, 270, 20)},
        {"unsorted levels", {level(9000, 300, 40), level(3000, 250, 10), level(6000, 270, 20)}, 4500, level(4500, 260, 15)},
        {"one temperature only", {level(3000, 250, 10, 10), level(6000, 270, 20)}, 4500, level(4500, 260, 15)},
        {"opposite, turning clockwise", {level(3000, 0, 10), level(6000, 180, 10)}, 4500, level(4500, 90, 10)},
        {"opposite, turning back", {level(3000, 180, 10), level(6000, 0, 10)}, 4500, level(4500, 90, 10)},
        {"rounds halves away from zero", {level(3000, 250, 10, -3), level(4000, 251, 11, -4)}, 3500, level(3500, 251, 11, -4)},
        {"rounding up to 360", {level(3000, 359, 10), level(4000, 0, 10)}, 3600, level(3600, 360, 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forecastOf(c.levels).getWindAtAltitude(c.altitude), c.expected) << c.name;
    }
    EXPECT_EQ(WindsAloftForecast().getWindAtAltitude(5000), std::nullopt);

    // The stored levels keep their order.
    const WindsAloftForecast unsorted = forecastOf({level(9000, 300, 40), level(3000, 250, 10)});
    unsorted.getWindAtAltitude(5000);
    EXPECT_EQ(unsorted.levels.front().altitudeFt, 9000);
}

TEST(WindsAloftTest, LevelTexts)
{
    EXPECT_EQ(level(3000, 270, 35).windDescription(), QStringLiteral("270@35"));
    EXPECT_EQ(level(3000, 5, 8).windDescription(), QStringLiteral("005@8"));
    EXPECT_EQ(level(3000, std::nullopt, 5).windDescription(), QStringLiteral("L/V"));
    EXPECT_EQ(level(3000, std::nullopt, 6).windDescription(), QStringLiteral("--"));
    EXPECT_TRUE(level(3000, std::nullopt, 6).isMissing());
    EXPECT_FALSE(level(3000, std::nullopt, 5).isMissing());
    // The interpolated level next to a missing one prints as missing.
    const auto missing = forecastOf({level(3000, std::nullopt, 99), level(6000, 270, 20)}).getWindAtAltitude(4500);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->windDescription(), QStringLiteral("--"));

    const std::pair<std::optional<int>, std::optional<QString>> temperatures[] = {
        {5, QStringLiteral("+05")}, {0, QStringLiteral("+00")}, {15, QStringLiteral("+15")},
        {-5, QStringLiteral("-5")}, {-12, QStringLiteral("-12")}, {std::nullopt, std::nullopt},
    };
    for (const auto& [temperature, text] : temperatures) {
        EXPECT_EQ(level(3000, 270, 10, temperature).temperatureDescription(), text);
    }
}

TEST(WindsAloftTest, JsonReading)
{
    const ManualClock clock(1'750'000'000'000);
    const WindsAloftForecast forecast = WindsAloftForecast::fromJson(test::parseJsonObject(R"({
        "stationId": "DEN", "latitude": 39.8, "longitude": "-104.7", "validTime": "2025-06-05T18:00:00Z",
        "basedOn": "2025-06-05T12:00:00Z", "forecastPeriod": "06",
        "validFrom": "2025-06-05T14:00:00+02:00", "validTo": "tomorrow",
        "levels": [{"altitudeFt": "3000", "windDirDegrees": 250.5, "windSpeedKt": "x", "temperatureC": -4},
                   {"windSpeedKt": 12}]
    })"),
        clock);
    EXPECT_EQ(forecast.stationId, QStringLiteral("DEN"));
    EXPECT_EQ(forecast.location, (LatLng{39.8, -104.7}));
    EXPECT_EQ(forecast.validTimeDescription(), QStringLiteral("18Z"));
    EXPECT_EQ(forecast.forecastPeriod, QStringLiteral("06"));
    ASSERT_TRUE(forecast.validFrom.has_value());
    EXPECT_EQ(*forecast.validFrom, QDateTime(QDate(2025, 6, 5), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(forecast.validFrom->timeSpec(), Qt::UTC);
    EXPECT_EQ(forecast.validTo, std::nullopt); // lenient: unreadable gives none
    ASSERT_EQ(forecast.levels.size(), 2u);
    EXPECT_EQ(forecast.levels[0], level(3000, 250, 0, -4));
    EXPECT_EQ(forecast.levels[1], level(0, std::nullopt, 12));

    const WindsAloftForecast empty = WindsAloftForecast::fromJson(QJsonObject(), clock);
    EXPECT_EQ(empty.validTime.toMSecsSinceEpoch(), clock.nowMs());
    EXPECT_EQ(empty.validTime.timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(empty.levels.empty());
    EXPECT_EQ(empty.forecastPeriod, std::nullopt);

    for (const char* bad : {R"({"validTime": "tomorrow"})", R"({"basedOn": "x"})", R"({"levels": {}})", R"({"levels": [3000]})"}) {
        EXPECT_THROW(WindsAloftForecast::fromJson(test::parseJsonObject(bad), clock), JsonFormatError) << bad;
    }
}

TEST(WindsAloftTest, JsonAndCacheRowRoundTrip)
{
    const ManualClock clock;
    WindsAloftForecast forecast;
    forecast.stationId = QStringLiteral("den");
    forecast.location = {39.8, -104.7};
    forecast.validTime = QDateTime(QDate(2025, 6, 5), QTime(18, 0), Qt::UTC);
    forecast.basedOn = QDateTime(QDate(2025, 6, 5), QTime(12, 0), Qt::LocalTime);
    forecast.levels = {level(3000, 250, 10, 10), level(6000, std::nullopt, 3)};
    forecast.validTo = QDateTime(QDate(2025, 6, 6), QTime(0, 0), Qt::UTC);

    const QJsonObject json = forecast.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("forecastPeriod")));
    EXPECT_FALSE(json.contains(QStringLiteral("validFrom")));
    EXPECT_EQ(json.value(QStringLiteral("basedOn")), QJsonValue(QStringLiteral("2025-06-05T12:00:00.000")));
    EXPECT_FALSE(json.value(QStringLiteral("levels")).toArray().at(1).toObject().contains(QStringLiteral("windDirDegrees")));
    EXPECT_EQ(WindsAloftForecast::fromJson(json, clock), forecast);

    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral(
        "CREATE TABLE winds_aloft_cache_v2 (station_id TEXT NOT NULL, forecast_period TEXT NOT NULL DEFAULT '',"
        " latitude REAL NOT NULL, longitude REAL NOT NULL, valid_time TEXT NOT NULL, based_on TEXT NOT NULL,"
        " valid_from TEXT, valid_to TEXT, levels_json TEXT NOT NULL, cached_at TEXT NOT NULL,"
        " PRIMARY KEY (station_id, forecast_period))"));
    test::insertRow(*db, QStringLiteral("winds_aloft_cache_v2"), forecast.toMap(QDateTime(QDate(2025, 6, 5), QTime(19, 0), Qt::LocalTime)));
    const auto rows = db->query(QStringLiteral("SELECT * FROM winds_aloft_cache_v2"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(QStringLiteral("forecast_period")), QString());
    EXPECT_EQ(rows[0].text(QStringLiteral("cached_at")), QStringLiteral("2025-06-05T19:00:00.000"));
    EXPECT_EQ(rows[0].text(QStringLiteral("valid_time")), QStringLiteral("2025-06-05T18:00:00.000Z"));
    WindsAloftForecast expected = forecast;
    expected.stationId = QStringLiteral("DEN");
    const WindsAloftForecast read = WindsAloftForecast::fromMap(rows[0]);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.basedOn.timeSpec(), Qt::LocalTime);

    Row bad = rows[0];
    bad.set(QStringLiteral("levels_json"), QStringLiteral("{\"levels\": []}"));
    EXPECT_THROW(WindsAloftForecast::fromMap(bad), RowTypeError);
    bad = rows[0];
    bad.set(QStringLiteral("levels_json"), SqlValue());
    EXPECT_TRUE(WindsAloftForecast::fromMap(bad).levels.empty());
}

} // namespace qm
