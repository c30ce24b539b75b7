// The weather API answering from the scenario, through the service's own entry with a pilot's
// token: every product in the envelope and format the app reads, and plain errors for questions
// that make no sense.
#include "auth/session_tokens.h"
#include "scenario/grid_products.h"
#include "scenario/weather_scenario.h"
#include "server/service_host.h"
#include "traffic_scene.h"
#include "weather/weather_api_service.h"

#include "core/utils/clock.h"
#include "data/weather_grids/cloud_vis_grid_decoder.h"
#include "domain/filing/fss_briefing.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/metar.h"
#include "domain/weather/notam.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"
#include "domain/weather/wind_grid.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

using namespace qm::services;

class ScenarioProductsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_scenario = new WeatherScenario(WeatherScenario::Options{WeatherModel::kDefaultSeed, QDateTime::currentDateTimeUtc(), ScenarioStations::builtIn()});
    }
    static void TearDownTestSuite()
    {
        delete s_scenario;
        s_scenario = nullptr;
    }

    ServiceReply get(const QByteArray& target) const
    {
        HttpRequest request = ServiceHost::requestFrom("GET", target, {});
        request.headers.append({QByteArrayLiteral("authorization"), "Bearer " + m_token});
        return service.handle(request).reply;
    }
    static QJsonValue data(const ServiceReply& reply)
    {
        const QJsonObject body = QJsonDocument::fromJson(reply.body).object();
        EXPECT_EQ(body.value(QStringLiteral("success")), QJsonValue(true)) << reply.body.left(300).constData();
        return body.value(QStringLiteral("data"));
    }

    SessionTokens tokens{QByteArray(32, 's'), 600};
    WeatherApiService service{tokens, s_scenario};
    qm::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};

private:
    static inline WeatherScenario* s_scenario = nullptr;
    QByteArray m_token = tokens.issue(QStringLiteral("user_1"), QStringLiteral("sess_1"), QStringLiteral("test"), QString(), QDateTime::currentSecsSinceEpoch()).toUtf8();
};

TEST_F(ScenarioProductsTest, MetarsComeForTheStationsAskedAndAroundAPosition)
{
    const QJsonArray listed = data(get("/api/v1/metar?stations=KSFO,ksfo,KOAK,KXXX")).toArray();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(qm::Metar::fromJson(listed.at(0).toObject(), clock).stationId, QStringLiteral("KSFO"));
    const QJsonArray near = data(get("/api/v1/metar/nearest?lat=37.62&lon=-122.37&radius_nm=25")).toArray();
    ASSERT_GE(near.size(), 5);
    EXPECT_EQ(near.at(0)[QStringLiteral("stationId")].toString(), QStringLiteral("KSFO"));
    EXPECT_TRUE(data(get("/api/v1/metar?stations=KSEA")).toArray().isEmpty());
    EXPECT_FALSE(data(get("/api/v1/taf?stations=KSFO")).toArray().isEmpty());
    EXPECT_FALSE(data(get("/api/v1/winds?lat=37.6&lon=-122.4&radius_nm=100&forecast_hours=6")).toArray().isEmpty());
}

TEST_F(ScenarioProductsTest, QuestionsThatMakeNoSenseGetAPlainError)
{
    for (const QByteArray& target : {QByteArrayLiteral("/api/v1/metar/nearest?lat=north&lon=-122"), QByteArrayLiteral("/api/v1/metar/nearest?lat=95&lon=-122"),
             QByteArrayLiteral("/api/v1/wind-grid?bbox=1,2,3&level=10m"), QByteArrayLiteral("/api/v1/wind-grid?bbox=-123,37,-121,39&level=999mb"),
             QByteArrayLiteral("/api/v1/wms-tiles/rain?LAYERS=refd_0060&BBOX=0,0,1,1&WIDTH=100000&HEIGHT=256"),
             QByteArrayLiteral("/api/v1/pireps?min_lat=x")}) {
        const ServiceReply reply = get(target);
        EXPECT_EQ(reply.status, 400) << target.constData();
        EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("success")), QJsonValue(false)) << target.constData();
    }
    EXPECT_EQ(get("/api/v1/cloud-vis-grids/99").status, 404);
    EXPECT_EQ(get("/api/v1/radar/composite/3/99/1.png").status, 404);
    EXPECT_EQ(get("/api/v1/outlook/convective?day=4").status, 404);
}

