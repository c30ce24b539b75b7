#include "core/utils/relative_time.h"
#include "presentation/common/responsive.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace qm {

TEST(ResponsiveTest, SizeClassesAtTheirBoundaries)
{
    EXPECT_EQ(Responsive::screenSizeForWidth(599), ScreenSize::compact);
    EXPECT_EQ(Responsive::screenSizeForWidth(600), ScreenSize::medium);
    EXPECT_EQ(Responsive::screenSizeForWidth(1023), ScreenSize::medium);
    EXPECT_EQ(Responsive::screenSizeForWidth(1024), ScreenSize::expanded);

    QWidget window;
    window.resize(500, 400);
    QWidget child(&window);
    EXPECT_TRUE(Responsive::isCompact(&child));
    EXPECT_EQ(Responsive::bodyTopInset(&child, QMargins(0, 30, 0, 0)), 0.0);
    window.resize(800, 400);
    EXPECT_TRUE(Responsive::isDesktop(&child));
    EXPECT_EQ(Responsive::bodyTopInset(&child, QMargins(0, 30, 0, 0)), 30.0);
    EXPECT_EQ(Responsive::rightEdgeInset(16, QMargins(0, 0, 8, 0)), 24.0);
}

TEST(RelativeTimeTest, FormatAgeBuckets)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const qint64 hour = 3600;
    const struct {
        qint64 secondsAgo;
        const char* text;
    } cases[] = {
        {24 * hour - 60, "today"}, {24 * hour, "1d ago"}, {6 * 24 * hour + 23 * hour, "6d ago"},
        {7 * 24 * hour, "1w ago"}, {59 * 24 * hour, "8w ago"}, {60 * 24 * hour, "60+ days ago"}, {-5 * hour, "today"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatAge(now.addSecs(-c.secondsAgo), now), QString::fromLatin1(c.text)) << c.secondsAgo;
    }
    EXPECT_EQ(formatAge(std::nullopt, now), QStringLiteral("unknown age"));
}

} // namespace qm
