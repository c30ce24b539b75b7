// The weather scenario alone: the same seed gives the same weather, its products agree with each
// other the way real ones do, and the application's own readers take every product whole.
#include "scenario/advisories.h"
#include "scenario/grid_products.h"
#include "scenario/tile_renderer.h"
#include "scenario/weather_scenario.h"

#include "core/utils/clock.h"
#include "data/adsb/metar_parser.h"
#include "data/weather_grids/cloud_vis_grid_decoder.h"
#include "domain/weather/flight_category.h"
#include "domain/weather/metar.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/taf_period_resolver.h"
#include "domain/weather/wind_grid.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace qm::services;

const QDateTime kStart(QDate(2026, 12, 19), QTime(15, 20), Qt::UTC);

std::unique_ptr<WeatherScenario> makeScenario(std::uint64_t seed)
{
    return std::make_unique<WeatherScenario>(WeatherScenario::Options{seed, kStart, ScenarioStations::builtIn()});
}

bool inDetailRegion(const ScenarioStation& s)
{
    return s.latitude >= 36.5 && s.latitude <= 40.0 && s.longitude >= -123.5 && s.longitude <= -119.5;
}

class WeatherScenarioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_scenario = makeScenario(WeatherModel::kDefaultSeed).release(); }
    static void TearDownTestSuite()
    {
        delete s_scenario;
        s_scenario = nullptr;
    }
    static const WeatherScenario& scenario() { return *s_scenario; }
    static qm::Metar decoded(const MetarReport& report, const qm::Clock& clock) { return qm::Metar::fromJson(report.json, clock); }

    qm::ManualClock clock{kStart.toMSecsSinceEpoch()};

private:
    static inline WeatherScenario* s_scenario = nullptr;
};

TEST_F(WeatherScenarioTest, TheSameSeedGivesTheSameWeatherAndAnotherSeedOtherWeather)
{
    const auto again = makeScenario(WeatherModel::kDefaultSeed);
    const auto other = makeScenario(7);
    int differing = 0;
    for (const ScenarioStation& station : scenario().stations()) {
        for (int hour = 0; hour < WeatherModel::kHours; hour += 3) {
            const QString text = scenario().routineMetar(station, hour).rawText;
            EXPECT_EQ(again->routineMetar(*again->station(station.id), hour).rawText, text);
            differing += other->routineMetar(*other->station(station.id), hour).rawText != text ? 1 : 0;
        }
        if (const TafReport* taf = scenario().taf(station)) {
            EXPECT_EQ(again->taf(*again->station(station.id))->rawText, taf->rawText);
        }
    }
    for (int hour = 0; hour < WeatherModel::kHours; ++hour) {
        EXPECT_EQ(again->cloudVisArchive(hour), scenario().cloudVisArchive(hour)) << hour;
    }
    EXPECT_GT(differing, static_cast<int>(scenario().stations().size()));
}

TEST_F(WeatherScenarioTest, TheDefaultDayHasEveryFlightCategoryInTheDetailRegionFromTheStart)
{
    QSet<QString> categories;
    QStringList lines;
    for (const ScenarioStation& station : scenario().stations()) {
        if (inDetailRegion(station)) {
            const MetarReport& report = scenario().metar(station, kStart);
            categories.insert(report.flightCategory);
            lines.append(report.rawText);
        }
    }
    EXPECT_EQ(categories, (QSet<QString>{QStringLiteral("VFR"), QStringLiteral("MVFR"), QStringLiteral("IFR"), QStringLiteral("LIFR")}))
        << qPrintable(lines.join(QLatin1Char('\n')));
}