TEST_F(ScenarioProductsTest, GridsAndTilesComeInTheFormatsTheAppDecodes)
{
    const ServiceReply wind = get("/api/v1/wind-grid?bbox=-123.5,36.5,-119.5,40&level=850mb&forecastHour=3");
    ASSERT_EQ(wind.status, 200);
    const qm::WindGrid grid = qm::WindGrid::fromJson(QJsonDocument::fromJson(wind.body).object());
    EXPECT_TRUE(grid.sampleAt(38.0, -121.0));
    EXPECT_EQ(grid.level, QStringLiteral("850mb"));

    const ServiceReply archive = get("/api/v1/cloud-vis-grids/2");
    ASSERT_EQ(archive.status, 200);
    QByteArray cycle;
    for (const auto& [name, value] : archive.headers) {
        if (name.compare("x-cloudvis-cycle", Qt::CaseInsensitive) == 0) {
            cycle = value;
        }
    }
    ASSERT_FALSE(cycle.isEmpty());
    const qm::CloudVisGrid cloudVis = qm::decodeCloudVisGridNpz(archive.body, QString::fromLatin1(cycle), 2);
    EXPECT_TRUE(cloudVis.pointValues(37.62, -122.37).visibilitySm);

    for (const QByteArray& target : {QByteArrayLiteral("/api/v1/radar/composite/7/20/49.png"),
             QByteArrayLiteral("/api/v1/wms-tiles/rain?SERVICE=WMS&LAYERS=refd_0360&BBOX=-13692328,4383204,-13536785,4538747&WIDTH=256&HEIGHT=256"),
             QByteArrayLiteral("/api/v1/cloud-vis-tiles/ceiling/7/20/49.png?forecastHour=1"),
             QByteArrayLiteral("/api/v1/wms-tiles/satellite_ir?LAYERS=goes_conus_ir&BBOX=-13692328,4383204,-13536785,4538747&WIDTH=256&HEIGHT=256")}) {
        const ServiceReply tile = get(target);
        ASSERT_EQ(tile.status, 200) << target.constData();
        EXPECT_EQ(tile.contentType, QByteArrayLiteral("image/png"));
        EXPECT_EQ(QImage::fromData(tile.body).size(), QSize(256, 256)) << target.constData();
    }
}

