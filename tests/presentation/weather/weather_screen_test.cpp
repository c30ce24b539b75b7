#include "presentation/weather/weather_screen.h"

#include "domain/common/geodesy.h"
#include "platform/location/location_service.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/weather/conditions_list_view.h"
#include "presentation/weather/conditions_list_model.h"
#include "presentation/weather/station_details_sheet.h"
#include "presentation/weather/weather_bloc.h"
#include "presentation/weather/weather_screen_selection.h"
#include "support/fake_position_source.h"
#include "support/fake_weather_repository.h"
#include "support/run_task.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FakeWeatherRepository;
using test::waitUntil;

constexpr qint64 kScreenNowMs = 1'751'652'000'000; // 2025-07-04 18:00 UTC

Metar screenMetar(const char* station, LatLng at)
{
    Metar m;
    m.stationId = QString::fromLatin1(station);
    m.rawText = QStringLiteral("METAR ") + m.stationId;
    m.observationTime = QDateTime::fromMSecsSinceEpoch(kScreenNowMs - 600'000, Qt::UTC);
    m.location = at;
    m.visibilityMi = 10;
    return m;
}

// The screen under a host that provides the location holder, fed by a fake platform source.
class WeatherScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_service = std::make_unique<LocationService>(m_clock, [this](QObject* parent) { return m_source = new test::FakePositionSource(parent); });
        m_location = std::make_unique<LocationBloc>(*m_service, m_clock);
        m_location->add(StartLocationTracking{});
        ASSERT_TRUE(waitUntil([&] { return m_location->state().status == LocationStatus::tracking; }));
        m_host = std::make_unique<QWidget>();
        auto* scope = new HolderScope(m_host.get());
        scope->adopt(*m_location);
    }
    void TearDown() override
    {
        m_script->hold = false;
        m_script->gate.open();
        m_host.reset();
        m_location->close();
    }
    WeatherScreen& show(QSize size = {800, 700})
    {
        m_screen = new WeatherScreen({std::make_unique<FakeWeatherRepository>(m_script), nullptr, &m_clock}, m_host.get());
        auto* layout = new QVBoxLayout(m_host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_screen);
        m_host->resize(size);
        m_host->show();
        QApplication::setActiveWindow(m_host.get());
        QCoreApplication::processEvents();
        return *m_screen;
    }
    void fix(LatLng at)
    {
        m_clock.advance(1'000);
        m_source->sendFix(QGeoPositionInfo(QGeoCoordinate(at.latitude, at.longitude, 100.0), m_clock.now()));
        QCoreApplication::processEvents();
    }
    template <typename W>
    W* child(const char* name)
    {
        return m_screen->findChild<W*>(QString::fromLatin1(name));
    }

    ManualClock m_clock{kScreenNowMs};
    std::shared_ptr<FakeWeatherRepository::Script> m_script = std::make_shared<FakeWeatherRepository::Script>();
    std::unique_ptr<LocationService> m_service;
    test::FakePositionSource* m_source = nullptr;
    std::unique_ptr<LocationBloc> m_location;
    std::unique_ptr<QWidget> m_host;
    WeatherScreen* m_screen = nullptr;
};

TEST_F(WeatherScreenTest, SearchTrimsAndUpperCasesAndIgnoresCommasOnly)
{
    WeatherScreen& screen = show();
    auto* field = child<QLineEdit>("key_weather_search_field");
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(child<QToolButton>("weather_search_button"), Qt::LeftButton);
    ASSERT_TRUE(field->isVisible());

    QTest::keyClicks(field, QStringLiteral(" , ,, "));
    QTest::mouseClick(child<QPushButton>("weather_search_go"), Qt::LeftButton);
    EXPECT_FALSE(screen.isSearchMode());
    EXPECT_TRUE(m_script->metarCalls.empty());

    m_script->metars = [](const QStringList&) {
        return Result<std::vector<Metar>>({screenMetar("KJFK", {40.64, -73.78}), screenMetar("KSEA", {47.45, -122.31})});
    };
    field->setText(QStringLiteral("kjfk, , ksea"));
    QTest::mouseClick(child<QPushButton>("weather_search_go"), Qt::LeftButton);
    EXPECT_TRUE(screen.isSearchMode());
    EXPECT_EQ(screen.searchedStations(), (QStringList{QStringLiteral("KJFK"), QStringLiteral("KSEA")}));
    ASSERT_FALSE(m_script->metarCalls.empty());
    EXPECT_EQ(m_script->metarCalls.front(), screen.searchedStations());
    EXPECT_EQ(child<QLabel>("weather_banner_text")->property("fullText").toString(), QStringLiteral("Area: KJFK, KSEA + nearby"));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(child<QLabel>("weather_station_count")->text(), QStringLiteral("2 stations"));
}

