/*
 * Writes weather reports and winds forecasts to the SQLite cache and reads them back, moving a
 * manual clock or the reports' own age to reach the limits. The tests also open the same database
 * through the shared helper, to inspect the tables or damage rows behind the cache's back. METAR
 * reads are limited by observation time, winds reads by the time of writing. The tables appear on
 * demand, so what a read finds depends on which saves came first.
 */
#include "data/weather/weather_cache.h"

#include "core/utils/iso_date_time.h"
#include "data/aviation/database_helper.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/table_schema.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace qm {
namespace {

using test::runTask;

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kHourMs = 60 * kMinuteMs;

class WeatherCacheTest : public ::testing::Test {
protected:
    // The observation time is counted back from the manual clock, so ageMs is the age as long as
    // the clock stands still. The raw text says FEW080 while the stored layer is BKN at 2500 feet:
    // a cache that decoded the text again, instead of returning the stored fields, would fail the
    // comparison.
    Metar metar(const QString& station, qint64 ageMs, LatLng location = {39.86, -104.67}) const
    {
        Metar m;
        m.stationId = station;
        m.rawText = station + QStringLiteral(" 011453Z 27015KT 10SM FEW080 05/M05 A3012");
        m.observationTime = m_clock.now().addMSecs(-ageMs);
        m.windSpeedKt = 15;
        m.flightCategory = FlightCategory::mvfr;
        CloudLayer broken;
        broken.coverage = QStringLiteral("BKN");
        broken.altitudeFt = 2500;
        m.clouds = {broken};
        m.location = location;
        return m;
    }

    // The wind speed serves as a tag to tell forecasts apart. The valid time is fixed at 5 June
    // 2025, ten days before the clock's start, so a limit based on it would drop these rows at
    // once.
    WindsAloftForecast winds(const QString& station, std::optional<QString> period, int speedKt) const
    {
        WindsAloftLevel level;
        level.altitudeFt = 9000;
        level.windDirDegrees = 270;
        level.windSpeedKt = speedKt;
        WindsAloftForecast forecast;
        forecast.stationId = station;
        forecast.location = {39.86, -104.67};
        forecast.validTime = QDateTime(QDate(2025, 6, 5), QTime(18, 0), Qt::UTC);
        forecast.basedOn = QDateTime(QDate(2025, 6, 5), QTime(12, 0), Qt::UTC);
        forecast.levels = {level};
        forecast.forecastPeriod = std::move(period);
        return forecast;
    }

    // Goes through the helper the cache was given, so statements run here act on the cache's own
    // tables.
    Database& db() { return *runTask(m_helper.database()); }

