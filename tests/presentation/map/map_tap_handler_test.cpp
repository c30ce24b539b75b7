/*
 * Drives MapTapHandler with taps, long presses and waypoint actions and checks what opens. The
 * fixture gives the handler a window, a layer controller, a manual clock and a pointer to shared
 * inputs; a test fills the inputs or switches layers, then taps. Detail sheets are replaced by
 * callbacks that write to opened, while the picker, risk area and point query sheets are real
 * widgets looked up under the window. Some handler work runs in coroutines, so tests run the task
 * or wait for its effect.
 */
#include "core/preferences/preferences_store.h"
#include "data/share/share_service.h"
#include "domain/waypoints/share_envelope.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/message_area.h"
#include "presentation/map/convective_risk_area_sheet.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_tap_handler.h"
#include "presentation/map/metar_sheet.h"
#include "presentation/map/sigmet_picker_sheet.h"
#include "presentation/map/weather_point_query_sheet.h"
#include "support/recording_share_sink.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Corners run south-west, south-east, north-east, north-west, and the first is not repeated, so
// the ring stays open. tapSquare(-100, 40, -98, 42) gives (-100,40), (-98,40), (-98,42),
// (-100,42), longitude first.
QJsonObject tapSquare(double west, double south, double east, double north)
{
    return QJsonDocument::fromJson(QStringLiteral(R"({"type":"Polygon","coordinates":[[[%1,%2],[%3,%2],[%3,%4],[%1,%4]]]})")
                                       .arg(west).arg(south).arg(east).arg(north).toUtf8())
        .object();
}

// A point source answering from a list, or failing as a server answering 500 would.
class TapFakeCloudVis : public MapCloudVisSource {
public:
    // Setting resident makes the grid count as already loaded; hour and position are ignored, so
    // one value answers every query.
    std::optional<CloudVisPoint> residentPointValues(int, double, double) const override { return resident; }
    bool hasResident(int) const override { return resident.has_value(); }
    bool isAging(int) const override { return false; }
    QCoro::Task<bool> get(int) override { co_return true; }
    QCoro::Task<bool> refresh(int) override { co_return true; }
    void evictAll() override {}
    QCoro::Task<CloudVisPoint> getPoint(int hour, double, double) override
    {
        // Noted before the failure check, so failing requests are recorded too.
        hours.push_back(hour);
        if (fail) {
            // Thrown inside a coroutine, so it surfaces where the task is awaited, not at the
            // call.
            throw std::runtime_error("HTTP 500");
        }
        co_return CloudVisPoint{2340.0, 4.0};
    }
    std::optional<CloudVisPoint> resident;
    bool fail = false;
    std::vector<int> hours;
};

class MapTapHandlerTest : public ::testing::Test {
protected:
    MapTapHandlerTest()
    {
        window.resize(1000, 800);
        new MessageArea(&window);
        MapLayerConnections connections;
        connections.cloudVis = &cloudVis;
        layers = std::make_unique<MapLayerController>(prefs, clock, connections, [] { return std::nullopt; });
        layers->setOverlays({{QStringLiteral("cloud_bases"), QStringLiteral("Cloud Bases"), true, 0.7},
            {QStringLiteral("visibility"), QStringLiteral("Visibility"), true, 0.7}, {QStringLiteral("wind"), QStringLiteral("Wind"), true, 0.85}});
        // inputs goes in by address, which lets a test change it after the handler is built. The
        // nullptr is the share service; the sharing test builds its own handler with one.
        MapTapHandler::Context context{&window, &inputs, layers.get(), &clock, nullptr, {}, {}};
        MapSheetConnections sheets;
        sheets.showTfrDetail = [this](QWidget*, const Tfr& tfr) { opened << QStringLiteral("TFR ") + tfr.notamNumber; };
        // The leading word is fixed here, so an AIRMET is also noted as SIGMET.
        sheets.showSigmetDetail = [this](QWidget*, const Sigmet& s) { opened << QStringLiteral("SIGMET ") + s.hazard; };
        sheets.showAirspaceDetail = [this](QWidget*, const Airspace& a) { opened << QStringLiteral("Airspace ") + a.name; };
        handler = std::make_unique<MapTapHandler>(context, sheets);
        window.show();
    }

    // This body runs before any member is destroyed, so sheets are dismissed and pending events
    // handled while the window, layers and handler still exist.
    ~MapTapHandlerTest() override
    {
        for (auto* sheet : window.findChildren<AdaptiveSheet*>()) {
            sheet->dismiss();
        }
        QCoreApplication::processEvents();
    }

    // Searches the window's whole child tree and gives null when there is no such widget, so it
    // also serves to test whether a sheet is open.
    template <typename T>
    T* sheetContent() const
    {
        return window.findChild<T*>();
    }