TEST_F(WeatherScreenTest, WithoutAPositionFor15SecondsItOffersTheSearch)
{
    WeatherScreen& screen = show();
    m_clock.advance(WeatherScreen::kLocationWaitMs - 1);
    EXPECT_FALSE(screen.isLocationUnavailable());
    m_clock.advance(1);
    ASSERT_TRUE(screen.isLocationUnavailable());
    auto* page = child<QWidget>("weather_location_unavailable");
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(child<QLabel>("weather_location_unavailable_title")->text(), QStringLiteral("Location Unavailable"));
    QTest::mouseClick(child<QPushButton>("weather_search_stations_button"), Qt::LeftButton);
    auto* field = child<QLineEdit>("key_weather_search_field");
    EXPECT_TRUE(waitUntil([&] { return field->isVisible() && QApplication::focusWidget() == field; }));

    fix({47.45, -122.31});
    EXPECT_FALSE(screen.isLocationUnavailable()) << "a later position clears the state and loads";
    EXPECT_EQ(m_script->nearbyCalls.size(), 1u);
}

TEST_F(WeatherScreenTest, APositionLoadsOnlyWhenNothingIsLoadingOrHeld)
{
    show();
    m_script->hold = true;
    m_script->nearby = [](LatLng, double) { return Result<std::vector<Metar>>(ServerFailure(QStringLiteral("Failed to fetch nearby METARs: x"))); };
    fix({47.45, -122.31});
    ASSERT_EQ(m_script->nearbyCalls.size(), 1u);
    ASSERT_EQ(m_script->windCalls.size(), 1u);
    EXPECT_EQ(m_script->nearbyCalls.front().second, 50.0);
    EXPECT_EQ(m_screen->bloc().state().status, WeatherStatus::loading);
    EXPECT_TRUE(child<QWidget>("weather_refresh_spinner")->isVisible());
    EXPECT_FALSE(child<QToolButton>("weather_refresh_button")->isEnabled());

    fix({47.46, -122.31});
    EXPECT_EQ(m_script->nearbyCalls.size(), 1u) << "nothing while loading";

    m_script->hold = false;
    m_script->gate.open();
    ASSERT_EQ(m_screen->bloc().state().status, WeatherStatus::error);
    EXPECT_TRUE(child<QWidget>("weather_error")->isVisible());
    EXPECT_EQ(child<QLabel>("weather_error_message")->text(), QStringLiteral("Failed to fetch nearby METARs: x"));

    fix({47.47, -122.31});
    EXPECT_EQ(m_script->nearbyCalls.size(), 2u) << "after an error: a nearby load";
    EXPECT_EQ(m_script->windCalls.size(), 2u) << "and a winds load";
    // A refused connection reads as plain words with a way forward; the raw text stays in the
    // tooltip.
    m_script->nearby = [](LatLng, double) {
        return Result<std::vector<Metar>>(ServerFailure(QStringLiteral("Failed to fetch nearby METARs: network error: connection refused")));
    };
    fix({47.60, -122.31});
    ASSERT_EQ(m_screen->bloc().state().status, WeatherStatus::error);
    EXPECT_EQ(child<QLabel>("weather_error_message")->text(),
              QStringLiteral("Can't reach the weather service right now. Check your internet connection, then try again."));
    EXPECT_EQ(child<QLabel>("weather_error_message")->toolTip(), QStringLiteral("Failed to fetch nearby METARs: network error: connection refused"));
}