    // The order matters: the helper needs the folder, and the cache needs the helper and the
    // clock. Destruction runs in reverse, so the helper is gone before the folder is.
    test::TempDir m_dir;
    DatabaseHelper m_helper{m_dir.path()};
    ManualClock m_clock{1'750'000'000'000};
    WeatherCache m_cache{m_helper, m_clock};
};

TEST_F(WeatherCacheTest, WindsTableIsCreatedWithItsColumnsKeyAndIndexes)
{
    db().executeScript(QStringLiteral("CREATE TABLE winds_aloft_cache (station_id TEXT)")); // the earlier layout
    // The first save creates the new table and drops the one under the earlier name.
    runTask(m_cache.saveWindsAloft({winds(QStringLiteral("den"), std::nullopt, 20)}));
    EXPECT_FALSE(db().tableExists(QStringLiteral("winds_aloft_cache")));
    // The number after the flag is the column's place in the primary key. forecast_period is part
    // of the key and defaults to an empty string instead of NULL, because SQLite treats NULLs in a
    // key as different from each other and period-less rows would pile up instead of replacing one
    // another.
    test::expectColumns(db(), QStringLiteral("winds_aloft_cache_v2"),
        {
            {"station_id", "TEXT", true, 1, {}}, {"forecast_period", "TEXT", true, 2, "''"},
            {"latitude", "REAL", true, 0, {}}, {"longitude", "REAL", true, 0, {}},
            {"valid_time", "TEXT", true, 0, {}}, {"based_on", "TEXT", true, 0, {}},
            {"valid_from", "TEXT", false, 0, {}}, {"valid_to", "TEXT", false, 0, {}},
            {"levels_json", "TEXT", true, 0, {}}, {"cached_at", "TEXT", true, 0, {}},
        });
    EXPECT_EQ(test::indexNames(db(), QStringLiteral("winds_aloft_cache_v2")),
        (QStringList{"idx_winds_aloft_cache_v2_location", "idx_winds_aloft_cache_v2_time"}));
}

TEST_F(WeatherCacheTest, MetarsAreReplacedByStationAndReadBackWhole)
{
    runTask(m_cache.saveMetars({}));
    EXPECT_FALSE(QFileInfo::exists(m_helper.databasePath())); // an empty save never opens the database

    Metar variable = metar(QStringLiteral("kden"), 30 * kMinuteMs);
    variable.windVariable = true;
    variable.clouds.clear();
    variable.weatherPhenomena = {QStringLiteral("-SN")};
    // Both reports are for the same station, once in capitals and once in small letters; the later
    // one in the list wins. The next save, for KAPA, must leave that row in place.
    runTask(m_cache.saveMetars({metar(QStringLiteral("KDEN"), 50 * kMinuteMs), variable}));
    runTask(m_cache.saveMetars({metar(QStringLiteral("KAPA"), 10 * kMinuteMs)}));

    const auto rows = db().query(QStringLiteral("SELECT station_id, clouds_json, observation_time, cached_at FROM metars_cache ORDER BY station_id"));
    ASSERT_EQ(rows.size(), 2u); // one row per station, the last one written
    // Row 1 is KDEN, since the ordering puts KAPA first. No clouds is stored as an empty JSON
    // list.
    EXPECT_EQ(rows[1].text(QStringLiteral("clouds_json")), QStringLiteral("[]"));
    EXPECT_EQ(rows[1].text(QStringLiteral("observation_time")), IsoDateTime::format(variable.observationTime.toUTC()));
    EXPECT_TRUE(rows[1].text(QStringLiteral("observation_time")).endsWith(QLatin1Char('Z')));
    EXPECT_EQ(rows[1].text(QStringLiteral("cached_at")), IsoDateTime::format(m_clock.now().toLocalTime())); // local, no zone

    Metar expected = variable;
    // Only the station id changes on the way: it is stored in capitals, and the mixed-case lookup
    // below still finds it.
    expected.stationId = QStringLiteral("KDEN");
    EXPECT_EQ(runTask(m_cache.getMetar(QStringLiteral("KDen"))), expected);

    // NULL in these two columns is a legal row and reads as false and as no clouds, unlike the
    // wrongly typed value in the damaged-row test.
    db().execute(QStringLiteral("UPDATE metars_cache SET wind_variable = NULL, clouds_json = NULL WHERE station_id = 'KAPA'"));
    const std::optional<Metar> apa = runTask(m_cache.getMetar(QStringLiteral("KAPA")));
    ASSERT_TRUE(apa);
    EXPECT_FALSE(apa->windVariable);
    EXPECT_TRUE(apa->clouds.empty());
}

TEST_F(WeatherCacheTest, MetarReadsKeepToTheirObservationAgeLimits)
{
    // Each name gives the age in minutes. K121 lies inside the box used below, so only its age can
    // keep it out; K119 and K074 sit exactly on opposite corners.
    runTask(m_cache.saveMetars({metar(QStringLiteral("K119"), 119 * kMinuteMs, {39.0, -105.0}),
        metar(QStringLiteral("K121"), 121 * kMinuteMs, {39.5, -104.5}), metar(QStringLiteral("K074"), 74 * kMinuteMs, {40.0, -104.0})}));
    EXPECT_TRUE(runTask(m_cache.getMetar(QStringLiteral("K119"))));
    EXPECT_FALSE(runTask(m_cache.getMetar(QStringLiteral("K121"))));

    QStringList inBox;
    for (const Metar& m : runTask(m_cache.getMetarsInBounds({39.0, -105.0, 40.0, -104.0}))) { // edges included
        inBox.append(m.stationId);
    }
    inBox.sort();
    EXPECT_EQ(inBox, (QStringList{"K074", "K119"}));
    // Moving the south edge from 39.0 to 39.1 drops K119 and leaves K074.
    EXPECT_TRUE(runTask(m_cache.getMetarsInBounds({39.1, -105.0, 40.0, -104.0})).size() == 1u);

    // The limit is tighter here than for the other two reads: K119, which both of them return, is
    // left out, and K074 is one minute inside.
    const std::vector<Metar> all = runTask(m_cache.getAllCachedMetars()); // 75 minutes
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].stationId, QStringLiteral("K074"));
}