TEST_F(WeatherScenarioTest, EveryMetarAndSpeciReadsBackWholeThroughTheAppsParser)
{
    int specials = 0;
    for (const ScenarioStation& station : scenario().stations()) {
        for (int hour = 0; hour < WeatherModel::kHours; ++hour) {
            std::vector<const MetarReport*> reports{&scenario().routineMetar(station, hour)};
            const QDateTime specialTime = scenario().model().anchor().addSecs(3600LL * hour + 40 * 60);
            const MetarReport& latest = scenario().metar(station, specialTime);
            if (latest.rawText.startsWith(QLatin1String("SPECI"))) {
                reports.push_back(&latest);
                ++specials;
            }
            for (const MetarReport* report : reports) {
                SCOPED_TRACE(report->rawText.toStdString());
                clock.setNowMs(scenario().model().anchor().addSecs(3600LL * hour + 3600).toMSecsSinceEpoch());
                const std::optional<qm::Metar> parsed = qm::MetarParser::parse(report->rawText, clock);
                ASSERT_TRUE(parsed);
                const qm::Metar api = decoded(*report, clock);
                EXPECT_EQ(parsed->stationId, api.stationId);
                EXPECT_EQ(parsed->observationTime, api.observationTime);
                EXPECT_EQ(parsed->windDirDegrees, api.windDirDegrees);
                EXPECT_EQ(parsed->windSpeedKt, api.windSpeedKt);
                EXPECT_EQ(parsed->windGustKt, api.windGustKt);
                EXPECT_EQ(parsed->windVariable, api.windVariable);
                EXPECT_EQ(parsed->visibilityMi, api.visibilityMi);
                EXPECT_EQ(parsed->altimeterInHg, api.altimeterInHg);
                EXPECT_EQ(parsed->clouds, api.clouds);
                EXPECT_EQ(parsed->weatherPhenomena, api.weatherPhenomena);
                EXPECT_EQ(parsed->remarks, api.remarks);
                EXPECT_EQ(parsed->flightCategory, api.flightCategory);
                EXPECT_EQ(api.calculatedFlightCategory(), api.flightCategory);
                // The temperatures the parser leaves alone are in the main group and exactly in
                // the remarks' T group.
                ASSERT_TRUE(api.tempC && api.dewpointC);
                const auto tenths = [](double c) {
                    return QString(c < 0 ? QLatin1Char('1') : QLatin1Char('0')) + QString::number(std::lround(std::abs(c) * 10)).rightJustified(3, QLatin1Char('0'));
                };
                EXPECT_TRUE(api.remarks->contains(QLatin1Char('T') + tenths(*api.tempC) + tenths(*api.dewpointC)));
                EXPECT_LE(*api.dewpointC, *api.tempC);
            }
        }
    }
    EXPECT_GT(specials, 0);
}