TEST_F(WeatherScreenTest, AnswerWithoutTafsOrSigmetsIsNotAskedForAgainAtEveryState)
{
    m_script->nearby = [](LatLng, double) {
        return Result<std::vector<Metar>>({screenMetar("KSEA", {47.45, -122.31}), screenMetar("KBFI", {47.53, -122.30})});
    };
    show();
    fix({47.45, -122.31});
    ASSERT_EQ(m_screen->bloc().state().metars.size(), 2u);
    EXPECT_EQ(m_script->tafCalls.size(), 1u);
    const int sigmetsAfterLoad = m_script->sigmetCalls;
    // More states that still hold no TAF and no SIGMET.
    m_screen->bloc().add(LoadWindsAloft{47.45, -122.31, 100, 6});
    m_screen->bloc().add(LoadMetar{{QStringLiteral("KSEA")}});
    EXPECT_EQ(m_script->tafCalls.size(), 1u);
    EXPECT_EQ(m_script->sigmetCalls, sigmetsAfterLoad);
    // A new station set asks once more.
    m_script->metars = [](const QStringList&) { return Result<std::vector<Metar>>({screenMetar("KPAE", {47.91, -122.28})}); };
    m_screen->bloc().add(LoadMetar{{QStringLiteral("KPAE")}});
    EXPECT_EQ(m_script->tafCalls.size(), 2u);
}

TEST_F(WeatherScreenTest, WideWindowShowsThreePanesNarrowOneTabWithBadges)
{
    m_script->nearby = [](LatLng, double) {
        return Result<std::vector<Metar>>({screenMetar("KSEA", {47.45, -122.31}), screenMetar("KBFI", {47.53, -122.30})});
    };
    show({1280, 800});
    fix({47.45, -122.31});
    auto* tabs = child<QTabBar>("weather_tabs");
    EXPECT_FALSE(tabs->isVisible());
    for (const char* pane : {"weather_pane_conditions", "weather_pane_forecasts", "weather_pane_winds"}) {
        EXPECT_TRUE(child<QWidget>(pane)->isVisible()) << pane;
    }
    m_host->resize(700, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(child<QWidget>("weather_pane_conditions")->isVisible());
    EXPECT_FALSE(child<QWidget>("weather_pane_forecasts")->isVisible());
    EXPECT_EQ(child<QLabel>("weather_tab_badge_0")->text(), QStringLiteral("2"));
    EXPECT_TRUE(child<QLabel>("weather_tab_badge_0")->isVisible());
    EXPECT_FALSE(child<QLabel>("weather_tab_badge_1")->isVisible()) << "no TAF held";
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(child<QWidget>("weather_pane_winds")->isVisible());
    EXPECT_FALSE(child<QWidget>("weather_pane_conditions")->isVisible());
}

// The station sheet open over the screen's window, or nullptr.
StationDetailsSheet* openStationSheet()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* sheet : top->findChildren<StationDetailsSheet*>(QStringLiteral("station_details_sheet"))) {
            if (sheet->isVisible()) {
                return sheet;
            }
        }
    }
    return nullptr;
}

void dismissStationSheet()
{
    AdaptiveSheet* holder = nullptr;
    for (QObject* o = openStationSheet(); o && !holder; o = o->parent()) {
        holder = qobject_cast<AdaptiveSheet*>(o);
    }
    ASSERT_TRUE(holder);
    holder->dismiss();
    ASSERT_TRUE(waitUntil([] { return openStationSheet() == nullptr; }));
}

