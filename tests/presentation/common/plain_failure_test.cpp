#include "presentation/common/plain_failure.h"

#include <gtest/gtest.h>

using namespace qm;

// A transport failure reaches the pilot as the service that could not be reached and what to do,
// never as "connection refused"; a text already meant for the pilot is left as it is.
TEST(PlainFailureTest, TransportFailuresBecomePlainWordsWithAWayForward)
{
    const QString weather = QStringLiteral("the weather service");
    const struct {
        const char* failure;
        const char* shown;
    } cases[] = {
        {"Failed to fetch nearby METARs: network error: connection refused",
         "Can't reach the weather service right now. Check your internet connection, then try again."},
        {"Failed to fetch nearby METARs: network error: connection closed by the server",
         "Can't reach the weather service right now. Check your internet connection, then try again."},
        {"Failed to fetch METAR: network error: connection timed out",
         "The weather service didn't answer in time. Check your internet connection, then try again."},
        {"network error: no answer within 15000 ms", "The weather service didn't answer in time. Check your internet connection, then try again."},
        {"Failed to fetch nearby METARs: network error: host not found",
         "No internet connection: the weather service can't be reached. Connect to a network, then try again."},
        {"Failed to fetch nearby METARs: network error: network unavailable",
         "No internet connection: the weather service can't be reached. Connect to a network, then try again."},
        // A transport failure named without the request's prefix.
        {"Failed to fetch nearby METARs: connection refused",
         "Can't reach the weather service right now. Check your internet connection, then try again."},
        // Not a transport failure: unchanged, whatever it says.
        {"Failed to fetch nearby METARs: x", "Failed to fetch nearby METARs: x"},
        {"No weather stations within 50 nm", "No weather stations within 50 nm"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString failure = QString::fromUtf8(c.failure);
        EXPECT_EQ(PlainFailure::text(failure, weather), QString::fromUtf8(c.shown)) << c.failure;
        EXPECT_EQ(PlainFailure::isConnectionFailure(failure), QString::fromUtf8(c.shown) != failure) << c.failure;
        EXPECT_FALSE(PlainFailure::text(failure, weather).contains(QStringLiteral("network error"))) << c.failure;
        EXPECT_FALSE(PlainFailure::text(failure, weather).contains(QStringLiteral("refused"))) << c.failure;
    }
}
