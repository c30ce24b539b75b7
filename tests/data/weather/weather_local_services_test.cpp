// The application's weather and filing clients against the real quillmarsh-services: a signed-in
// pilot's requests get the scenario's weather and the flight service's answers, and a request
// without a session is refused.
#include "data/auth/authenticated_http_client.h"
#include "data/filing/filing_service.h"
#include "data/weather/weather_service.h"
#include "platform/auth/clerk_client.h"
#include "platform/auth/file_session_storage.h"
#include "support/local_services.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Starts the local services and signs up a new account for each test, so that requests carry a
// real session. The order in SetUp is fixed: services, clerk client, sign-up by emailed code, and
// only then the HTTP client, which gets the clerk once its session is active.
class WeatherAndFilingLocalServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString output;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no request is sent to
        // services that did not start.
        ASSERT_TRUE(m_services.start({}, &output)) << output.toStdString();
        // The session file lives in this test's temporary folder, so no sign-in carries over from
        // one test to the next.
        m_clerk = std::make_unique<ClerkClient>(m_services.endpoints(),
            std::make_unique<FileSessionStorage>(m_folder.path() + QStringLiteral("/session.json")), m_clock);
        test::runTask(m_clerk->initialize());
        const QString email = QStringLiteral("wx@example.com");
        test::runTask(m_clerk->startEmailCodeSignUp(email));
        // The code can only be fetched after the sign-up has been started for the same address.
        test::runTask(m_clerk->attemptEmailCodeSignUp(m_services.latestCode(email)));
        ASSERT_TRUE(m_clerk->hasActiveSession());
        m_tokens.initialize(m_clerk.get());
    }

    // Members are destroyed in reverse order: the HTTP client goes before the clerk it was given a
    // pointer to, and the services outlast both.
    test::LocalServices m_services;
    test::TempDir m_folder;
    SystemClock m_clock;
    std::unique_ptr<ClerkClient> m_clerk;
    AuthenticatedHttpClient m_tokens{m_clock};
};

TEST_F(WeatherAndFilingLocalServicesTest, TheWeatherClientReadsTheScenariosProducts)
{
    WeatherService weather(m_services.endpoints().weatherApiHost, m_tokens, m_clock);
    const std::vector<Metar> metars = test::runTask(weather.getMetars({QStringLiteral("KSFO"), QStringLiteral("KPAO")}));
    ASSERT_EQ(metars.size(), 2u);
    for (const Metar& metar : metars) {
        // The id followed by a space must occur in the raw text, which ties each decoded station
        // to its own report.
        EXPECT_TRUE(metar.rawText.contains(metar.stationId + QLatin1Char(' '))) << metar.rawText.toStdString();
    }
    const std::vector<Metar> nearby = test::runTask(weather.getMetarsNearby(37.6, -122.2, 40));
    // A lower bound, so the scenario can gain stations near this point without breaking the test.
    EXPECT_GE(nearby.size(), 3u);
    EXPECT_FALSE(test::runTask(weather.getTafs({QStringLiteral("KSFO")})).empty());
    EXPECT_FALSE(test::runTask(weather.getWindsAloft(37.6, -122.2)).empty());
    EXPECT_FALSE(test::runTask(weather.getSigmets()).empty());
    EXPECT_FALSE(test::runTask(weather.getTfrs()).empty());
}

TEST_F(WeatherAndFilingLocalServicesTest, APlanFilesIsReadBackAndCancelledAndARefusalComesBackAsAFilingError)
{
    FilingService filing(m_services.endpoints().weatherApiHost, m_tokens, m_clock);
    // Taken from the real time, so the departure lies two hours ahead whenever the test runs.
    const QDateTime departure = QDateTime::currentDateTimeUtc().addSecs(2 * 3600);
    // The fields are an ordered list of pairs, and the aircraft identifier must stay first because
    // the second half of the test changes it by index. The date pattern writes no zone, so the Z
    // is added by hand; that is correct because the departure is in UTC.
    LmfsFields fields{{QStringLiteral("aircraftIdentifier"), QStringLiteral("N123AB")}, {QStringLiteral("flightRules"), QStringLiteral("VFR")},
        {QStringLiteral("departure"), QStringLiteral("KPAO")}, {QStringLiteral("destination"), QStringLiteral("KSFO")},
        {QStringLiteral("departureInstant"), departure.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z')},
        {QStringLiteral("route"), QStringLiteral("DCT")}, {QStringLiteral("pilotData"), QStringLiteral("J SMITH 5551234")}};
    const FilingHandle handle = test::runTask(filing.file(fields));
    EXPECT_FALSE(handle.flightIdentifier.isEmpty());
    EXPECT_FALSE(handle.versionStamp.isEmpty());
    EXPECT_FALSE(test::runTask(filing.retrievePlan(handle.flightIdentifier)).isEmpty());
    // Cancelling takes the whole handle, with its version stamp, while reading back needs only the
    // flight identifier.
    test::runTask(filing.cancel(handle));

    // Only the identifier changes, so a refusal can be put down to it; the other fields were
    // accepted a moment ago.
    fields[0].second = QStringLiteral("1N23");
    try {
        test::runTask(filing.file(fields));
        // FAIL records the failure and returns from the test, so it does not end up in the catch
        // below.
        FAIL() << "a plan with a bad aircraft id was filed";
    } catch (const FilingException& e) {
        // The service's own wording must reach the caller, so that the pilot can see which field
        // was refused.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("AIRCRAFT IDENTIFICATION"))) << e.what();
    }
}

TEST_F(WeatherAndFilingLocalServicesTest, WithoutASessionTheWeatherApiRefusesTheRequest)
{
    // A second client that is never given the clerk. The fixture's account is still signed in, so
    // the refusal comes from this client having no session and not from the account.
    AuthenticatedHttpClient signedOut(m_clock);
    WeatherService weather(m_services.endpoints().weatherApiHost, signedOut, m_clock);
    // The services answer 401, which the client passes on for the holders' sign-in handling.
    EXPECT_ANY_THROW(test::runTask(weather.getMetars({QStringLiteral("KSFO")})));
}

} // namespace
} // namespace qm