TEST_F(WeatherScreenTest, ConditionsListPaintsACardPerStationAndOpensOneByClickOrKey)
{
    m_script->nearby = [](LatLng, double) {
        std::vector<Metar> metars;
        for (int i = 0; i < 400; ++i) {
            metars.push_back(screenMetar(QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData(),
                                         {47.0 + i * 0.01, -122.0}));
        }
        metars[1].weatherPhenomena = {QStringLiteral("-RA"), QStringLiteral("BR")};
        return Result<std::vector<Metar>>(std::move(metars));
    };
    show({1280, 800});
    fix({47.0, -122.0});
    auto* list = child<ConditionsListView>("weather_pane_conditions");
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->conditions().metars().size() == 400; }));
    // Header before the stations, attribution after: the model holds rows, not widgets per card.
    EXPECT_EQ(list->conditions().rowCount(), 1 + 400 + 1);
    EXPECT_LT(list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 10);
    EXPECT_EQ(list->conditions().flags(list->model()->index(0, 0)), Qt::NoItemFlags) << "the header is no card";

    // A card with weather chips is taller; cards sit inside the pane's margins.
    const QRect plain = list->metarCardRect(0);
    const QRect chips = list->metarCardRect(1);
    EXPECT_GT(chips.height(), plain.height());
    EXPECT_EQ(plain.left(), ConditionsListView::kSideMargin);
    EXPECT_EQ(plain.right(), list->viewport()->width() - ConditionsListView::kSideMargin - 1);
    EXPECT_EQ(chips.top(), plain.bottom() + 1 + ConditionsListView::kRowGap);

    // A click on the second card opens its station.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, chips.center());
    ASSERT_TRUE(waitUntil([] { return openStationSheet() != nullptr; }));
    EXPECT_EQ(openStationSheet()->findChild<QLabel*>(QStringLiteral("station_details_title"))->text(), QStringLiteral("K001"));
    dismissStationSheet();

    // The keyboard: Down from the top skips the header to the first card, Enter opens it.
    list->setFocus();
    list->setCurrentIndex({});
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_EQ(list->currentIndex().row(), list->conditions().rowOfMetar(0));
    EXPECT_TRUE(list->showsKeyboardFocus());
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), list->conditions().rowOfMetar(399)) << "the attribution row is skipped";
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return openStationSheet() != nullptr; }));
    EXPECT_EQ(openStationSheet()->findChild<QLabel*>(QStringLiteral("station_details_title"))->text(), QStringLiteral("K399"));
    dismissStationSheet();
}

TEST(WeatherScreenTexts, AgeTextsAndSheetHeights)
{
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(kScreenNowMs, Qt::UTC);
    const struct {
        qint64 seconds;
        const char* text;
    } ages[] = {{59, "Updated just now"}, {59 * 60, "Updated 59 min ago"}, {60 * 60, "Updated 1 hours ago"}, {150 * 60, "Updated 2 hours ago"}};
    for (const auto& c : ages) {
        EXPECT_EQ(WeatherScreen::formatLastUpdated(t0, t0.addSecs(c.seconds)), QString::fromLatin1(c.text));
    }
    EXPECT_DOUBLE_EQ(WeatherScreenSelection::detailsSheetHeight(false, false), 0.4);
    EXPECT_DOUBLE_EQ(WeatherScreenSelection::detailsSheetHeight(false, true), 0.55);
    EXPECT_DOUBLE_EQ(WeatherScreenSelection::detailsSheetHeight(true, false), 0.6);
    EXPECT_DOUBLE_EQ(WeatherScreenSelection::detailsSheetHeight(true, true), 0.75);
}

TEST(WeatherScreenSelections, NearestTafWithin50NauticalMiles)
{
    ManualClock clock(kScreenNowMs);
    const LatLng station{40.0, -100.0};
    for (const double nm : {49.6, 50.4}) {
        SCOPED_TRACE(nm);
        WeatherState state;
        Taf other;
        other.stationId = QStringLiteral("KOTH");
        other.location = Geodesy::destinationPoint(station, nm * 1852.0, 90);
        other.validFrom = QDateTime::fromMSecsSinceEpoch(kScreenNowMs, Qt::UTC);
        other.validTo = other.validFrom.addSecs(86400);
        state.tafs.put(QStringLiteral("KOTH"), other);
        const auto content = StationDetailsSheet::contentFor(screenMetar("KSTA", station), state);
        StationDetailsSheet sheet(content, {}, clock, {});
        auto* forecast = sheet.findChild<QWidget*>(QStringLiteral("station_details_forecast"));
        if (nm < 50) {
            ASSERT_NE(forecast, nullptr);
            EXPECT_TRUE(content.tafIsNearest);
            EXPECT_EQ(forecast->findChild<QLabel*>(QStringLiteral("weather_section_title"))->text(),
                      QStringLiteral("FORECAST (nearest: KOTH)"));
        } else {
            EXPECT_EQ(forecast, nullptr);
        }
    }
}

