// The services' command line: the weather scenario's options taken as given, or refused with a
// message that says what they want.
#include "server/services_options.h"

#include <gtest/gtest.h>

namespace {

using qm::services::ServicesOptions;

TEST(ServicesOptionsTest, TheWeatherOptionsAreTakenOrRefusedInPlainWords)
{
    struct Case {
        QStringList arguments;
        std::optional<int> hoursAgo; // none: refused
        const char* message;
    };
    const Case cases[] = {
        {{}, 0, ""},
        {{QStringLiteral("--weather-started-hours-ago"), QStringLiteral("11")}, 11, ""},
        {{QStringLiteral("--weather-started-hours-ago"), QStringLiteral("12")}, 12, ""},
        {{QStringLiteral("--weather-started-hours-ago"), QStringLiteral("13")}, std::nullopt, "0 to 12"},
        {{QStringLiteral("--weather-started-hours-ago"), QStringLiteral("-1")}, std::nullopt, "0 to 12"},
        {{QStringLiteral("--weather-started-hours-ago"), QStringLiteral("yesterday")}, std::nullopt, "0 to 12"},
        {{QStringLiteral("--weather-seed"), QStringLiteral("x7")}, std::nullopt, "whole number"},
    };
    for (const Case& c : cases) {
        QString message;
        const std::optional<ServicesOptions> options =
            ServicesOptions::parse(QStringList{QStringLiteral("quillmarsh-services"), QStringLiteral("--free-ports")} + c.arguments, &message);
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        ASSERT_EQ(options.has_value(), c.hoursAgo.has_value()) << message.toStdString();
        if (options) {
            EXPECT_EQ(options->weatherStartedHoursAgo, *c.hoursAgo);
        } else {
            EXPECT_TRUE(message.contains(QLatin1String(c.message))) << message.toStdString();
        }
    }
}

} // namespace
