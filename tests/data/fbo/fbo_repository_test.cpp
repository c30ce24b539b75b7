#include "data/fbo/fbo_repository.h"

#include "core/preferences/preferences_store.h"
#include "data/sync/sync_test_fixture.h"
#include "support/fbo_fixture.h"
#include "support/log_capture.h"

#include <QJsonArray>

namespace qm {
namespace {

using FboAnswer = test::FakeConvexBackend::Answer;

const QString kFboListForAirport = QStringLiteral("corrections:listForAirport");
const QString kFboListSince = QStringLiteral("corrections:listSince");

QJsonObject fboAcceptedCorrection(const QString& id, const QString& airport, const QString& fbo, double price, qint64 createdAt,
                               const QString& fuel = QStringLiteral("100LL"))
{
    return QJsonObject{{"id", id},       {"airportId", airport}, {"fboName", fbo},         {"fuelType", fuel},
                       {"serviceType", "self-serve"}, {"price", price}, {"kind", "price"}, {"status", "accepted"},
                       {"createdAt", static_cast<double>(createdAt)}};
}

// A repository over a small directory (KSEA with two FBOs), the fixture's user-data cache and sync
// service, and a backend client on the fake server.
class FboRepositoryTest : public test::SyncTestFixture {
protected:
    FboRepositoryTest()
    {
        test::FboFixture fixture(test::FboFixture::pathIn(m_dir.path()), true);
        fixture.addFbo(1, QStringLiteral("KSEA"), QStringLiteral("Signature Flight Support"));
        fixture.addFbo(2, QStringLiteral("KSEA"), QStringLiteral("Clay Lacy"));
        fixture.addPrice(1, QStringLiteral("100LL"), 6.10, QStringLiteral("self-serve"), QStringLiteral("2023-01-01T00:00:00Z"));
        fixture.addPrice(2, QStringLiteral("100LL"), 6.40, QStringLiteral("self-serve"), QStringLiteral("2023-01-01T00:00:00Z"));
        fixture.close();
        m_repository = makeRepository(*m_convex);
    }
    std::unique_ptr<FboRepository> makeRepository(ConvexClientProvider& convex)
    {
        return std::make_unique<FboRepository>(std::make_unique<FboLocalDataSourceImpl>(m_dir.path()), *m_cache, *m_sync,
                                               FuelCorrectionsRemoteDataSource(convex), m_prefs, m_clock);
    }

    std::vector<Fbo> fbos() { return run(m_repository->getFbosForAirport(QStringLiteral("KSEA"))); }
    FboLocalDataSourceImpl::CheapestPrices cheapest(const QString& fuel = QStringLiteral("100LL"))
    {
        return run(m_repository->getCheapestPricesByAirport(fuel));
    }
    void store(std::vector<QJsonObject> items) { run(m_cache->upsertAcceptedCorrections(std::move(items))); }

    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("preferences.json"))};
    std::unique_ptr<FboRepository> m_repository;
};

TEST_F(FboRepositoryTest, BeforeTheBackendClientHasASessionNothingIsAskedAndNoThrottleStarts)
{
    ConvexClientProvider idle(m_server.baseUrl(), m_clock);
    auto repository = makeRepository(idle);
    run(repository->refreshCorrectionsForAirport(QStringLiteral("KSEA")));
    run(repository->refreshCorrectionsSince());
    EXPECT_TRUE(m_backend.calls().empty());

    idle.initialize(&m_auth);
    run(repository->refreshCorrectionsForAirport(QStringLiteral("KSEA")));
    run(repository->refreshCorrectionsSince());
    EXPECT_EQ(m_backend.paths(), (QStringList{kFboListForAirport, kFboListSince}));
}