TEST(WeatherScreenSelections, AdvisoriesOverThePilotNeedSurfaceHazardOrAltitudes)
{
    const QJsonObject square{{QStringLiteral("type"), QStringLiteral("Polygon")},
                             {QStringLiteral("coordinates"),
                              QJsonArray{QJsonArray{QJsonArray{-123, 47}, QJsonArray{-121, 47}, QJsonArray{-121, 48}, QJsonArray{-123, 48},
                                                    QJsonArray{-123, 47}}}}};
    const auto sigmet = [&](const char* hazard, std::optional<int> high) {
        Sigmet s;
        s.hazard = QString::fromLatin1(hazard);
        s.altitudeHighFt = high;
        s.geometry = square;
        return s;
    };
    WeatherState state;
    state.sigmets = {sigmet("TURB-HI", std::nullopt), sigmet("TURB-HI", 30000), sigmet("IFR", std::nullopt), sigmet("MT_OBSC", std::nullopt)};
    LocationState tracking;
    tracking.status = LocationStatus::tracking;
    tracking.position = LatLng{47.5, -122.0};
    const std::vector<Sigmet> over = WeatherScreenSelection::filteredSigmets(state, tracking);
    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[0].altitudeHighFt, 30000);
    EXPECT_EQ(over[1].hazard, QStringLiteral("IFR"));
    tracking.status = LocationStatus::stopped;
    EXPECT_TRUE(WeatherScreenSelection::filteredSigmets(state, tracking).empty());
    // A hole is ignored: its point counts as inside.
    QJsonArray rings = square.value(QStringLiteral("coordinates")).toArray();
    rings.append(QJsonArray{QJsonArray{-122.5, 47.2}, QJsonArray{-121.5, 47.2}, QJsonArray{-121.5, 47.8}, QJsonArray{-122.5, 47.8},
                            QJsonArray{-122.5, 47.2}});
    const QJsonObject holed{{QStringLiteral("type"), QStringLiteral("Polygon")}, {QStringLiteral("coordinates"), rings}};
    EXPECT_TRUE(WeatherScreenSelection::isPointInSigmetGeometry({47.5, -122.0}, holed));
}

TEST(WeatherScreenSelections, SearchPutsSearchedStationsFirstThenNearestToThem)
{
    WeatherState state;
    state.metars.put(QStringLiteral("KJFK"), screenMetar("KJFK", {40.64, -73.78}));
    state.metars.put(QStringLiteral("KPAE"), screenMetar("KPAE", {47.91, -122.28}));
    state.metars.put(QStringLiteral("KSEA"), screenMetar("KSEA", {47.45, -122.31}));
    state.metars.put(QStringLiteral("KBFI"), screenMetar("KBFI", {47.53, -122.30}));
    QStringList order;
    for (const Metar& m : WeatherScreenSelection::filteredMetars(state, true, {QStringLiteral("KSEA")})) {
        order << m.stationId;
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("KSEA"), QStringLiteral("KBFI"), QStringLiteral("KPAE"), QStringLiteral("KJFK")}));
    for (const char* id : {"KSEA", "KBFI", "KPAE"}) {
        Taf t;
        t.stationId = QString::fromLatin1(id);
        t.location = state.metars.find(t.stationId)->location;
        state.tafs.put(t.stationId, t);
    }
    QStringList tafs;
    for (const auto& [key, taf] : WeatherScreenSelection::filteredTafs(state, true, {QStringLiteral("KSEA"), QStringLiteral("KBFI")})) {
        tafs << key;
    }
    EXPECT_EQ(tafs, (QStringList{QStringLiteral("KSEA"), QStringLiteral("KBFI"), QStringLiteral("KPAE")}));
}

} // namespace
} // namespace qm