TEST_F(ScenarioProductsTest, OutlooksRestrictionsAndNoticesReadBackThroughTheAppsModels)
{
    const QJsonObject outlooks = data(get("/api/v1/outlook/convective/all")).toObject();
    ASSERT_EQ(outlooks.size(), 3);
    const qm::ConvectiveOutlook today = qm::ConvectiveOutlook::fromJson(outlooks.value(QStringLiteral("day1")).toObject(), clock);
    EXPECT_EQ(today.maxRisk(), qm::ConvectiveRisk::slight);
    EXPECT_EQ(qm::ConvectiveOutlook::fromJson(data(get("/api/v1/outlook/convective?day=2")).toObject(), clock).day, 2);

    const QJsonArray tfrs = data(get("/api/v1/tfrs")).toArray();
    ASSERT_EQ(tfrs.size(), 2);
    const qm::Tfr stadium = qm::Tfr::fromJson(tfrs.at(0).toObject(), clock);
    EXPECT_EQ(stadium.tfrType, qm::TfrType::specialEvents);
    EXPECT_EQ(stadium.altitudeHighFt, 3000);
    EXPECT_TRUE(data(get("/api/v1/tfrs?min_lat=45&max_lat=46&min_lon=-100&max_lon=-99")).toArray().isEmpty());

    const QJsonArray oakland = data(get("/api/v1/notams?location=KOAK")).toArray();
    ASSERT_EQ(oakland.size(), 1);
    const qm::Notam closed = qm::Notam::fromJson(oakland.at(0).toObject(), clock);
    EXPECT_EQ(closed.feature, qm::NotamFeature::rwy);
    EXPECT_TRUE(closed.text.contains(QStringLiteral("CLSD")));
    const QJsonObject briefing = data(get("/api/v1/notams/briefing?locations=KSJC,KSAC")).toObject();
    EXPECT_EQ(briefing.value(QStringLiteral("KSJC")).toArray().size(), 1);
    EXPECT_EQ(briefing.value(QStringLiteral("KSAC")).toArray().size(), 1);
    EXPECT_EQ(briefing.value(QStringLiteral("FDC")).toArray().size(), 2);
    EXPECT_EQ(data(get("/api/v1/notams/search?q=crane&feature=OBST")).toArray().size(), 1);
    // The advisories out now: in force, or about to be; none for a later period yet.
    const QJsonArray advisories = data(get("/api/v1/sigmets")).toArray();
    EXPECT_FALSE(advisories.isEmpty());
    for (const QJsonValue& value : advisories) {
        const qm::Sigmet advisory = qm::Sigmet::fromJson(value.toObject());
        EXPECT_LE(advisory.validFrom, QDateTime::currentDateTimeUtc().addSecs(45 * 60)) << advisory.rawText.toStdString();
        EXPECT_GT(advisory.validTo, QDateTime::currentDateTimeUtc()) << advisory.rawText.toStdString();
    }
}

} // namespace

namespace {

TEST_F(ScenarioProductsTest, InternetTrafficIsTheScenesAircraftAroundThePosition)
{
    const ServiceReply reply = get("/api/v1/traffic?lat=37.55&lon=-122.15&radius_nm=40");
    ASSERT_EQ(reply.status, 200);
    const QJsonArray aircraft = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("aircraft")).toArray();
    const auto scene = qm::traffic_scene::TrafficScene::bayArea().around(QDateTime::currentMSecsSinceEpoch(), 37.55, -122.15, 40);
    ASSERT_FALSE(aircraft.isEmpty());
    EXPECT_LE(static_cast<std::size_t>(aircraft.size()), qm::traffic_scene::TrafficScene::bayArea().size());
    QSet<QString> addresses;
    for (const QJsonValue& a : aircraft) {
        const QString address = a[QStringLiteral("icao_address")].toString();
        addresses.insert(address);
        EXPECT_NE(address.toUInt(nullptr, 16), qm::traffic_scene::kOwnAddress);
        EXPECT_LE(qm::traffic_scene::TrafficScene::distanceNm(37.55, -122.15, a[QStringLiteral("latitude")].toDouble(), a[QStringLiteral("longitude")].toDouble()), 40.5);
    }
    EXPECT_EQ(addresses.size(), aircraft.size());
    EXPECT_GE(scene.size() + 1, static_cast<std::size_t>(aircraft.size())); // the clock may tick between the two
    EXPECT_TRUE(QJsonDocument::fromJson(get("/api/v1/traffic?lat=10&lon=10&radius_nm=5").body).object().value(QStringLiteral("aircraft")).toArray().isEmpty());
    EXPECT_EQ(get("/api/v1/traffic?lat=x&lon=10").status, 400);
}