TEST_F(WeatherCacheTest, DamagedRowFailsItsStationButNeverHidesTheRest)
{
    runTask(m_cache.saveMetars({metar(QStringLiteral("KDEN"), kMinuteMs), metar(QStringLiteral("KAPA"), kMinuteMs)}));
    // SQLite keeps text that is not a number as text even in a REAL column, so the row now holds a
    // value of the wrong type.
    db().execute(QStringLiteral("UPDATE metars_cache SET latitude = 'north' WHERE station_id = 'KAPA'"));
    test::LogCapture logs;
    // Asked for this one station, the cache reports the damage. The list read below skips the row
    // and logs it, so that one bad row does not cost all the others.
    EXPECT_THROW(runTask(m_cache.getMetar(QStringLiteral("KAPA"))), RowTypeError);
    const std::vector<Metar> all = runTask(m_cache.getAllCachedMetars());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].stationId, QStringLiteral("KDEN"));
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherCache: skipped an unreadable row of metars_cache: record")));
}

TEST_F(WeatherCacheTest, WindsAreKeyedByStationAndPeriodAndKeptSixHours)
{
    // Must come before the first save, while the table does not exist: that reads as an empty
    // result and not as an SQL error.
    EXPECT_TRUE(runTask(m_cache.getWindsAloftInBounds({39, -105, 40, -104})).empty()); // no table yet

    runTask(m_cache.saveWindsAloft({winds(QStringLiteral("DEN"), QStringLiteral("06"), 20), winds(QStringLiteral("DEN"), std::nullopt, 25)}));
    runTask(m_cache.saveWindsAloft({winds(QStringLiteral("DEN"), std::nullopt, 30)})); // replaces the period-less row only
    // Folds period and speed into one number: a forecast with a period gets 1000 added, so "06" at
    // 20 knots reads 1020 and the period-less one at 30 reads 30. Sorting makes the check
    // independent of row order.
    auto speeds = [&] {
        QList<int> result;
        for (const WindsAloftForecast& f : runTask(m_cache.getWindsAloftInBounds({39, -105, 40, -104}))) {
            result.append(f.forecastPeriod ? 1000 + f.levels[0].windSpeedKt : f.levels[0].windSpeedKt);
        }
        std::sort(result.begin(), result.end());
        return result;
    };
    EXPECT_EQ(speeds(), (QList<int>{30, 1020}));

    m_clock.advance(5 * kHourMs);
    EXPECT_EQ(speeds().size(), 2);
    m_clock.advance(2 * kHourMs); // seven hours after the writing, whatever the valid time
    EXPECT_TRUE(speeds().isEmpty());
}

TEST(WeatherCacheClosingTest, EveryReadAndWriteAfterTheDatabaseIsGoneFailsAsClosed)
{
    // A weather request can outlive the app's services and fall back on this cache then.
    test::TempDir dir;
    // Held by pointer so that it can be destroyed while the cache built on it lives on.
    auto helper = std::make_unique<DatabaseHelper>(dir.path());
    ManualClock clock;
    WeatherCache cache(*helper, clock);
    helper.reset();
    // Gives true only for a DatabaseError with this exact message. A task that finishes normally
    // gives false, and another exception type escapes and fails the test. It is generic because
    // the tasks have different result types.
    const auto closed = [](auto task) {
        try {
            runTask(std::move(task));
        } catch (const DatabaseError& e) {
            return e.message() == QStringLiteral("the aviation database is closed");
        }
        return false;
    };
    EXPECT_TRUE(closed(cache.getMetar(QStringLiteral("KDEN"))));
    EXPECT_TRUE(closed(cache.getMetarsInBounds({39, -105, 40, -104})));
    EXPECT_TRUE(closed(cache.getAllCachedMetars()));
    EXPECT_TRUE(closed(cache.getWindsAloftInBounds({39, -105, 40, -104})));
    // The save needs at least one report: an empty METAR save never opens the database, so it
    // could not show that it is closed.
    Metar metar;
    metar.stationId = QStringLiteral("KDEN");
    metar.observationTime = clock.now();
    EXPECT_TRUE(closed(cache.saveMetars({metar})));
    WindsAloftForecast winds;
    winds.stationId = QStringLiteral("DEN");
    winds.levels = {WindsAloftLevel{}};
    EXPECT_TRUE(closed(cache.saveWindsAloft({winds})));
}

} // namespace
} // namespace qm