    // Valid from a minute before the clock's time to an hour after it, over a square that contains
    // the tap point (41, -99).
    Sigmet sigmet(const char* type, const char* hazard) const
    {
        Sigmet s;
        s.sigmetType = QString::fromLatin1(type);
        s.hazard = QString::fromLatin1(hazard);
        s.altitudeLowFt = 10000;
        s.validFrom = clock.now().addSecs(-60);
        s.validTo = clock.now().addSecs(3600);
        s.geometry = tapSquare(-100, 40, -98, 42);
        return s;
    }

    // Order matters here: prefs takes its path from dir, and handler comes after the window,
    // inputs and layers it points to, so it is destroyed before them.
    test::TempDir dir;
    PreferencesStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    ManualClock clock;
    TapFakeCloudVis cloudVis;
    QWidget window;
    MapLayerInputs inputs;
    std::unique_ptr<MapLayerController> layers;
    std::unique_ptr<MapTapHandler> handler;
    QStringList opened;
};

TEST_F(MapTapHandlerTest, TheTapOpensTheFirstHitInDispatchOrder)
{
    Tfr tfr;
    tfr.notamNumber = QStringLiteral("4/1234");
    tfr.effectiveDate = clock.now().addSecs(-60);
    tfr.expireDate = clock.now().addSecs(3600);
    tfr.geometry = tapSquare(-99.5, 40.5, -98.5, 41.5);
    inputs.tfrs = std::make_shared<std::vector<Tfr>>(std::vector<Tfr>{tfr});
    inputs.sigmets = std::make_shared<std::vector<Sigmet>>(std::vector<Sigmet>{sigmet("AIRMET", "ICE")});
    Airspace classB;
    classB.name = QStringLiteral("DENVER CLASS B");
    classB.airspaceClass = AirspaceClass::classB;
    classB.geometry = tapSquare(-105, 39, -104, 40);
    Airspace restricted = classB;
    restricted.name = QStringLiteral("R-2601");
    restricted.airspaceClass = AirspaceClass::restricted;
    restricted.geometry = tapSquare(-104.8, 39.2, -104.2, 39.8);
    inputs.airspaces = std::make_shared<std::vector<Airspace>>(std::vector<Airspace>{classB});
    inputs.suaAirspaces = std::make_shared<std::vector<Airspace>>(std::vector<Airspace>{restricted});
    layers->setTfrs(true);
    layers->setSigmets(true);
    layers->setSua(true);

    // Each point lies in two shapes, and switching a layer off uncovers the next hit. At (41, -99)
    // the TFR wins over the advisory; at (39.5, -104.5) the restricted area wins over the Class B
    // around it.
    handler->onMapTap({41, -99});
    layers->setTfrs(false);
    handler->onMapTap({41, -99});
    handler->onMapTap({39.5, -104.5});
    layers->setSua(false);
    handler->onMapTap({39.5, -104.5});
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TFR 4/1234"), QStringLiteral("SIGMET ICE"), QStringLiteral("Airspace R-2601"),
                                   QStringLiteral("Airspace DENVER CLASS B")}));
}

TEST_F(MapTapHandlerTest, OverlappingAdvisoriesOpenThePickerWithTheSigmetFirst)
{
    // The AIRMET is listed first, so finding the SIGMET in row 0 shows that the picker does not
    // keep list order.
    inputs.sigmets = std::make_shared<std::vector<Sigmet>>(std::vector<Sigmet>{sigmet("AIRMET", "TURB"), sigmet("SIGMET", "CONVECTIVE")});
    layers->setSigmets(true);
    handler->onMapTap({41, -99});
    auto* picker = sheetContent<SigmetPickerSheet>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("sigmet_picker_title"))->text(), QStringLiteral("2 Overlapping Advisories"));
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("sigmet_picker_kind_0"))->text(), QStringLiteral("SIGMET"));
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("sigmet_picker_kind_1"))->text(), QStringLiteral("AIRMET"));
    // Row 1 is the turbulence AIRMET after reordering; opening list index 1 instead would give
    // CONVECTIVE.
    QTest::mouseClick(picker->findChild<QWidget*>(QStringLiteral("sigmet_picker_row_1")), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("SIGMET TURB")});
}

