#include "data/weather/weather_repository_impl.h"

#include "data/aviation/database_helper.h"
#include "data/weather/weather_cache.h"
#include "core/utils/iso_date_time.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/fake_auth_session.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::runTask;
using test::waitUntil;
using weatherRepositoryImplResponse = FakeHttpServer::Response;

constexpr qint64 kWeatherRepositoryImplMinuteMs = 60'000;
constexpr qint64 kWeatherRepositoryImplHourMs = 60 * kWeatherRepositoryImplMinuteMs;
const QString kMetarPath = QStringLiteral("/api/v1/metar");

QByteArray weatherRepositoryImplEnvelope(const QJsonValue& data)
{
    return QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

QStringList weatherRepositoryImplIds(const std::vector<Metar>& metars)
{
    QStringList result;
    for (const Metar& metar : metars) {
        result.append(metar.stationId);
    }
    return result;
}

class WeatherRepositoryImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_repository = std::make_unique<WeatherRepositoryImpl>(m_server.baseUrl(), m_tokens, m_helper, m_clock);
    }

    Metar metar(const QString& station, qint64 ageMs) const
    {
        Metar m;
        m.stationId = station;
        m.rawText = station + QStringLiteral(" AUTO");
        m.observationTime = m_clock.now().addMSecs(-ageMs);
        m.flightCategory = FlightCategory::ifr;
        m.location = {39.86, -104.67};
        return m;
    }

    // The METAR route answers every station asked for, observed ten minutes ago, but those in
    // `missing`.
    void serveMetars(QStringList missing = {})
    {
        m_server.onRequest("GET", kMetarPath, [this, missing](const FakeHttpServer::Request& request) {
            QJsonArray items;
            const QString stations = QUrlQuery(request.url).queryItemValue(QStringLiteral("stations"), QUrl::FullyDecoded);
            for (const QString& id : stations.split(QLatin1Char(','))) {
                if (!missing.contains(id.toUpper())) {
                    items.append(metar(id.toUpper(), 10 * kWeatherRepositoryImplMinuteMs).toJson());
                }
            }
            return weatherRepositoryImplResponse::json(weatherRepositoryImplEnvelope(items));
        });
    }

    QStringList stationsAsked() const
    {
        const auto requests = m_server.requestsTo(kMetarPath);
        return requests.empty() ? QStringList()
                                : QUrlQuery(requests.back().url).queryItemValue(QStringLiteral("stations"), QUrl::FullyDecoded).split(',');
    }

    std::vector<Row> cachedRows() { return runTask(m_helper.database())->query(QStringLiteral("SELECT * FROM metars_cache ORDER BY station_id")); }

    ManualClock m_clock{1'750'000'000'000};
    FakeHttpServer m_server;
    test::FakeAuthSession m_session;
    AuthenticatedHttpClient m_tokens{m_clock};
    test::TempDir m_dir;
    DatabaseHelper m_helper{m_dir.path()};
    WeatherCache m_cache{m_helper, m_clock};
    std::unique_ptr<WeatherRepositoryImpl> m_repository;
};

TEST_F(WeatherRepositoryImplTest, MetarsFetchedLessThan180SecondsAgoComeFromMemory)
{
    serveMetars({QStringLiteral("KXYZ")});
    auto first = runTask(m_repository->getMetars({QStringLiteral("KDEN"), QStringLiteral("kapa"), QStringLiteral("KXYZ")}));
    ASSERT_TRUE(first.isSuccess());
    EXPECT_EQ(weatherRepositoryImplIds(first.value()), (QStringList{"KDEN", "KAPA"}));
    EXPECT_EQ(stationsAsked(), (QStringList{"KDEN", "kapa", "KXYZ"})); // sent as given

    test::LogCapture logs;
    m_clock.advance(WeatherRepositoryImpl::kMetarFreshMs - 1);
    auto repeat = runTask(m_repository->getMetars({QStringLiteral("kden"), QStringLiteral("KAPA")}));
    EXPECT_EQ(m_server.requestCount(kMetarPath), 1); // nothing sent
    EXPECT_EQ(weatherRepositoryImplIds(repeat.value()), (QStringList{"KDEN", "KAPA"}));
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherRepo.getMetars: All 2 from memory cache")));
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherRepo.getMetars: Found KDEN in memory cache (fetched 179s ago)")));

    // A station the answer lacked has no fetch time: asked again, alone.
    runTask(m_repository->getMetars({QStringLiteral("KDEN"), QStringLiteral("KXYZ")}));
    EXPECT_EQ(m_server.requestCount(kMetarPath), 2);
    EXPECT_EQ(stationsAsked(), (QStringList{"KXYZ"}));

    m_clock.advance(1); // exactly 180 s
    auto refetched = runTask(m_repository->getMetars({QStringLiteral("kden")}));
    EXPECT_EQ(m_server.requestCount(kMetarPath), 3);
    EXPECT_EQ(stationsAsked(), (QStringList{"kden"}));
    EXPECT_EQ(weatherRepositoryImplIds(refetched.value()), (QStringList{"KDEN"}));

    // Every answer is written to the cache without the caller waiting for it.
    ASSERT_TRUE(waitUntil([&] { return cachedRows().size() == 2u; }));
}

