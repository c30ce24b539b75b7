#include "platform/crash/crash_scrubber.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct ScrubCase {
    const char* text;
    const char* expected;
};

TEST(CrashScrubberTest, TakesOutWhatMustNotLeaveTheMachine)
{
    const ScrubCase cases[] = {
        {"Sync failed for pilot@example.com", "Sync failed for [email]"},
        {"header Authorization: Bearer abc.DEF-123_xyz refused", "header Authorization: Bearer [token] refused"},
        {"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl expired", "token [token] expired"},
        {"Position 47.61234,-122.33 out of range", "Position [position] out of range"},
        {"at 47.61234, -122.33 and 35.1 -106.6", "at [position] and [position]"},
        {"lat=47.61234 lon: -122.33", "lat=[position] lon: [position]"},
        {"GET https://api.quillmarsh.app/api/v1/metar?ids=KSEA&token=abc failed",
            "GET https://api.quillmarsh.app/api/v1/metar failed"},
        {"GET /api/v1/traffic?lamin=47.1&lomin=-122.9 failed", "GET /api/v1/traffic failed"},
        {"https://quillmarsh.app/s#QM1payload", "https://quillmarsh.app/s"},
        {"password=hunter2, api_key: k-123", "password=[redacted], api_key: [redacted]"},
        {"key sk_live_51Habc rejected", "key [token] rejected"},
        {"session 3f9a0c1b2d4e5f60718293a4b5c6d7e8f9a0b1c2 unknown", "session [token] unknown"},
        {"cannot open /home/alice/.local/share/Quillmarsh/user_data.db",
            "cannot open /home/[user]/.local/share/Quillmarsh/user_data.db"},
        {"cannot open C:\\Users\\alice\\AppData\\plates.db", "cannot open C:\\Users\\[user]\\AppData\\plates.db"},
        // What is not personal stays readable.
        {"RowTypeError: column elevation holds text", "RowTypeError: column elevation holds text"},
        {"HTTP 503 from the backend after 3 tries", "HTTP 503 from the backend after 3 tries"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CrashScrubber::scrub(QString::fromUtf8(c.text)).toStdString(), std::string(c.expected)) << c.text;
    }
}

TEST(CrashScrubberTest, AMessageWithAnEmailATokenAndAPositionKeepsNoneOfThem)
{
    const QString scrubbed = CrashScrubber::scrub(
        QStringLiteral("Upload for jane.doe@pilot.org with Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyXzEifQ.sig at 47.61234,-122.33 failed"));
    EXPECT_FALSE(scrubbed.contains(QStringLiteral("jane.doe")));
    EXPECT_FALSE(scrubbed.contains(QStringLiteral("eyJ")));
    EXPECT_FALSE(scrubbed.contains(QStringLiteral("47.61234")));
    EXPECT_FALSE(scrubbed.contains(QStringLiteral("122.33")));
    EXPECT_EQ(scrubbed.toStdString(), std::string("Upload for [email] with Bearer [token] at [position] failed"));
}

} // namespace
} // namespace qm
