// The local flavour's weather, end to end: the real local services answer every weather request
// from their made-up scenario, and the app's real screens show it. Each step's screen goes to the
// gallery as weather__NN_step.png, to be looked at as a pilot would: do the products agree?
#include "domain/weather/flight_category.h"
#include "data/backend/convex_client_provider.h"
#include "local_flavour/local_app.h"
#include "platform/location/location_service.h"
#include "data/filing/filing_service.h"
#include "domain/filing/icao_flight_plan.h"
#include "presentation/common/app_router.h"
#include "presentation/filing/filing_services.h"
#include "presentation/filing/filed_plan_announcer.h"
#include "presentation/filing/filing_sheet.h"
#include "presentation/filing/fss_briefing_sheet.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_screen.h"
#include "presentation/outlook/outlook_bloc.h"
#include "presentation/weather/conditions_list_model.h"
#include "presentation/weather_overlays/map_weather_overlays.h"
#include "support/app_data_dir_test.h"
#include "support/fake_position_source.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGeoPositionInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <set>

namespace qm {
namespace {

// Over the Delta east of the Bay: the front's storm to the north, its rain all round, the clear
// valley behind it to the east.
const QGeoCoordinate kOverTheBay(38.05, -121.75);

class WeatherTourTest : public test::AppDataDirTest {
protected:
    void SetUp() override
    {
        AppDataDirTest::SetUp();
        QString output;
        // No pack: the scenario's own stations around the Bay, the Valley and the Sierra. The
        // day began eleven hours ago, so the front and its storms stand over the Bay now.
        ASSERT_TRUE(m_services.start({QStringLiteral("--weather-started-hours-ago"), QStringLiteral("11")}, &output)) << output.toStdString();
        m_gallery = qEnvironmentVariable("QM_JOURNEY_GALLERY", QStringLiteral(QM_JOURNEY_GALLERY));
        QDir().mkpath(m_gallery);
    }

    std::function<std::unique_ptr<LocationService>(Clock&)> fakeLocation()
    {
        return [this](Clock& clock) {
            return std::make_unique<LocationService>(clock, [this](QObject* parent) {
                auto* source = new test::FakePositionSource(parent);
                source->answer = test::FakePositionSource::Answer::pending;
                m_source = source;
                return source;
            });
        };
    }
    // The device reports its position over the Bay, as a tablet's GPS would.
    void fixOverTheBay()
    {
        if (!m_source) {
            return;
        }
        QGeoPositionInfo fix(kOverTheBay, QDateTime::currentDateTimeUtc());
        fix.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 10);
        m_source->sendFix(fix);
    }

    void shot(test::LocalApp& app, const QString& step, int settleMs = 1500)
    {
        test::LocalApp::pumpEvents(settleMs);
        const QString file = QDir(m_gallery).filePath(QStringLiteral("weather__%1.png").arg(step));
        EXPECT_TRUE(app.root().grab().save(file)) << file.toStdString();
    }

    test::LocalServices m_services;
    QString m_gallery;
    QPointer<test::FakePositionSource> m_source;
};

TEST_F(WeatherTourTest, TheScenariosWeatherShowsOnTheWeatherTabAndTheMapAndAgrees)
{
    test::LocalApp app(m_services, dir().path(), Gdl90ServiceOptions::machineLocal(), fakeLocation());
    app.show();
    ASSERT_TRUE(app.signInThroughTheLoginScreen(m_services, QStringLiteral("weather@example.com")));

    // The weather tab: the stations around the position, of the several flight categories the
    // front brings.
    app.mainWindow()->router()->go(QStringLiteral("/weather"));
    ConditionsListModel* conditions = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            fixOverTheBay();
            conditions = app.root().findChild<ConditionsListModel*>();
            return conditions && conditions->metars().size() >= 5;
        },
        30'000))
        << "no stations came";
    std::set<int> categories;
    for (const Metar& metar : conditions->metars()) {
        categories.insert(static_cast<int>(metar.flightCategory));
    }
    EXPECT_GE(categories.size(), 2) << "the stations around the Bay are of one category only";
    shot(app, QStringLiteral("01_weather_tab"));

