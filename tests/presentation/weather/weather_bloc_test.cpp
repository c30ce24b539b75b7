/*
 * Drives the weather bloc through its events and reads back the state, the emitted signals, the
 * repository calls and the log. A scripted repository supplies the answers and a manual clock
 * supplies the time, so refreshes and ages are exact to the millisecond. Script, clock and offline
 * flag live in the fixture and can be changed while a bloc is running. Unless the script holds
 * answers back, most tests read the state straight after adding an event, without waiting.
 */
#include "presentation/weather/weather_bloc.h"

#include "data/adsb/fisb_service.h"
#include "support/fake_weather_repository.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FakeWeatherRepository;
using MetarList = std::vector<Metar>;

// 2025-07-04 18:00 UTC.
constexpr qint64 kHolderStartMs = 1'751'652'000'000;

// The default observation is ten minutes before the test clock's start. The station is kept in the
// case given, which the key and sorting tests depend on.
Metar holderMetar(const char* station, qint64 observedMs = kHolderStartMs - 600'000, LatLng at = {})
{
    Metar m;
    m.stationId = QString::fromLatin1(station);
    m.rawText = QStringLiteral("METAR ") + m.stationId;
    m.observationTime = QDateTime::fromMSecsSinceEpoch(observedMs, Qt::UTC);
    m.location = at;
    return m;
}

class WeatherBlocTest : public ::testing::Test {
protected:
    // The repository shares the script object, so a test may swap an answer inside it after this
    // call. Assigning a new object to m_script affects only blocs made later. The offline lambda
    // reads the fixture's flag at each call, so flipping the flag needs no event.
    std::unique_ptr<WeatherBloc> makeBloc(bool autoRefresh = true)
    {
        WeatherBloc::Options options;
        options.enableAutoRefresh = autoRefresh;
        options.isOffline = [this] { return m_offline; };
        return std::make_unique<WeatherBloc>(std::make_unique<FakeWeatherRepository>(m_script), options, m_clock);
    }
    // Also runs after a failed ASSERT has left a test early, so loads still waiting at the gate
    // are let go.
    void TearDown() override
    {
        m_script->hold = false;
        m_script->gate.open();
    }

    ManualClock m_clock{kHolderStartMs};
    std::shared_ptr<FakeWeatherRepository::Script> m_script = std::make_shared<FakeWeatherRepository::Script>();
    bool m_offline = false;
};

// Every case starts with KJFK and KSEA held and then applies one more event. A successful refresh
// replaces the held set, even with nothing, while failures leave both stations in place. Whether a
// failure shows as an error depends on the load: a refresh sets the error status, a nearby load
// stays loaded but carries the message, and a TAF load leaves no trace.
TEST_F(WeatherBlocTest, StationLoadsMergeReplaceAndKeepWhatFailuresCannotReplace)
{
    struct Case {
        const char* name;
        // An empty function means the case leaves that answer of the script as it is.
        std::function<Result<MetarList>(const QStringList&)> refreshAnswer;
        std::function<Result<MetarList>(LatLng, double)> nearbyAnswer;
        std::function<Result<std::vector<Taf>>(const QStringList&)> tafAnswer;
        std::function<void(WeatherBloc&)> act;
        QStringList expectedStations;
        WeatherStatus expectedStatus;
        std::optional<QString> expectedError;
    };
    const auto failMetars = [](const QStringList&) { return Result<MetarList>(ServerFailure(QStringLiteral("Failed to fetch METARs: down"))); };
    const std::vector<Case> cases = {
        {"refresh answered with one of two stations keeps only that one",
         [](const QStringList&) { return Result<MetarList>(MetarList{holderMetar("KJFK")}); }, {}, {},
         [](WeatherBloc& b) { b.add(RefreshWeather{}); }, {QStringLiteral("KJFK")}, WeatherStatus::loaded, std::nullopt},
        {"refresh answered with nothing empties the map and is loaded",
         [](const QStringList&) { return Result<MetarList>(MetarList{}); }, {}, {},
         [](WeatherBloc& b) { b.add(RefreshWeather{}); }, {}, WeatherStatus::loaded, std::nullopt},
        {"failed refresh keeps both", failMetars, {}, {}, [](WeatherBloc& b) { b.add(RefreshWeather{}); },
         {QStringLiteral("KJFK"), QStringLiteral("KSEA")}, WeatherStatus::error, QStringLiteral("Failed to fetch METARs: down")},
        {"failed nearby load with METARs held is loaded with the message", {},
         [](LatLng, double) { return Result<MetarList>(ServerFailure(QStringLiteral("Failed to fetch nearby METARs: x"))); }, {},
         [](WeatherBloc& b) { b.add(LoadNearbyWeather{47.4, -122.3, 50}); },
         {QStringLiteral("KJFK"), QStringLiteral("KSEA")}, WeatherStatus::loaded, QStringLiteral("Failed to fetch nearby METARs: x")},
        {"failed TAF load with METARs held changes nothing", {}, {},
         [](const QStringList&) { return Result<std::vector<Taf>>(ServerFailure(QStringLiteral("Failed to fetch TAFs: x"))); },
         [](WeatherBloc& b) { b.add(LoadTaf{{QStringLiteral("KJFK")}}); },
         {QStringLiteral("KJFK"), QStringLiteral("KSEA")}, WeatherStatus::loaded, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script for each case, made before the bloc, keeps answers from leaking into the
        // next one.
        m_script = std::make_shared<FakeWeatherRepository::Script>();
        // The first station is asked for and answered in lower case, yet the map must hold it as
        // KJFK: keys are upper-cased.
        m_script->metars = [](const QStringList&) { return Result<MetarList>(MetarList{holderMetar("kjfk"), holderMetar("KSEA")}); };
        auto bloc = makeBloc(false);
        bloc->add(LoadMetar{{QStringLiteral("kjfk"), QStringLiteral("KSEA")}});
        ASSERT_EQ(bloc->state().metars.size(), 2u);
        EXPECT_TRUE(bloc->state().metars.contains(QStringLiteral("KJFK")));
        if (c.refreshAnswer) {
            m_script->metars = c.refreshAnswer;
        }
        if (c.nearbyAnswer) {
            m_script->nearby = c.nearbyAnswer;
        }
        if (c.tafAnswer) {
            m_script->tafs = c.tafAnswer;
        }
        int emits = 0;
        // Connected after the first load, so only signals caused by the case's own event are
        // counted.
        QObject::connect(bloc.get(), &WeatherBloc::stateChanged, [&emits] { ++emits; });
        c.act(*bloc);
        QStringList held;
        for (const QString& key : bloc->state().metars.keys()) {
            held << key;
        }
        EXPECT_EQ(held, c.expectedStations);
        EXPECT_EQ(bloc->state().status, c.expectedStatus);
        EXPECT_EQ(bloc->state().errorMessage, c.expectedError);
        // Zero signals means that not even a passing loading state may be announced for the failed
        // TAF load.
        if (c.tafAnswer) {
            EXPECT_EQ(emits, 0);
        }
        bloc->close();
    }
}

// The script is untouched, so the nearby answer is empty. That counts as a success: the status is
// loaded, the asked-for point becomes the reference location, and the same event also fetches
// SIGMETs once.
TEST_F(WeatherBlocTest, EmptyNearbyAnswerIsLoadedAndEmpty)
{
    auto bloc = makeBloc(false);
    bloc->add(LoadNearbyWeather{47.4, -122.3, 50});
    EXPECT_TRUE(bloc->state().metars.empty());
    EXPECT_EQ(bloc->state().status, WeatherStatus::loaded);
    EXPECT_EQ(bloc->state().referenceLocation(), (LatLng{47.4, -122.3}));
    EXPECT_EQ(m_script->sigmetCalls, 1);
}

TEST_F(WeatherBlocTest, RefreshTicksEvery120SecondsOnlyWhileMetarsAreHeld)
{
    auto bloc = makeBloc(true);
    // Two whole intervals pass with nothing held, and no station request may go out. The load
    // below then falls exactly on an interval boundary, so the next tick is due one full interval
    // later whether it is counted from creation or from the load.
    m_clock.advance(WeatherBloc::kRefreshIntervalMs * 2);
    EXPECT_TRUE(m_script->metarCalls.empty());
    m_script->metars = [](const QStringList&) { return Result<MetarList>(MetarList{holderMetar("KSEA")}); };
    bloc->add(LoadMetar{{QStringLiteral("KSEA")}});
    ASSERT_EQ(m_script->metarCalls.size(), 1u);
    // One millisecond short of the interval nothing is fetched; the next millisecond brings the
    // second call.
    m_clock.advance(WeatherBloc::kRefreshIntervalMs - 1);
    EXPECT_EQ(m_script->metarCalls.size(), 1u);
    m_clock.advance(1);
    EXPECT_EQ(m_script->metarCalls.size(), 2u);
    m_clock.advance(WeatherBloc::kRefreshIntervalMs);
    EXPECT_EQ(m_script->metarCalls.size(), 3u);
    // Closing must stop the ticking although METARs are still held, so the count stays at three.
    bloc->close();
    m_clock.advance(WeatherBloc::kRefreshIntervalMs);
    EXPECT_EQ(m_script->metarCalls.size(), 3u);
}

TEST_F(WeatherBlocTest, FisBMetarsFollowTheSourceAndTheObservationTime)
{
    const QString raw = QStringLiteral("METAR KPAE 041753Z 18008KT 10SM BKN025 18/12 A3001");
    const QString later = QStringLiteral("METAR KPAE 041853Z 18008KT 10SM BKN025 18/12 A3001");
    // Declared before the bloc and therefore destroyed after it, so the bloc never outlives the
    // service it listens to.
    FisBService fisb(m_clock);
    auto bloc = makeBloc(false);
    bloc->listenToFisB(&fisb);
    const auto hear = [&](const QString& text) {
        FisBMetar m;
        m.productId = 413;
        m.rawText = text;
        m.stationId = QStringLiteral("KPAE");
        m.receivedAt = m_clock.now().toLocalTime();
        Q_EMIT fisb.metarStream(m);
    };

    // With the internet source chosen and the device online, a broadcast report marks its station
    // as heard and the feed as fresh, but does not enter the METAR map.
    bloc->add(SetWeatherSource{WeatherSource::internet});
    hear(raw);
    EXPECT_TRUE(bloc->state().metars.empty()) << "online with the internet source: counted only";
    EXPECT_TRUE(bloc->state().fisBMetarStations.contains(QStringLiteral("KPAE")));
    EXPECT_TRUE(bloc->state().hasFisBData(m_clock.now()));

    // The same text that was passed over a moment ago is now accepted, because the earlier one was
    // never stored and so cannot count as a repeat.
    m_offline = true;
    hear(raw);
    ASSERT_TRUE(bloc->state().metars.contains(QStringLiteral("KPAE"))) << "offline: taken";
    EXPECT_EQ(bloc->state().status, WeatherStatus::loaded);

    int emits = 0;
    QObject::connect(bloc.get(), &WeatherBloc::stateChanged, [&emits] { ++emits; });
    hear(raw);
    EXPECT_EQ(emits, 0) << "the same observation time emits nothing";
    // The message still names KPAE, but a station alone is not enough: the raw text has to parse
    // before the held report is replaced.
    hear(QStringLiteral("garbage"));
    EXPECT_EQ(emits, 0) << "an unreadable report changes nothing";
    // Observed at 18:53, which is later than the held 17:53 and even ahead of the test clock at
    // 18:00. It replaces the held report with a single signal.
    hear(later);
    EXPECT_EQ(emits, 1);
    EXPECT_EQ(bloc->state().metars.find(QStringLiteral("KPAE"))->rawText, later);
    bloc->close();
}

// A TAF alone keeps the feed fresh, even with the internet source chosen. The limit is exclusive:
// fresh at 299 seconds, no longer at exactly 300.
TEST_F(WeatherBlocTest, FisBTafKeepsTheFeedFreshForUnder300Seconds)
{
    FisBService fisb(m_clock);
    auto bloc = makeBloc(false);
    bloc->listenToFisB(&fisb);
    bloc->add(SetWeatherSource{WeatherSource::internet});
    FisBTaf taf;
    taf.rawText = QStringLiteral("TAF KSEA 041720Z 0418/0524 18008KT P6SM SCT050");
    taf.stationId = QStringLiteral("KSEA");
    taf.receivedAt = m_clock.now().toLocalTime();
    Q_EMIT fisb.tafStream(taf);
    m_clock.advance(299'000);
    EXPECT_TRUE(bloc->state().hasFisBData(m_clock.now()));
    m_clock.advance(1'000);
    EXPECT_FALSE(bloc->state().hasFisBData(m_clock.now()));
    bloc->close();
}

// Two SEA windows meet at 18:00 and a GEG forecast shares the first window from farther away. The
// pick must match both place and time, so GEG may not win although it comes first in the answer.
TEST_F(WeatherBlocTest, WindsAloftForTimeChoosesTheWindowHoldingOrNearestTheTime)
{
    const QDateTime day(QDate(2025, 7, 4), QTime(0, 0), Qt::UTC);
    WindsAloftForecast first;
    first.stationId = QStringLiteral("SEA");
    first.location = {47.45, -122.3};
    first.forecastPeriod = QStringLiteral("06");
    first.validFrom = day.addSecs(12 * 3600);
    first.validTo = day.addSecs(18 * 3600);
    WindsAloftForecast second = first;
    second.forecastPeriod = QStringLiteral("12");
    second.validFrom = day.addSecs(18 * 3600);
    second.validTo = day.addSecs(24 * 3600);
    WindsAloftForecast far = first;
    far.stationId = QStringLiteral("GEG");
    far.location = {47.6, -117.5};
    m_script->winds = [=](LatLng) { return Result<std::vector<WindsAloftForecast>>({far, second, first}); };
    auto bloc = makeBloc(false);
    bloc->add(LoadWindsAloft{47.4, -122.3, 100, 6});
    ASSERT_EQ(bloc->state().windsAloft.size(), 3u);
    const struct {
        // 18:00 touches both windows and goes to the one that begins then. 11:00 is an hour before
        // the first and 25:00 an hour after the second, so each takes the nearest window.
        QDateTime time;
        const char* period;
    } cases[] = {{day.addSecs(18 * 3600), "12"}, {day.addSecs(11 * 3600), "06"}, {day.addSecs(25 * 3600), "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.toString(Qt::ISODate).toStdString());
        const WindsAloftForecast* pick = bloc->state().getWindsAloftForTime({47.4, -122.3}, c.time);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->stationId, QStringLiteral("SEA"));
        EXPECT_EQ(pick->forecastPeriod, QString::fromLatin1(c.period));
    }
    bloc->close();
}

TEST_F(WeatherBlocTest, AnswersToLoadsSentBeforeAClearAreDropped)
{
    // Holding starts before any load is sent, so both KBOS loads are still unanswered when the
    // clear arrives.
    m_script->hold = true;
    m_script->metars = [](const QStringList&) { return Result<MetarList>(MetarList{holderMetar("KBOS")}); };
    m_script->tafs = [](const QStringList&) {
        Taf t;
        t.stationId = QStringLiteral("KBOS");
        return Result<std::vector<Taf>>(std::vector<Taf>{t});
    };
    auto bloc = makeBloc(false);
    bloc->add(LoadMetar{{QStringLiteral("KBOS")}});
    bloc->add(LoadTaf{{QStringLiteral("KBOS")}});
    bloc->add(ClearWeather{});
    // This load is sent after the clear and is held as well. It must get through, which shows that
    // the clear drops only the loads sent before it.
    m_script->metars = [](const QStringList&) { return Result<MetarList>(MetarList{holderMetar("KSEA")}); };
    bloc->add(LoadMetar{{QStringLiteral("KSEA")}});
    m_script->hold = false;
    m_script->gate.open();
    QStringList held;
    for (const QString& key : bloc->state().metars.keys()) {
        held << key;
    }
    // KBOS must be missing from the METARs and, through the empty check below, from the TAFs.
    EXPECT_EQ(held, QStringList{QStringLiteral("KSEA")});
    EXPECT_TRUE(bloc->state().tafs.empty());
    bloc->close();
}

// Without a centre the order follows the report's own identifier, case included: "kbfi" sorts
// after "KSEA" because lower-case letters come after capitals, although its map key KBFI would
// come first.
TEST_F(WeatherBlocTest, SortsByDistanceFromTheCentreOrByIdentifierWithoutOne)
{
    WeatherState state;
    state.metars.put(QStringLiteral("KSEA"), holderMetar("KSEA", kHolderStartMs, {47.45, -122.31}));
    state.metars.put(QStringLiteral("KBFI"), holderMetar("kbfi", kHolderStartMs, {47.53, -122.30}));
    state.metars.put(QStringLiteral("KPAE"), holderMetar("KPAE", kHolderStartMs, {47.91, -122.28}));
    QStringList byId;
    for (const Metar& m : state.sortedMetars()) {
        byId << m.stationId;
    }
    EXPECT_EQ(byId, (QStringList{QStringLiteral("KPAE"), QStringLiteral("KSEA"), QStringLiteral("kbfi")}));
    // The centre is 0.01 degrees of latitude from KPAE, 0.37 from kbfi and 0.45 from KSEA, which
    // gives the expected order.
    state.userLatitude = 47.9;
    state.userLongitude = -122.28;
    QStringList byDistance;
    for (const Metar& m : state.sortedMetars()) {
        byDistance << m.stationId;
    }
    EXPECT_EQ(byDistance, (QStringList{QStringLiteral("KPAE"), QStringLiteral("kbfi"), QStringLiteral("KSEA")}));
    state.lastUpdated = QDateTime::fromMSecsSinceEpoch(kHolderStartMs);
    // The age limit is inclusive here: exactly 300 seconds is not yet stale, one millisecond more
    // is.
    EXPECT_FALSE(state.isStale(QDateTime::fromMSecsSinceEpoch(kHolderStartMs + 300'000)));
    EXPECT_TRUE(state.isStale(QDateTime::fromMSecsSinceEpoch(kHolderStartMs + 300'001)));
}

TEST_F(WeatherBlocTest, ReportLoadsLogTheReportsByTheirOwnNames)
{
    auto bloc = makeBloc(false);
    // Must exist before the events are added, or their log lines would be missed.
    test::LogCapture log;
    bloc->add(LoadSigmets{});
    bloc->add(LoadPireps{-100, 30, -90, 40});
    // Waits for the line of the load sent last, then checks both. Each kind of report must be
    // logged under its own name, with a count of 0 for an empty answer.
    ASSERT_TRUE(test::waitUntil([&] { return log.contains(QStringLiteral("LoadPireps SUCCESS")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("WeatherBloc: LoadSigmets SUCCESS - got 0 SIGMETs"))) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WeatherBloc: LoadPireps SUCCESS - got 0 PIREPs"))) << log.lines().join(u'\n').toStdString();
    bloc->close();
}

} // namespace
} // namespace qm