// A category boundary within one reporting step of a grid value may fall either way.
bool nearBoundary(std::optional<double> ceilingFt, std::optional<double> visibilitySm)
{
    if (ceilingFt) {
        for (const double b : {500.0, 1000.0, 3000.0}) {
            if (std::abs(*ceilingFt - b) <= 100) {
                return true;
            }
        }
    }
    if (visibilitySm) {
        for (const double b : {1.0, 3.0, 5.0}) {
            if (*visibilitySm >= b - 0.5 && *visibilitySm < b + 1.0) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(WeatherScenarioTest, MetarCategoriesAgreeWithTheCeilingAndVisibilityGrids)
{
    int compared = 0;
    for (const int hour : {0, 4, 8, 12, 16}) {
        const qm::CloudVisGrid grid = qm::decodeCloudVisGridNpz(scenario().cloudVisArchive(hour), GridProducts::cycle(scenario().model()), hour);
        for (const ScenarioStation& station : scenario().stations()) {
            const MetarReport& report = scenario().routineMetar(station, hour);
            const qm::CloudVisPointValues point = grid.pointValues(station.latitude, station.longitude);
            ASSERT_TRUE(point.visibilitySm) << station.id.toStdString();
            SCOPED_TRACE(report.rawText.toStdString());
            if (point.ceilingFt) {
                ASSERT_TRUE(report.ceilingFt);
                EXPECT_NEAR(*report.ceilingFt, *point.ceilingFt, *point.ceilingFt < 5000 ? 51 : 501);
            } else {
                EXPECT_FALSE(report.ceilingFt);
            }
            if (nearBoundary(point.ceilingFt, point.visibilitySm)) {
                continue;
            }
            const std::optional<int> ceiling = point.ceilingFt ? std::optional<int>(static_cast<int>(std::lround(*point.ceilingFt))) : std::nullopt;
            EXPECT_EQ(qm::storedText(*qm::computeFlightCategory(ceiling, point.visibilitySm)), report.flightCategory);
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

TEST_F(WeatherScenarioTest, RadarEchoesStandWhereStationsReportRainAndNowhereElse)
{
    int wet = 0;
    int dry = 0;
    const ScenarioRegion& region = scenario().model().region();
    for (const int hour : {0, 6, 9, 12, 15, 18}) {
        for (const ScenarioStation& station : scenario().stations()) {
            const double rate = scenario().model().field(hour, station.latitude, station.longitude, &SurfaceWeather::precipMmH);
            if (std::abs(rate - 0.25) < 0.1 || !region.contains(station.latitude, station.longitude)) {
                continue; // at the edge of the lightest echo
            }
            // A three-pixel square centred on the station.
            const double x = station.longitude / 180 * 20037508.342789244;
            const double y = std::log(std::tan((90 + station.latitude) * M_PI / 360)) / M_PI * 20037508.342789244;
            const double half = 150;
            const QImage tile = QImage::fromData(
                TileRenderer::render(scenario().model(), hour, ImageryLayer::reflectivity, MercatorBox{x - half, y - half, x + half, y + half}, 3, 3));
            ASSERT_FALSE(tile.isNull());
            const QRgb pixel = tile.pixel(1, 1);
            const bool echo = qAlpha(pixel) > 0;
            const QStringList weather = scenario().routineMetar(station, hour).weather;
            const bool rain = std::any_of(weather.begin(), weather.end(), [](const QString& w) { return w.contains(QLatin1String("RA")); });
            EXPECT_EQ(echo, rain) << station.id.toStdString() << " at hour " << hour << ": "
                                  << scenario().routineMetar(station, hour).rawText.toStdString();
            (rain ? wet : dry) += 1;
        }
    }
    EXPECT_GT(wet, 5);
    EXPECT_GT(dry, 5);
}

TEST_F(WeatherScenarioTest, TheTafsFirstHourIsTheMetarOfThatHour)
{
    int tafs = 0;
    for (const ScenarioStation& station : scenario().stations()) {
        const TafReport* report = scenario().taf(station);
        if (!report) {
            continue;
        }
        ++tafs;
        SCOPED_TRACE(report->rawText.toStdString());
        const qm::Taf taf = qm::Taf::fromJson(report->json);
        const std::vector<qm::ResolvedTafPeriod> periods = qm::resolveTafPeriods(taf);
        ASSERT_FALSE(periods.empty());
        const qm::Metar metar = decoded(scenario().routineMetar(station, 0), clock);
        const qm::ResolvedTafPeriod& first = periods.front();
        EXPECT_EQ(first.windDirDegrees, metar.windDirDegrees);
        EXPECT_EQ(first.windSpeedKt, metar.windSpeedKt);
        EXPECT_EQ(first.clouds, metar.clouds);
        EXPECT_EQ(first.weatherPhenomena, metar.weatherPhenomena);
        const std::optional<int> ceiling = [&]() -> std::optional<int> {
            for (const qm::CloudLayer& layer : first.clouds) {
                if (layer.isCeiling()) {
                    return layer.altitudeFt;
                }
            }
            return std::nullopt;
        }();
        EXPECT_EQ(qm::computeFlightCategory(ceiling, first.visibilityMi).value_or(qm::FlightCategory::vfr), metar.flightCategory);
        EXPECT_EQ(taf.validFrom, scenario().model().anchor());
        EXPECT_TRUE(report->rawText.startsWith(QStringLiteral("TAF ") + station.id));
    }
    EXPECT_GE(tafs, 8);
}

TEST_F(WeatherScenarioTest, TafsChangeWithTheFrontAndMarkItsThunderstorms)
{
    int changes = 0;
    int storms = 0;
    for (const ScenarioStation& station : scenario().stations()) {
        if (const TafReport* report = scenario().taf(station)) {
            changes += report->rawText.count(QStringLiteral("\n     FM"));
            storms += report->rawText.count(QStringLiteral("TEMPO ")) + report->rawText.count(QStringLiteral("PROB30 "));
            const qm::Taf taf = qm::Taf::fromJson(report->json);
            for (std::size_t i = 1; i < taf.forecasts.size(); ++i) {
                EXPECT_LE(taf.forecasts[i - 1].fromTime, taf.forecasts[i].fromTime) << report->rawText.toStdString();
            }
        }
    }
    EXPECT_GT(changes, 5);
    EXPECT_GT(storms, 0);
}

TEST_F(WeatherScenarioTest, WindsAloftMatchTheWindGridAtTheSameLevel)
{
    const std::vector<std::pair<int, QString>> levels{{18000, QStringLiteral("500mb")}, {30000, QStringLiteral("300mb")}, {34000, QStringLiteral("250mb")}};
    int compared = 0;
    for (const ScenarioStation& station : scenario().stations()) {
        if (!station.forecasts) {
            continue;
        }
        const qm::WindsAloftForecast forecast = qm::WindsAloftForecast::fromJson(GridProducts::windsAloft(scenario().model(), station, 6), clock);
        for (const auto& [altitude, level] : levels) {
            const auto body = GridProducts::windGrid(scenario().model(), 6, level,
                GridBox{station.longitude - 1, station.latitude - 1, station.longitude + 1, station.latitude + 1});
            ASSERT_TRUE(body);
            const qm::WindGrid grid = qm::WindGrid::fromJson(*body);
            const std::optional<qm::WindSample> sample = grid.sampleAt(station.latitude, station.longitude);
            const std::optional<qm::WindsAloftLevel> aloft = forecast.getWindAtAltitude(altitude);
            ASSERT_TRUE(sample && aloft);
            SCOPED_TRACE(station.id.toStdString() + " " + level.toStdString());
            // The grid is a quarter degree; the table is the point's own, in whole knots and tens
            // of degrees.
            EXPECT_NEAR(aloft->windSpeedKt, sample->speedKnots(), 4);
            ASSERT_TRUE(aloft->windDirDegrees);
            const double turn = std::fmod(std::abs(*aloft->windDirDegrees - sample->directionDegrees()) + 360, 360);
            EXPECT_LE(std::min(turn, 360 - turn), 8);
            ++compared;
        }
    }
    EXPECT_GE(compared, 24);
}

} // namespace

namespace {

TEST_F(WeatherScenarioTest, IfrAirmetsCoverTheStationsReportingIfrAndStormSigmetsTheThunderstorms)
{
    std::map<QString, int> kinds;
    for (const Advisory& advisory : scenario().advisories()) {
        kinds[advisory.hazard] += 1;
        const qm::Sigmet sigmet = qm::Sigmet::fromJson(advisory.json);
        EXPECT_TRUE(sigmet.geometry);
        EXPECT_EQ(sigmet.hazard, advisory.hazard);
        EXPECT_LT(sigmet.validFrom, sigmet.validTo);
    }
    for (const char* hazard : {"IFR", "TURB", "ICE", "CONVECTIVE"}) {
        EXPECT_GT(kinds[QString::fromLatin1(hazard)], 0) << hazard;
    }
    int covered = 0;
    for (int hour = 0; hour + 1 < WeatherModel::kHours; ++hour) {
        for (const ScenarioStation& station : scenario().stations()) {
            const MetarReport& report = scenario().routineMetar(station, hour);
            const bool lowered = report.flightCategory == QLatin1String("IFR") || report.flightCategory == QLatin1String("LIFR");
            const bool storm = std::any_of(report.weather.begin(), report.weather.end(), [](const QString& w) { return w.contains(QLatin1String("TS")); });
            for (const auto& [wanted, hazard] : {std::pair{lowered, QStringLiteral("IFR")}, std::pair{storm, QStringLiteral("CONVECTIVE")}}) {
                if (!wanted) {
                    continue;
                }
                const bool inside = std::any_of(scenario().advisories().begin(), scenario().advisories().end(), [&](const Advisory& a) {
                    return a.hazard == hazard && a.fromHour <= hour && hour < a.toHour && Advisories::contains(a.outline, station.latitude, station.longitude);
                });
                EXPECT_TRUE(inside) << hazard.toStdString() << " at hour " << hour << ": " << report.rawText.toStdString();
                ++covered;
            }
        }
    }
    EXPECT_GT(covered, 10);
}

TEST_F(WeatherScenarioTest, PilotReportsReadBackAndTellOfTheWeatherWhereTheyWereMade)
{
    for (const int hour : {0, 9, 14}) {
        const QJsonArray reports = Advisories::pilotReports(scenario().model(), hour);
        ASSERT_FALSE(reports.isEmpty());
        for (const QJsonValue& value : reports) {
            const qm::Pirep pirep = qm::Pirep::fromJson(value.toObject());
            SCOPED_TRACE(pirep.rawText.toStdString());
            ASSERT_TRUE(pirep.altitudeFt && pirep.observationTime);
            EXPECT_TRUE(pirep.rawText.contains(QStringLiteral("/FL%1").arg(*pirep.altitudeFt / 100, 3, 10, QLatin1Char('0'))));
            EXPECT_TRUE(pirep.rawText.contains(QStringLiteral("/TB ") + *pirep.turbulenceIntensity));
            EXPECT_LE(*pirep.observationTime, scenario().model().anchor().addSecs(3600LL * hour));
        }
    }
}

} // namespace

namespace {

// Tiles colour rain from its rate; the colours are those of the rate's reflectivity in every band.
TEST(TileRendererColours, ARainRateHasTheColourOfItsReflectivity)
{
    for (const double rate : {0.0, 0.1, 0.249, 0.25, 0.3, 0.6, 1.0, 2.5, 4.0, 7.5, 12.0, 20.0, 35.0, 60.0, 100.0, 180.0, 300.0, 600.0}) {
        EXPECT_EQ(TileRenderer::reflectivityColourOfRate(rate), TileRenderer::reflectivityColour(WeatherModel::reflectivityFromRate(rate))) << rate;
    }
    EXPECT_EQ(TileRenderer::reflectivityColourOfRate(std::nan("")), 0u);
    EXPECT_EQ(TileRenderer::reflectivityColourOfRate(0.2), 0u);
    EXPECT_NE(TileRenderer::reflectivityColourOfRate(0.25), 0u);
}

} // namespace

namespace {

// Echo tops are drawn where the model has a storm top under an echo of 18 dBZ or more, and
// nowhere else: across the front's storms, point by point.
TEST_F(WeatherScenarioTest, EchoTopsStandOnlyWithinTheRadarsStrongerEchoes)
{
    int topped = 0;
    int bare = 0;
    const WeatherModel& model = scenario().model();
    for (int hour = 8; hour <= 15; hour += 1) {
        for (double lat = 36.6; lat <= 39.8; lat += 0.08) {
            for (double lon = -123.4; lon <= -119.6; lon += 0.08) {
                const double x = lon / 180 * 20037508.342789244;
                const double y = std::log(std::tan((90 + lat) * M_PI / 360)) / M_PI * 20037508.342789244;
                const QImage pixel = QImage::fromData(
                    TileRenderer::render(model, hour, ImageryLayer::echoTops, MercatorBox{x - 50, y - 50, x + 50, y + 50}, 1, 1));
                ASSERT_FALSE(pixel.isNull());
                const double dbz = WeatherModel::reflectivityFromRate(model.field(hour, lat, lon, &SurfaceWeather::precipMmH));
                const double top = model.field(hour, lat, lon, &SurfaceWeather::echoTopFt);
                if (std::abs(dbz - 18) < 0.5) {
                    continue; // at the edge
                }
                const bool drawn = qAlpha(pixel.pixel(0, 0)) > 0;
                EXPECT_EQ(drawn, !std::isnan(top) && dbz >= 18) << "hour " << hour << " at " << lat << "," << lon << ": " << dbz << " dBZ, top " << top;
                (drawn ? topped : bare) += 1;
            }
        }
    }
    EXPECT_GT(topped, 20);
    EXPECT_GT(bare, 20);
}

} // namespace