TEST_F(WeatherRepositoryImplTest, ARejectionArrivingAfterTheSignInClientIsGoneLeavesItAlone)
{
    // The app closed (or a test restarted it) while a request waited: its 401 comes back to a
    // sign-in client that no longer exists, which it must not touch.
    auto tokens = std::make_unique<AuthenticatedHttpClient>(m_clock);
    tokens->initialize(&m_session);
    WeatherRepositoryImpl repository(m_server.baseUrl(), *tokens, m_helper, m_clock);
    weatherRepositoryImplResponse rejected = weatherRepositoryImplResponse::json(R"({"success": false})", 401);
    rejected.held = true;
    m_server.on("GET", kMetarPath, rejected);
    auto pending = repository.getMetars({QStringLiteral("KPAO")});
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount(kMetarPath) == 1; }));
    tokens.reset();
    m_server.releaseHeld();
    const auto answer = runTask(std::move(pending));
    EXPECT_TRUE(answer.isFailure());
    EXPECT_EQ(m_server.requestCount(kMetarPath), 1) << "no second try without a sign-in client";
}

TEST_F(WeatherRepositoryImplTest, RejectedTokenFallsBackToMetarsObservedWithinTwoHours)
{
    runTask(m_cache.saveMetars({metar(QStringLiteral("K119"), 119 * kWeatherRepositoryImplMinuteMs), metar(QStringLiteral("K121"), 121 * kWeatherRepositoryImplMinuteMs)}));
    m_tokens.initialize(&m_session);
    m_server.on("GET", kMetarPath, weatherRepositoryImplResponse::json(R"({"success": false})", 401));

    const auto recent = runTask(m_repository->getMetars({QStringLiteral("k119")}));
    ASSERT_TRUE(recent.isSuccess());
    EXPECT_EQ(weatherRepositoryImplIds(recent.value()), (QStringList{"K119"}));
    EXPECT_EQ(m_server.requestCount(kMetarPath), 2); // the 401 was retried once with a fresh token

    const auto old = runTask(m_repository->getMetars({QStringLiteral("K121")}));
    ASSERT_TRUE(old.isFailure());
    EXPECT_EQ(old.failure(), ServerFailure(QStringLiteral("Failed to fetch METARs: HTTP 401")));

    // A METAR read back from the cache never counts as fresh: the next call asks the API again.
    runTask(m_repository->getMetars({QStringLiteral("K119")}));
    EXPECT_EQ(m_server.requestCount(kMetarPath), 6);
}