TEST_F(MapTapHandlerTest, NestedRiskAreasOpenTheMostSevere)
{
    ConvectiveOutlook outlook;
    outlook.day = 2;
    outlook.validFrom = QDateTime(QDate(2026, 6, 3), QTime(12, 0), Qt::UTC);
    outlook.validTo = QDateTime(QDate(2026, 6, 4), QTime(12, 0), Qt::UTC);
    // The tap at (39, -95) is inside both areas and the milder one is listed first, so taking the
    // first hit would give the wrong title.
    outlook.riskAreas = {{ConvectiveRisk::slight, std::nullopt, tapSquare(-100, 35, -90, 45)},
        {ConvectiveRisk::moderate, std::nullopt, tapSquare(-96, 38, -94, 40)}};
    inputs.convectiveOutlook = outlook;
    handler->onMapTap({39, -95});
    auto* sheet = sheetContent<ConvectiveRiskAreaSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("convective_sheet_title"))->text(), QStringLiteral("Moderate Risk"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("convective_sheet_heading"))->text(), QStringLiteral("Day 2 Convective Outlook"));
    EXPECT_EQ(ConvectiveRiskAreaSheet::validityText(outlook), QStringLiteral("Valid: Jun 3 12:00Z - Jun 4 12:00Z"));
}

TEST(MetarSheetTest, AltimeterAndTemperatureTexts)
{
    // The size of the number decides its unit. 1013.2 and 1100.0 are read as hectopascals and
    // converted, 1100 × 0.02953 giving 32.48; 29.92 and 899.9 are taken as inches already and only
    // formatted.
    const struct {
        std::optional<double> value;
        const char* text;
    } altimeters[] = {{1013.2, "29.92 inHg"}, {29.92, "29.92 inHg"}, {std::nullopt, "----"}, {1100.0, "32.48 inHg"}, {899.9, "899.90 inHg"}};
    for (const auto& c : altimeters) {
        EXPECT_EQ(MetarSheet::formatAltimeter(c.value), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(MetarSheet::temperatureText(std::nullopt, 8.0, TemperatureUnits::c), QStringLiteral("--° / 8°"));
    // -0.5 °C is 31.1 °F, shown as 31. Rounding has to follow the conversion: rounding to a whole
    // Celsius degree first would give 30 or 32.
    EXPECT_EQ(MetarSheet::temperatureText(-0.5, 20.0, TemperatureUnits::f), QStringLiteral("31° / 68°"));
    // 359.6 rounds to 360 and is not wrapped to 000; below, 5.4 is padded to three digits and 7.5
    // kt rounds up.
    EXPECT_EQ(WeatherPointQuerySheet::windText(359.6, 12.4), QStringLiteral("360° @ 12 kt"));
    EXPECT_EQ(WeatherPointQuerySheet::windText(5.4, 7.5), QStringLiteral("005° @ 8 kt"));
}

TEST_F(MapTapHandlerTest, ThePointQueryAsksTheTimelineHourAndShowsUnavailableWhenTheServerFails)
{
    layers->toggleOverlay(QStringLiteral("cloud_bases"), true);
    layers->toggleOverlay(QStringLiteral("visibility"), true);
    MapHolderStates states;
    // 90 minutes is 1.5 hours, which rounds to forecast hour 2. The single entry in hours also
    // shows that both rows share one request.
    states.forecastOffsetMinutes = 90;
    layers->setHolderStates(states);
    auto rows = test::runTask(handler->pointQueryRows({40.0, -100.0}));
    EXPECT_EQ(cloudVis.hours, std::vector<int>{2});
    // 2340 ft is shown in hundreds as 2300. Both values fall in the MVFR bands, 1000 to 3000 ft
    // and 3 to 5 miles.
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{{QStringLiteral("Ceiling"), QStringLiteral("2300 ft AGL · MVFR")},
                                                              {QStringLiteral("Visibility"), QStringLiteral("4.0 SM · MVFR")}}));
    // The exception must not escape the task: each requested row stays and reads unavailable.
    cloudVis.fail = true;
    rows = test::runTask(handler->pointQueryRows({40.0, -100.0}));
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{{QStringLiteral("Ceiling"), QStringLiteral("unavailable")},
                                                              {QStringLiteral("Visibility"), QStringLiteral("unavailable")}}));
    // With only visibility on and a resident grid, one row and no request.
    layers->toggleOverlay(QStringLiteral("cloud_bases"), false);
    cloudVis.resident = CloudVisPoint{std::nullopt, 12.0};
    cloudVis.hours.clear();
    rows = test::runTask(handler->pointQueryRows({40.0, -100.0}));
    EXPECT_TRUE(cloudVis.hours.empty());
    EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{{QStringLiteral("Visibility"), QStringLiteral("10+ SM · VFR")}}));
    // A missing ceiling means clear sky only when visibility is known there; with both missing,
    // the point has no data.
    EXPECT_EQ(MapTapHandler::ceilingReadout(std::nullopt, 3.0), QStringLiteral("clear / unlimited"));
    EXPECT_EQ(MapTapHandler::ceilingReadout(std::nullopt, std::nullopt), QStringLiteral("outside coverage"));

    // inputs holds no TFR, advisory, airspace or outlook here, so the tap falls through to the
    // point query, whose sheet may open after the call returns.
    handler->onMapTap({40.0, -100.0});
    ASSERT_TRUE(test::waitUntil([this] { return sheetContent<WeatherPointQuerySheet>() != nullptr; }));
    EXPECT_EQ(sheetContent<WeatherPointQuerySheet>()->findChild<QLabel*>(QStringLiteral("point_query_position"))->text(),
        QStringLiteral("40.000, -100.000"));
}