TEST_F(FboRepositoryTest, AnAirportIsAskedAtMostOncePerFiveMinutesWhateverItsCaseAndAlsoAfterAFailure)
{
    m_backend.script(kFboListForAirport, {FboAnswer::failure(QStringLiteral("busy")), FboAnswer::success(QJsonArray())});
    test::LogCapture log;
    run(m_repository->refreshCorrectionsForAirport(QStringLiteral("KSEA")));
    EXPECT_TRUE(log.contains(QStringLiteral("FboRepository: airport refresh failed: ConvexQueryException(corrections:listForAirport): busy")));
    run(m_repository->refreshCorrectionsForAirport(QStringLiteral("ksea")));
    m_clock.advance(FboRepository::kAirportRefreshMs - 1);
    run(m_repository->refreshCorrectionsForAirport(QStringLiteral("KSEA")));
    EXPECT_EQ(m_backend.count(kFboListForAirport), 1);
    EXPECT_EQ(m_backend.callsTo(kFboListForAirport)[0].value(QStringLiteral("airportId")), QStringLiteral("KSEA"));

    // Another airport has its own time.
    run(m_repository->refreshCorrectionsForAirport(QStringLiteral("KBFI")));
    EXPECT_EQ(m_backend.count(kFboListForAirport), 2);

    m_clock.advance(1);
    run(m_repository->refreshCorrectionsForAirport(QStringLiteral("ksea")));
    EXPECT_EQ(m_backend.count(kFboListForAirport), 3);
}

TEST_F(FboRepositoryTest, TheDeltaIsAskedAtMostOncePerThreeMinutesSinceTheWatermark)
{
    m_backend.script(kFboListSince, {FboAnswer::success(QJsonArray{fboAcceptedCorrection("a1", "KSEA", "Clay Lacy", 6.00, 1'690'000'000'000)})});
    run(m_repository->refreshCorrectionsSince());
    run(m_repository->refreshCorrectionsSince());
    m_clock.advance(FboRepository::kDeltaRefreshMs - 1);
    run(m_repository->refreshCorrectionsSince());
    EXPECT_EQ(m_backend.count(kFboListSince), 1);
    EXPECT_EQ(m_backend.callsTo(kFboListSince)[0].value(QStringLiteral("sinceMs")).toDouble(), 0.0);
    EXPECT_EQ(cheapest().value(QStringLiteral("KSEA")), 6.00);
    m_clock.advance(1);
    run(m_repository->refreshCorrectionsSince());
    EXPECT_EQ(m_backend.count(kFboListSince), 2);
}

TEST_F(FboRepositoryTest, ANewDirectoryPurgesWhatItHoldsAndTheNextDeltaAsksSinceItAtOnce)
{
    const qint64 w = 1'690'000'000'000;
    store({fboAcceptedCorrection("before", "KSEA", "Clay Lacy", 5.10, w - 1), fboAcceptedCorrection("at", "KSEA", "Clay Lacy", 5.20, w),
           fboAcceptedCorrection("after", "KSEA", "Signature Flight Support", 5.30, w + 1)});
    run(m_repository->refreshCorrectionsSince());
    EXPECT_EQ(m_backend.count(kFboListSince), 1);

    run(m_repository->onArtifactInstalled(w));
    EXPECT_EQ(m_prefs.getInt(FboRepository::kWatermarkKey), w);
    const auto left = run(m_cache->getAllCorrections());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text(QStringLiteral("client_id")), QStringLiteral("after"));

    run(m_repository->refreshCorrectionsSince());
    ASSERT_EQ(m_backend.count(kFboListSince), 2);
    EXPECT_EQ(m_backend.callsTo(kFboListSince)[1].value(QStringLiteral("sinceMs")).toDouble(), static_cast<double>(w));
}