    // The map over the Bay with the METAR pills and the radar.
    app.mainWindow()->router()->go(QStringLiteral("/map"));
    ASSERT_TRUE(test::waitUntil([&] { return app.mainWindow()->mapScreen() && app.mainWindow()->mapScreen()->isStarted(); }));
    MapScreen& map = *app.mainWindow()->mapScreen();
    MapLayerController& layers = map.layers();
    map.showPlace(LatLng{37.9, -121.9}, 7.5);
    // No aviation data in this tour: the offer to download it is put away.
    if (QWidget* later = app.find(QStringLiteral("key_map_get_started_dismiss")); later && later->isVisible()) {
        QTest::mouseClick(later, Qt::LeftButton);
    }
    layers.setMetarOverlay(true);
    layers.chooseMetarType(MetarOverlayType::flightCategories);
    layers.setWeatherRadar(true);
    shot(app, QStringLiteral("02_map_metars_radar"), 2000);

    // Satellite, then the echo tops of the front's storms.
    layers.setWeatherRadar(false);
    layers.toggleOverlay(QStringLiteral("satellite_ir"), true);
    shot(app, QStringLiteral("03_map_satellite"), 2000);
    layers.toggleOverlay(QStringLiteral("satellite_ir"), false);
    layers.toggleOverlay(QStringLiteral("echo_tops"), true);
    shot(app, QStringLiteral("04_map_echo_tops"), 2000);
    layers.toggleOverlay(QStringLiteral("echo_tops"), false);

    // The forecast: rain along the front stepped forward on the timeline.
    ASSERT_NE(map.weatherOverlays(), nullptr);
    layers.toggleOverlay(QStringLiteral("rain"), true);
    shot(app, QStringLiteral("05_forecast_now"), 2000);
    map.weatherOverlays()->outlooks().add(SelectForecastOffset{6 * 60});
    shot(app, QStringLiteral("06_forecast_plus_6h"), 2000);
    layers.toggleOverlay(QStringLiteral("rain"), false);
    map.weatherOverlays()->outlooks().add(SelectForecastOffset{0});

    // The cloud-base and visibility grids, then the wind particles.
    layers.setMetarOverlay(false);
    layers.toggleOverlay(QStringLiteral("cloud_bases"), true);
    shot(app, QStringLiteral("07_cloud_base_grid"), 2000);
    layers.toggleOverlay(QStringLiteral("cloud_bases"), false);
    layers.toggleOverlay(QStringLiteral("visibility"), true);
    shot(app, QStringLiteral("08_visibility_grid"), 2000);
    layers.toggleOverlay(QStringLiteral("visibility"), false);
    layers.toggleWind(true);
    shot(app, QStringLiteral("09_wind_particles"), 2000);
    layers.toggleWind(false);

    // The hazards: AIRMETs and SIGMETs with the restrictions, then today's convective outlook.
    layers.setMetarOverlay(true);
    layers.setSigmets(true);
    layers.setTfrs(true);
    map.showPlace(LatLng{38.2, -121.6}, 6.8);
    shot(app, QStringLiteral("10_airmets_sigmets_tfrs"), 2000);
    layers.setSigmets(false);
    layers.setTfrs(false);
    layers.setConvective(true);
    shot(app, QStringLiteral("11_convective_outlook"), 2000);
    layers.setConvective(false);

