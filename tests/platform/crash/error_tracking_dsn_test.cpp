#include "platform/crash/error_tracking_dsn.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ErrorTrackingDsnTest, NamesTheEnvelopeEndpointAndThePublicKey)
{
    struct Case {
        const char* dsn;
        const char* envelope;
    };
    const Case cases[] = {
        {"https://abc123@errors.quillmarsh.app/42", "https://errors.quillmarsh.app/api/42/envelope/"},
        {"http://key@127.0.0.1:8123/7", "http://key@127.0.0.1:8123/api/7/envelope/"},
        {"https://key@host.example/prefix/9/", "https://host.example/prefix/api/9/envelope/"},
    };
    for (const auto& c : cases) {
        const auto dsn = ErrorTrackingDsn::parse(QString::fromUtf8(c.dsn));
        ASSERT_TRUE(dsn.has_value()) << c.dsn;
        QUrl expected(QString::fromUtf8(c.envelope));
        expected.setUserName({});
        EXPECT_EQ(dsn->envelopeUrl(), expected) << c.dsn;
    }
    const auto dsn = ErrorTrackingDsn::parse(QStringLiteral("https://abc123@errors.quillmarsh.app/42"));
    EXPECT_EQ(dsn->publicKey(), QStringLiteral("abc123"));
    EXPECT_EQ(dsn->projectId(), QStringLiteral("42"));
    EXPECT_EQ(dsn->authHeader(QStringLiteral("quillmarsh/1.0")),
        QByteArrayLiteral("Sentry sentry_version=7, sentry_client=quillmarsh/1.0, sentry_key=abc123"));
}

TEST(ErrorTrackingDsnTest, RefusesWhatIsNotADsn)
{
    for (const char* text : {"", "not a url", "https://errors.quillmarsh.app/42", "https://key@errors.quillmarsh.app/",
             "ftp://key@errors.quillmarsh.app/42"}) {
        EXPECT_FALSE(ErrorTrackingDsn::parse(QString::fromUtf8(text)).has_value()) << text;
    }
}

} // namespace
} // namespace qm