TEST_F(FboRepositoryTest, ACorrectionAppliesToTheFboWhoseNameMatchesTrimmedAndInAnyCase)
{
    store({fboAcceptedCorrection("c1", "KSEA", "  signature FLIGHT support ", 5.50, 1'700'000'000'000),
           fboAcceptedCorrection("c2", "KSEA", "Nobody Here", 4.90, 1'700'000'000'000)});
    const auto list = fbos();
    ASSERT_EQ(list.size(), 2u);
    ASSERT_EQ(list[0].fuelPrices.size(), 1u);
    EXPECT_EQ(list[0].fuelPrices[0].price, 5.50);
    EXPECT_EQ(list[0].fuelPrices[0].source, FuelPriceSource::pilot);
    EXPECT_EQ(list[0].fuelPrices[0].observedAt, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    // The unmatched name changes no FBO but still counts in the cheapest map.
    EXPECT_EQ(list[1].fuelPrices[0].price, 6.40);
    EXPECT_EQ(cheapest().value(QStringLiteral("KSEA")), 4.90);
}

TEST_F(FboRepositoryTest, APilotsOwnReportShowsAsPendingAndLowersTheCheapestPrice)
{
    FuelPriceCorrectionDraft draft{QStringLiteral("ksea"), QStringLiteral("Clay Lacy"), QStringLiteral("100LL"), QStringLiteral("self-serve"),
                                   5.75, false, 6.40};
    const auto result = run(m_repository->submitCorrection(draft));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_FALSE(QUuid::fromString(result.value()).isNull());
    EXPECT_EQ(QUuid::fromString(result.value()).version(), QUuid::Random);

    const auto list = fbos();
    ASSERT_EQ(list[1].fuelPrices.size(), 1u);
    EXPECT_EQ(list[1].fuelPrices[0].price, 5.75);
    EXPECT_EQ(list[1].fuelPrices[0].source, FuelPriceSource::pendingLocal);
    EXPECT_EQ(cheapest().value(QStringLiteral("KSEA")), 5.75);

    // Queued with its submit arguments, and sent after the debounce.
    const auto queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].entityType, QStringLiteral("fuel_price_correction"));
    EXPECT_EQ(queued[0].entityId, result.value());
    m_backend.script(QStringLiteral("corrections:submit"), {FboAnswer::success(QStringLiteral("srv1"))});
    m_clock.advance(SyncService::kDebounceMs);
    EXPECT_TRUE(test::waitUntil([this] { return m_backend.count(QStringLiteral("corrections:submit")) == 1 && !m_sync->isSyncing(); }));
    const QJsonObject sent = m_backend.callsTo(QStringLiteral("corrections:submit"))[0];
    EXPECT_EQ(sent.value(QStringLiteral("clientId")), result.value());
    EXPECT_EQ(sent.value(QStringLiteral("airportId")), QStringLiteral("KSEA"));
    EXPECT_EQ(sent.value(QStringLiteral("price")).toDouble(), 5.75);
    EXPECT_EQ(sent.value(QStringLiteral("previousPrice")).toDouble(), 6.40);

    // A report that raises the price or says the fuel is gone leaves the cheapest alone.
    draft.price = 9.00;
    ASSERT_TRUE(run(m_repository->submitCorrection(draft)).isSuccess());
    draft.unavailable = true;
    draft.price.reset();
    ASSERT_TRUE(run(m_repository->submitCorrection(draft)).isSuccess());
    EXPECT_EQ(cheapest().value(QStringLiteral("KSEA")), 5.75);
}

// The report and its queued create are one write: when the queue refuses it, the report is not
// kept either, and the pilot is told.
TEST_F(FboRepositoryTest, AFailedSaveLeavesNeitherTheReportNorItsQueuedCreate)
{
    db().execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    test::LogCapture log;
    const auto result = run(m_repository->submitCorrection(
        {QStringLiteral("KSEA"), QStringLiteral("Clay Lacy"), QStringLiteral("100LL"), QStringLiteral("self-serve"), 5.75, false, {}}));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure(), CacheFailure(QStringLiteral("Couldn't save your report. Please try again.")));
    EXPECT_TRUE(log.contains(QStringLiteral("FboRepository: submitCorrection failed: ")));
    EXPECT_TRUE(rows(QStringLiteral("fuel_price_corrections_cache")).empty());
    EXPECT_TRUE(rows(QStringLiteral("sync_queue")).empty());
}

TEST_F(FboRepositoryTest, ARejectedReportDisappearsFromTheListAndTheCheapestMap)
{
    const auto result = run(m_repository->submitCorrection(
        {QStringLiteral("KSEA"), QStringLiteral("Clay Lacy"), QStringLiteral("100LL"), QStringLiteral("self-serve"), 5.00, false, {}}));
    ASSERT_TRUE(result.isSuccess());
    run(m_cache->markFuelCorrectionRejected(result.value()));
    EXPECT_EQ(fbos()[1].fuelPrices[0].price, 6.40);
    EXPECT_EQ(cheapest().value(QStringLiteral("KSEA")), 6.10);
}

} // namespace
} // namespace qm
