/*
 * Checks how AirportRepositoryImpl turns the answers and exceptions of its data source into Result
 * values. Two tests and the error table use an in-memory source whose public members set the
 * airports it returns and the kind of error it throws; the last test runs the real data source on
 * a database file. The in-memory source is held by shared pointer, so a test can change it after
 * the repository is built, and can read back the arguments that reached it.
 */
#include "data/aviation/airport_repository_impl.h"

#include "data/aviation/aviation_database_test.h"
#include "data/aviation/airport_local_data_source.h"

namespace qm {
namespace {

using test::runTask;

// Answers from fixed values, or fails every call the way it is told to. (QCoro's co_return moves
// from an lvalue, so members are returned as copies.)
class FakeAirportDataSource : public AirportLocalDataSource {
public:
    // The last three values differ in what is thrown: two error classes that carry a text, and a
    // plain int that a handler for std::exception does not catch.
    enum class Failing { no, databaseError, rowTypeError, nonStandard };
    Failing failing = Failing::no;
    QList<AirportModel> airports;

    QCoro::Task<std::optional<AirportModel>> getAirportById(QString id) override
    {
        // Thrown inside the coroutine body, the error is kept in the task and comes out where the
        // task is awaited, not at the call itself.
        fail();
        for (const AirportModel& airport : airports) {
            // Only the argument is upper-cased, so `airports` must hold upper-case ids: "apa"
            // finds "APA", but a record stored as "apa" would not be found.
            if (airport.id == id.toUpper()) {
                co_return airport;
            }
        }
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<AirportModel>> getAirportByIcao(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<AirportModel>> searchAirports(QString) override
    {
        fail();
        co_return QList<AirportModel>(airports);
    }
    QCoro::Task<QList<AirportModel>> getAirportsNearby(LatLng, double radiusNm, std::optional<int> limit) override
    {
        fail();
        // Recorded after fail(), so a call that throws leaves the values of the last successful
        // one.
        lastRadius = radiusNm;
        lastLimit = limit;
        co_return QList<AirportModel>(airports);
    }
    QCoro::Task<QList<AirportModel>> getIcaoAirportsInBounds(LatLngBounds) override { co_return {}; }
    QCoro::Task<QHash<QString, LatLng>> getAirportLocations(QSet<QString>) override { co_return {}; }
    QCoro::Task<QList<FrequencyModel>> getFrequenciesForAirport(QString) override
    {
        fail();
        co_return {};
    }
    QCoro::Task<QList<RunwayModel>> getRunwaysForAirport(QString) override
    {
        fail();
        co_return {};
    }
    QCoro::Task<QList<NearbyAtcFrequency>> getAtcFrequenciesNearby(LatLng, double) override
    {
        fail();
        co_return {};
    }
    QCoro::Task<QList<NearbyAtcFrequency>> getCenterFrequenciesNearby(LatLng) override { co_return {}; }
    QCoro::Task<int> getAirportCount() override
    {
        fail();
        co_return static_cast<int>(airports.size());
    }

    double lastRadius = 0;
    std::optional<int> lastLimit;

private:
    // Returns normally only for `no`; callers run it before they answer. The methods that do not
    // call it give their empty answer whatever `failing` says.
    void fail() const
    {
        switch (failing) {
        case Failing::no: return;
        case Failing::databaseError: throw DatabaseError(QStringLiteral("disk I/O error"));
        case Failing::rowTypeError: throw RowTypeError(QStringLiteral("latitude"), QStringLiteral("bad latitude"));
        // An int has no message to pass on, so the repository has to supply a text of its own.
        case Failing::nonStandard: throw 42;
        }
    }
};

// Sets only id and name; the other fields keep their defaults, which is enough because the fake
// source never measures a distance.
AirportModel airport(const QString& id)
{
    AirportModel model;
    model.id = id;
    model.name = QStringLiteral("Field ") + id;
    return model;
}

TEST(AirportRepositoryImplTest, ValuesPassThrough)
{
    auto source = std::make_shared<FakeAirportDataSource>();
    source->airports = {airport("APA"), airport("BJC")};
    AirportRepositoryImpl repository(source);

    const Result<Airport> found = runTask(repository.getAirportById("apa"));
    ASSERT_TRUE(found.isSuccess());
    EXPECT_EQ(found.value().name, QStringLiteral("Field APA"));
    // The fake applies neither radius nor limit, so both airports come back; the recorded values
    // show that 25.0 and 40 arrived unchanged.
    const Result<QList<Airport>> nearby = runTask(repository.getAirportsNearby({39.5, -104.8}, 25.0, 40));
    ASSERT_TRUE(nearby.isSuccess());
    EXPECT_EQ(nearby.value().size(), 2);
    EXPECT_EQ(source->lastRadius, 25.0);
    EXPECT_EQ(source->lastLimit, 40);
    EXPECT_EQ(runTask(repository.getAirportCount()).value(), 2);
}

TEST(AirportRepositoryImplTest, MissingAirportIsNotFoundUnderTheIdentifierAsGiven)
{
    AirportRepositoryImpl repository(std::make_shared<FakeAirportDataSource>());
    // The source reports a missing airport as nullopt, not as an error. The lower-case text must
    // come back in the message, although the source compares in upper case.
    const Result<Airport> result = runTask(repository.getAirportById("kxyz"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure(), NotFoundFailure(QStringLiteral("Airport not found: kxyz")));
    // An empty list is a success.
    const Result<QList<Airport>> none = runTask(repository.searchAirports("nothing"));
    ASSERT_TRUE(none.isSuccess());
    EXPECT_TRUE(none.value().isEmpty());
}

TEST(AirportRepositoryImplTest, EveryErrorBecomesADatabaseFailureNamingTheOperation)
{
    auto source = std::make_shared<FakeAirportDataSource>();
    AirportRepositoryImpl repository(source);
    // `error` is the end of the message expected for that kind of throw; the start depends on the
    // operation.
    struct Case {
        FakeAirportDataSource::Failing failing;
        QString error;
    };
    for (const Case& c : {Case{FakeAirportDataSource::Failing::databaseError, "disk I/O error"},
             Case{FakeAirportDataSource::Failing::rowTypeError, "bad latitude"},
             Case{FakeAirportDataSource::Failing::nonStandard, "unknown error"}}) {
        // The repository shares this object, so the new setting applies from its next call.
        source->failing = c.failing;
        const LatLng centre{39.5, -104.8};
        // Each failure is paired with the prefix of its own operation, so a prefix copied from
        // another method would show up here.
        const std::vector<std::pair<Failure, QString>> outcomes = {
            {runTask(repository.getAirportById("APA")).failure(), "Failed to get airport: "},
            {runTask(repository.getAirportsNearby(centre, 25, 40)).failure(), "Failed to get nearby airports: "},
            {runTask(repository.getAtcFrequenciesNearby(centre, 25)).failure(), "Failed to get nearby ATC frequencies: "},
            {runTask(repository.getFrequenciesForAirport("APA")).failure(), "Failed to get frequencies: "},
            {runTask(repository.getRunwaysForAirport("APA")).failure(), "Failed to get runways: "},
            {runTask(repository.searchAirports("APA")).failure(), "Failed to search airports: "},
            {runTask(repository.getAirportCount()).failure(), "Failed to get airport count: "},
        };
        for (const auto& [failure, prefix] : outcomes) {
            // For the first case and first operation this expects "Failed to get airport: disk I/O
            // error".
            EXPECT_EQ(failure, DatabaseFailure(prefix + c.error));
        }
    }
}

class AirportRepositoryOnDatabaseTest : public test::AviationDatabaseTest {};

// Here the exception comes from the real data source, which shows that a mismatch between query
// and table reaches the caller as a failure, not as an empty list.
TEST_F(AirportRepositoryOnDatabaseTest, SkeletonWithoutFrequencyTypeFailsTheFrequencyList)
{
    // A fresh skeleton's frequencies table names its type column `type`, not `frequency_type`.
    AirportRepositoryImpl repository(std::make_shared<AirportLocalDataSourceImpl>(helper()));
    const Result<QList<Frequency>> result = runTask(repository.getFrequenciesForAirport("APA"));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure().kind(), FailureKind::database);
    EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("Failed to get frequencies: ")));
    // Only the column name is looked for, so the test does not depend on the wording around it.
    EXPECT_TRUE(result.failure().message().contains(QStringLiteral("frequency_type")));
    // The other lists of the empty skeleton are empty successes.
    EXPECT_TRUE(runTask(repository.getRunwaysForAirport("APA")).value().isEmpty());
    EXPECT_TRUE(runTask(repository.getAtcFrequenciesNearby({39.5, -104.8}, 25)).value().isEmpty());
    EXPECT_EQ(runTask(repository.getAirportCount()).value(), 0);
}

} // namespace
} // namespace qm