TEST(TrafficScene, EveryAircraftFliesItsPathSmoothlyAndTheSameForEveryone)
{
    const auto& scene = qm::traffic_scene::TrafficScene::bayArea();
    EXPECT_EQ(scene.size(), 7u);
    const std::int64_t t0 = 1'800'000'000'000;
    // The two in Palo Alto's pattern never close on each other, all day.
    for (std::int64_t t = t0; t < t0 + 24 * 3'600'000LL; t += 7'000) {
        const auto states = scene.at(t);
        ASSERT_EQ(states[0].callsign, QStringLiteral("N52QM"));
        ASSERT_EQ(states[1].callsign, QStringLiteral("N512QM"));
        ASSERT_GT(qm::traffic_scene::TrafficScene::distanceNm(states[0].latitude, states[0].longitude, states[1].latitude, states[1].longitude), 0.5) << t;
    }
    const auto before = scene.at(t0);
    const auto after = scene.at(t0 + 1000);
    EXPECT_EQ(scene.at(t0).front().latitude, before.front().latitude);
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].callsign.toStdString());
        EXPECT_NE(before[i].address, qm::traffic_scene::kOwnAddress);
        // One second at the aircraft's own speed, give or take a turn at a corner.
        const double moved = qm::traffic_scene::TrafficScene::distanceNm(before[i].latitude, before[i].longitude, after[i].latitude, after[i].longitude);
        EXPECT_LE(moved, before[i].groundSpeedKt / 3600 * 1.05 + 1e-9);
        if (before[i].onGround) {
            EXPECT_EQ(moved, 0);
        } else {
            EXPECT_GT(moved, before[i].groundSpeedKt / 3600 * 0.5);
        }
    }
}

} // namespace

namespace {

TEST_F(ScenarioProductsTest, ARouteBriefingListsTheWeatherAndHazardsAlongTheRouteAsTheAppReadsIt)
{
    HttpRequest request = ServiceHost::requestFrom("POST", "/api/v1/filing/briefing/route", {});
    request.headers.append({QByteArrayLiteral("authorization"), "Bearer " + tokens.issue(QStringLiteral("user_1"), QStringLiteral("s"), QStringLiteral("t"), QString(), QDateTime::currentSecsSinceEpoch()).toUtf8()});
    request.body = "departure=KSFO&destination=KRNO&departureInstant=" + QDateTime::currentDateTimeUtc().addSecs(3 * 3600).toString(Qt::ISODateWithMs).toUtf8();
    const auto departureCategory = [&] {
        return QJsonDocument::fromJson(get("/api/v1/metar?stations=KSFO").body).object()[QStringLiteral("data")][0][QStringLiteral("flightCategory")].toString();
    };
    // Read on both sides of the briefing: a new observation may fall between them.
    const QString categoryBefore = departureCategory();
    const ServiceReply reply = service.handle(request).reply;
    const QString categoryAfter = departureCategory();
    ASSERT_EQ(reply.status, 200) << reply.body.left(300).constData();
    const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
    ASSERT_EQ(answer.value(QStringLiteral("returnStatus")), QJsonValue(true));
    const qm::FssBriefing briefing = qm::FssBriefing::fromResponse(answer, QDateTime::currentDateTimeUtc());
    QStringList keys;
    for (const qm::FssSection& section : briefing.sections) {
        if (!section.items.empty()) {
            keys.append(section.key);
        }
    }
    for (const char* key : {"metar", "taf", "fb", "ntmgenfdc"}) {
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key << " in " << keys.join(QLatin1Char(',')).toStdString();
    }
    const qm::FssBriefingDigest digest = briefing.digest();
    EXPECT_FALSE(digest.categories.isEmpty());
    EXPECT_GT(digest.adverseCount, 0); // the coast's IFR and the front's storms lie across the route
    // The departure's category is its METAR's.
    for (const auto& [label, condition] : digest.categories) {
        if (label == QLatin1String("Departure")) {
            EXPECT_TRUE(condition == categoryBefore || condition == categoryAfter)
                << condition.toStdString() << " against " << categoryBefore.toStdString() << " / " << categoryAfter.toStdString();
        }
    }
    request.body = "departure=KXYZ&destination=KRNO";
    EXPECT_EQ(QJsonDocument::fromJson(service.handle(request).reply.body).object().value(QStringLiteral("returnStatus")), QJsonValue(false));
}

} // namespace