TEST_F(WeatherRepositoryImplTest, UnusableAnswerFailsTheCallAndKeepsTheCache)
{
    runTask(m_cache.saveMetars({metar(QStringLiteral("KDEN"), 3 * kWeatherRepositoryImplHourMs), metar(QStringLiteral("KAPA"), 30 * kWeatherRepositoryImplMinuteMs)}));
    const std::vector<Row> before = cachedRows();
    const struct {
        const char* name;
        QByteArray body;
        const char* reason;
    } cases[] = {
        {"not JSON", R"({"success": true, "data": [)", "malformed response: unterminated array"},
        {"not an envelope", R"([{"stationId": "KDEN"}])", "malformed response: not a JSON object"},
        {"data not a list", R"({"success": true, "data": "KDEN 011453Z"})", "malformed response: \"data\" is not a list"},
        {"unsuccessful", R"({"success": false, "error": "upstream timeout"})", "upstream timeout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.on("GET", kMetarPath, weatherRepositoryImplResponse::json(c.body));
        const auto failed = runTask(m_repository->getMetars({QStringLiteral("KDEN")}));
        ASSERT_TRUE(failed.isFailure());
        EXPECT_EQ(failed.failure().message(), QStringLiteral("Failed to fetch METARs: METAR fetch failed: ") + QLatin1String(c.reason));
        // A station observed within two hours still stands in, from the cache.
        const auto fallback = runTask(m_repository->getMetars({QStringLiteral("KAPA")}));
        ASSERT_TRUE(fallback.isSuccess());
        EXPECT_EQ(weatherRepositoryImplIds(fallback.value()), (QStringList{"KAPA"}));
        QCoreApplication::processEvents();
        EXPECT_EQ(cachedRows(), before);
    }
}

TEST_F(WeatherRepositoryImplTest, UnavailableApiIsAnEmptyAnswerWithoutTheCache)
{
    serveMetars();
    runTask(m_repository->getMetars({QStringLiteral("KDEN")}));
    runTask(m_cache.saveMetars({metar(QStringLiteral("KAPA"), 30 * kWeatherRepositoryImplMinuteMs)}));
    // The client answers a transport failure other than a rejection with an empty list (a refused
    // connection after its retries alike).
    m_server.on("GET", kMetarPath, weatherRepositoryImplResponse::text("down for maintenance", 503));
    test::LogCapture logs;
    const auto answer = runTask(m_repository->getMetars({QStringLiteral("KDEN"), QStringLiteral("KAPA")}));
    ASSERT_TRUE(answer.isSuccess());
    EXPECT_EQ(weatherRepositoryImplIds(answer.value()), (QStringList{"KDEN"})); // the memory hit only; KAPA is not read back
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherService.getMetars failed: HTTP 503")));
}

TEST_F(WeatherRepositoryImplTest, RejectedWindsFallBackToRowsWrittenWithinSixHours)
{
    const QByteArray forecast = R"({"stationId": "DEN", "latitude": 39.86, "longitude": -104.67, "validTime": "2025-06-15T18:00:00Z",
        "basedOn": "2025-06-15T12:00:00Z", "forecastPeriod": "06", "levels": [{"altitudeFt": 9000, "windDirDegrees": 270, "windSpeedKt": 25}]})";
    m_server.on("GET", "/api/v1/winds", {weatherRepositoryImplResponse::json(R"({"success": true, "data": [)" + forecast + "]}"), weatherRepositoryImplResponse::json("{}", 403)});
    const LatLng position{39.7, -104.9};
    const auto fetched = runTask(m_repository->getWindsAloft(position));
    ASSERT_TRUE(fetched.isSuccess());
    ASSERT_EQ(fetched.value().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !runTask(m_cache.getWindsAloftInBounds({39, -106, 41, -104})).empty(); }));

    m_clock.advance(5 * kWeatherRepositoryImplHourMs);
    const auto fallback = runTask(m_repository->getWindsAloft(position));
    ASSERT_TRUE(fallback.isSuccess());
    EXPECT_EQ(fallback.value(), fetched.value());

    m_clock.advance(2 * kWeatherRepositoryImplHourMs);
    const auto stale = runTask(m_repository->getWindsAloft(position));
    ASSERT_TRUE(stale.isFailure());
    EXPECT_EQ(stale.failure().message(), QStringLiteral("Failed to fetch winds aloft: HTTP 403"));
}

TEST_F(WeatherRepositoryImplTest, TafsAreHeldWhileValid)
{
    const QDateTime now = m_clock.now();
    const QJsonObject taf{{"stationId", "KDEN"}, {"rawText", "TAF KDEN"}, {"issueTime", IsoDateTime::format(now.addSecs(-3600))},
        {"validFrom", IsoDateTime::format(now.addSecs(-3600))}, {"validTo", IsoDateTime::format(now.addSecs(3600))}};
    m_server.on("GET", "/api/v1/taf", weatherRepositoryImplResponse::json(weatherRepositoryImplEnvelope(QJsonArray{taf})));
    EXPECT_EQ(runTask(m_repository->getTafs({QStringLiteral("KDEN")})).value().size(), 1u);
    m_clock.advance(3'599'999);
    EXPECT_EQ(runTask(m_repository->getTafs({QStringLiteral("kden")})).value().size(), 1u);
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/api/v1/taf")), 1);
    m_clock.advance(1); // the validity ends exactly now
    runTask(m_repository->getTafs({QStringLiteral("KDEN")}));
    EXPECT_EQ(m_server.requestCount(QStringLiteral("/api/v1/taf")), 2);

    m_server.clearRoutes();
    m_server.on("GET", "/api/v1/*", weatherRepositoryImplResponse::json("{}", 401));
    EXPECT_EQ(runTask(m_repository->getTafs({QStringLiteral("KAPA")})).failure().message(), QStringLiteral("Failed to fetch TAFs: HTTP 401"));
    EXPECT_EQ(runTask(m_repository->getSigmets()).failure().message(), QStringLiteral("Failed to fetch SIGMETs: HTTP 401"));
    EXPECT_EQ(runTask(m_repository->getPireps({39, -105, 40, -104})).failure().message(), QStringLiteral("Failed to fetch PIREPs: HTTP 401"));
}

TEST_F(WeatherRepositoryImplTest, LoadedCachedMetarsAreNotFresh)
{
    runTask(m_cache.saveMetars({metar(QStringLiteral("KDEN"), 10 * kWeatherRepositoryImplMinuteMs), metar(QStringLiteral("KAPA"), 80 * kWeatherRepositoryImplMinuteMs)}));
    const auto cached = runTask(m_repository->loadCachedMetars());
    EXPECT_EQ(weatherRepositoryImplIds(cached.value()), (QStringList{"KDEN"})); // within 75 minutes
    serveMetars();
    runTask(m_repository->getMetars({QStringLiteral("KDEN")}));
    EXPECT_EQ(m_server.requestCount(kMetarPath), 1);
}

} // namespace
} // namespace qm