    // Flight Service's route briefing from the Bay to Reno lists the hazards on the way.
    IcaoFlightPlan plan;
    plan.aircraftIdentification = QStringLiteral("N123AB");
    plan.flightRules = FlightRules::ifr;
    plan.departure = QStringLiteral("KSFO");
    plan.destination = QStringLiteral("KRNO");
    plan.departureTime = QDateTime::currentDateTimeUtc().addSecs(3600);
    plan.trueAirspeedKts = 150;
    plan.cruiseAltitudeFt = 12000;
    plan.route = QStringLiteral("DCT");
    plan.estimatedElapsedSeconds = 5400;
    AppServices& services = app.services();
    FilingServices filing;
    filing.preferences = &services.preferences();
    filing.clock = &services.clock();
    filing.makeService = [&services] {
        return FilingService(services.endpoints().weatherApiHost, services.authenticatedHttpClient(), services.clock());
    };
    filing.briefingFolder = services.documentsDirectory();
    QCoro::Task<void> briefing = FssBriefingSheet::show(&map, plan, filing);
    ASSERT_NE(app.waitFor(QStringLiteral("key_fss_digest"), 20'000), nullptr) << "no briefing came";
    shot(app, QStringLiteral("12_route_briefing"), 1000);
    ASSERT_TRUE(app.click(QStringLiteral("key_fss_page_close")));

    // A plan filed with Flight Service, its status, then cancelled.
    filing.announcer = &services.container().get<FiledPlanAnnouncer>();
    Aircraft aircraft;
    aircraft.tailNumber = QStringLiteral("N123AB");
    aircraft.type = QStringLiteral("C172");
    aircraft.cruiseSpeedKts = 120;
    aircraft.usableFuelGal = 53;
    aircraft.fuelBurnGph = 8.5;
    QCoro::Task<std::optional<QString>> filingSheet =
        FilingSheet::show(&map, FilingSheetInputs{QStringLiteral("KSFO"), QStringLiteral("KRNO"), QStringLiteral("DCT"), 12000, 5400, aircraft}, filing);
    ASSERT_NE(app.waitFor(QStringLiteral("key_filing_submit")), nullptr);
    ASSERT_TRUE(app.click(QStringLiteral("key_filing_rules_ifr")));
    // The aircraft's home base sits in its folded details: set as the profile would set it.
    for (const auto& [key, text] : {std::pair{"key_filing_pob", "1"}, std::pair{"key_filing_alternate", "KSAC"},
             std::pair{"key_filing_home_base", "KPAO"}, std::pair{"key_filing_home_base_phone", "6505551234"},
             std::pair{"key_filing_pilot_name", "J SMITH"}, std::pair{"key_filing_pilot_phone", "4155551234"}}) {
        auto* box = app.find<QLineEdit>(QLatin1String(key));
        ASSERT_NE(box, nullptr) << key;
        box->setText(QLatin1String(text));
    }
    ASSERT_TRUE(app.click(QStringLiteral("key_filing_submit")));
    auto* status = app.waitFor<QLabel>(QStringLiteral("key_filing_status_line"), 20'000);
    if (!status) {
        QStringList shown;
        for (const QLabel* label : app.find(QStringLiteral("key_filing_sheet"))->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                shown.append(label->objectName() + QLatin1Char('=') + label->text());
            }
        }
        FAIL() << "the plan was not filed: " << shown.join(QStringLiteral(" | ")).toStdString();
    }
    const QString reference = app.find<QLabel>(QStringLiteral("key_filing_reference"))->text().mid(10);
    EXPECT_TRUE(reference.startsWith(QStringLiteral("QM"))) << "the service's id: " << reference.toStdString();
    shot(app, QStringLiteral("13_plan_filed"), 1000);
    // The backend's ledger of the pilot's plans has it, as Flight Service sees it.
    const auto ledgerStatus = [&] {
        const QJsonValue rows = test::runTask(services.convexClient().query(QStringLiteral("filings:listForUser"), QJsonObject{{QStringLiteral("limit"), 25}}));
        for (const QJsonValue& row : rows.toArray()) {
            if (row[QStringLiteral("flightIdentifier")].toString() == reference) {
                return row[QStringLiteral("status")].toString();
            }
        }
        return QString();
    };
    EXPECT_EQ(ledgerStatus(), QStringLiteral("filed"));
    ASSERT_TRUE(app.click(QStringLiteral("key_filing_cancel")));
    ASSERT_TRUE(test::waitUntil([&] { return status->text().contains(QStringLiteral("ancel")); }, 20'000)) << status->text().toStdString();
    EXPECT_EQ(ledgerStatus(), QStringLiteral("cancelled"));
    shot(app, QStringLiteral("14_plan_cancelled"), 1000);
    QTest::keyClick(app.find(QStringLiteral("key_filing_sheet")), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return filingSheet.isReady(); }, 5'000)) << "the sheet closes on Escape";

    app.quit(m_services);
}

} // namespace
} // namespace qm