TEST_F(MapTapHandlerTest, ALongPressOpensTheAddWaypointSheetLoadingAndASaveConfirmsByName)
{
    std::optional<AddWaypointSheetRequest> request;
    QStringList loads;
    // The fixture's handler outlives loads and request, which these callbacks hold by reference,
    // so they may be called only while this test body runs.
    handler->sheets().loadNearbyAirports = [&loads](double lat, double lng, double radius) {
        loads << QStringLiteral("%1 %2 %3").arg(lat).arg(lng).arg(radius);
    };
    handler->sheets().showAddWaypointSheet = [&request](QWidget*, AddWaypointSheetRequest r) { request = std::move(r); };
    handler->sheets().saveWaypointDialog = [](QWidget*, LatLng point, std::optional<UserWaypoint>) -> QCoro::Task<std::optional<UserWaypoint>> {
        co_return UserWaypoint{QStringLiteral("local_1"), QStringLiteral("CAMP1"), point.latitude, point.longitude, std::nullopt, {}};
    };
    handler->onMapLongPress({44.5, -110.5});
    EXPECT_EQ(loads, QStringList{QStringLiteral("44.5 -110.5 25")});
    ASSERT_TRUE(request);
    // The load callback delivers no airports, so the request still says loading.
    EXPECT_TRUE(request->nearby.loading);
    EXPECT_FALSE(request->ownPosition) << "no fix, no own position";
    request->onSave();
    // The confirmation follows the save dialog's task, so it is waited for rather than read at
    // once.
    ASSERT_TRUE(test::waitUntil([this] { return MessageArea::of(&window)->text().contains(QStringLiteral("CAMP1")); }));
    EXPECT_EQ(MessageArea::of(&window)->text(), QStringLiteral("Waypoint CAMP1 saved — search it by name in routes"));
}

TEST_F(MapTapHandlerTest, AUserWaypointIsSharedAsALinkAndOffersDirectToOnlyWithAFix)
{
    auto sink = std::make_unique<test::RecordingShareSink>();
    // The service takes ownership of the sink, so this pointer is usable only while share lives.
    test::RecordingShareSink* shares = sink.get();
    ShareService share(dir.path(), std::move(sink));
    MapTapHandler::Context context{&window, &inputs, layers.get(), &clock, &share, {}, {}};
    std::optional<UserWaypointActions> offered;
    MapSheetConnections sheets;
    sheets.showUserWaypointActions = [&offered](QWidget*, const UserWaypoint&, UserWaypointActions actions) { offered = std::move(actions); };
    MapTapHandler withShare(context, sheets);
    const UserWaypoint camp{QStringLiteral("w1"), QStringLiteral("CAMP1"), 44.5, -110.5, QStringLiteral("Meadow"), {}};

    withShare.showUserWaypointActions(camp);
    ASSERT_TRUE(offered);
    EXPECT_FALSE(offered->directTo) << "no fix: no direct-to and no distance";
    EXPECT_FALSE(offered->distanceText);
    offered->share();
    ASSERT_EQ(shares->shares.size(), 1u);
    EXPECT_EQ(shares->shares[0].content.subject, QStringLiteral("Quillmarsh waypoint CAMP1"));
    const QString text = shares->shares[0].content.text.value_or(QString());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Quillmarsh waypoint CAMP1\n"))) << text.toStdString();
    // Reads the link back as a receiver would: the token is taken out of the text and decoded to
    // the same waypoint name.
    const std::optional<QString> token = ShareEnvelope::extractToken(text);
    ASSERT_TRUE(token);
    EXPECT_EQ(ShareEnvelope::decode(*token).waypoints->at(0).name, QStringLiteral("CAMP1"));

    // The same handler sees the fix through its pointer to inputs. The position is half a degree
    // due south of the waypoint, about 30 nm away.
    inputs.location.status = LocationStatus::tracking;
    inputs.location.position = LatLng{44.0, -110.5};
    withShare.showUserWaypointActions(camp);
    EXPECT_TRUE(offered->directTo);
    EXPECT_TRUE(offered->distanceText);
}

} // namespace
} // namespace qm