namespace {

// A day that began hours ago still forecasts ahead: winds aloft asked for six hours out are for
// six hours after now, not after the day's start.
TEST(ScenarioProductsOfAnOlderDay, WindsAloftForecastsCountFromNow)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const WeatherScenario scenario(WeatherScenario::Options{WeatherModel::kDefaultSeed, now.addSecs(-11 * 3600), ScenarioStations::builtIn()});
    const ScenarioProducts products(scenario);
    const HttpRequest request = ServiceHost::requestFrom("GET", "/api/v1/winds?lat=37.6&lon=-122.4&radius_nm=60&forecast_hours=6", {});
    const std::optional<ServiceReply> reply = products.answer(QStringLiteral("/winds"), request, now);
    ASSERT_TRUE(reply);
    const QJsonArray forecasts = QJsonDocument::fromJson(reply->body).object().value(QStringLiteral("data")).toArray();
    ASSERT_FALSE(forecasts.isEmpty());
    const qm::ManualClock clock{now.toMSecsSinceEpoch()};
    for (const QJsonValue& value : forecasts) {
        const qm::WindsAloftForecast forecast = qm::WindsAloftForecast::fromJson(value.toObject(), clock);
        EXPECT_GE(forecast.validTime, now.addSecs(5 * 3600)) << forecast.stationId.toStdString();
        EXPECT_LE(forecast.validTime, now.addSecs(7 * 3600)) << forecast.stationId.toStdString();
    }
}

} // namespace

namespace {

// The grids' forecast hours count from the run of the hour now, as the app asks for them: hour 0
// of a day begun hours ago is the weather now, which the stations report.
TEST(ScenarioProductsOfAnOlderDay, GridHourZeroIsTheWeatherNowThatTheMetarsReport)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const WeatherScenario scenario(WeatherScenario::Options{WeatherModel::kDefaultSeed, now.addSecs(-5 * 3600), ScenarioStations::builtIn()});
    const ScenarioProducts products(scenario);
    const int run = scenario.hourAt(now);
    ASSERT_GE(run, 4);
    const auto ask = [&](const QString& path, const QByteArray& target) {
        const std::optional<ServiceReply> reply = products.answer(path, ServiceHost::requestFrom("GET", target, {}), now);
        EXPECT_TRUE(reply && reply->status == 200) << target.constData();
        return reply.value_or(ServiceReply{});
    };

    const ServiceReply archive = ask(QStringLiteral("/cloud-vis-grids/0"), "/api/v1/cloud-vis-grids/0");
    QString cycle;
    for (const auto& [name, value] : archive.headers) {
        if (name.compare("x-cloudvis-cycle", Qt::CaseInsensitive) == 0) {
            cycle = QString::fromLatin1(value);
        }
    }
    EXPECT_EQ(cycle, GridProducts::cycle(scenario.model(), run));
    const qm::CloudVisGrid grid = qm::decodeCloudVisGridNpz(archive.body, cycle, 0);
    int compared = 0;
    for (const ScenarioStation& station : scenario.stations()) {
        const MetarReport& metar = scenario.routineMetar(station, run);
        const qm::CloudVisPointValues point = grid.pointValues(station.latitude, station.longitude);
        if (!point.visibilitySm) {
            continue;
        }
        ++compared;
        EXPECT_EQ(point.ceilingFt.has_value(), metar.ceilingFt.has_value()) << metar.rawText.toStdString();
        if (point.ceilingFt && metar.ceilingFt) {
            EXPECT_NEAR(*point.ceilingFt, *metar.ceilingFt, *point.ceilingFt < 5000 ? 51 : 501) << metar.rawText.toStdString();
        }
    }
    EXPECT_GT(compared, 20);

    const QJsonObject wind = QJsonDocument::fromJson(ask(QStringLiteral("/wind-grid"), "/api/v1/wind-grid?bbox=-123.5,36.5,-119.5,40&level=10m&forecastHour=0").body).object();
    EXPECT_EQ(wind.value(QStringLiteral("forecastTime")).toInt(), run);
    const QJsonObject point = QJsonDocument::fromJson(ask(QStringLiteral("/cloud-vis-grid/point"), "/api/v1/cloud-vis-grid/point?lat=37.62&lon=-122.37&forecastHour=0").body).object();
    EXPECT_EQ(point.value(QStringLiteral("visibilitySm")).toDouble(),
              std::round(scenario.model().at(run, 37.62, -122.37).visibilitySm * 100) / 100);
}

} // namespace
