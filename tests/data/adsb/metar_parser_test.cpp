#include "data/adsb/metar_parser.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

class MetarParserTest : public ::testing::Test {
protected:
    ManualClock clock{utc(2024, 3, 12, 19, 5).toMSecsSinceEpoch()};
    std::optional<Metar> parse(const QString& text) { return MetarParser::parse(text, clock); }
};

} // namespace

TEST_F(MetarParserTest, FullReport)
{
    const QString text = QStringLiteral("METAR KABC 121853Z 18010G20KT 10SM BKN025 OVC040 21/12 A2992 RMK AO2 SLP132");
    const auto metar = parse(text);
    ASSERT_TRUE(metar);
    EXPECT_EQ(metar->stationId, QStringLiteral("KABC"));
    EXPECT_EQ(metar->rawText, text);
    EXPECT_EQ(metar->observationTime, utc(2024, 3, 12, 18, 53));
    EXPECT_EQ(metar->windDirDegrees, 180);
    EXPECT_EQ(metar->windSpeedKt, 10);
    EXPECT_EQ(metar->windGustKt, 20);
    EXPECT_FALSE(metar->windVariable);
    EXPECT_EQ(metar->visibilityMi, 10.0);
    EXPECT_EQ(metar->altimeterInHg, 29.92);
    EXPECT_EQ(metar->clouds, (std::vector<CloudLayer>{{QStringLiteral("BKN"), 2500, std::nullopt},
                                                      {QStringLiteral("OVC"), 4000, std::nullopt}}));
    EXPECT_EQ(metar->ceilingFt(), 2500);
    EXPECT_EQ(metar->flightCategory, FlightCategory::mvfr);
    EXPECT_EQ(metar->remarks, QStringLiteral("AO2 SLP132"));
    EXPECT_EQ(metar->tempC, std::nullopt);
    EXPECT_EQ(metar->dewpointC, std::nullopt);
    EXPECT_EQ(metar->seaLevelPressureMb, std::nullopt);
    EXPECT_EQ(metar->elevationM, std::nullopt);
    EXPECT_EQ(metar->location, (LatLng{0.0, 0.0}));
    EXPECT_TRUE(metar->weatherPhenomena.isEmpty());
}

TEST_F(MetarParserTest, BareReportInFog)
{
    const auto metar = parse(QStringLiteral("  KABC 121853Z VRB03KT 1/4SM FG VV002\n"));
    ASSERT_TRUE(metar);
    EXPECT_EQ(metar->rawText, QStringLiteral("  KABC 121853Z VRB03KT 1/4SM FG VV002\n")); // as given
    EXPECT_TRUE(metar->windVariable);
    EXPECT_EQ(metar->windDirDegrees, std::nullopt);
    EXPECT_EQ(metar->windSpeedKt, 3);
    EXPECT_EQ(metar->visibilityMi, 0.25);
    EXPECT_EQ(metar->weatherPhenomena, QStringList{QStringLiteral("FG")});
    EXPECT_EQ(metar->clouds, (std::vector<CloudLayer>{{QStringLiteral("VV"), 200, std::nullopt}}));
    EXPECT_EQ(metar->ceilingFt(), std::nullopt);
    EXPECT_EQ(metar->flightCategory, FlightCategory::lifr);
    EXPECT_EQ(metar->remarks, std::nullopt);
}

TEST_F(MetarParserTest, VisibilityCeilingAndCategory)
{
    struct Case {
        const char* body;
        std::optional<double> visibility;
        FlightCategory category;
    };
    const Case cases[] = {
        {"M1/4SM", 0.25, FlightCategory::lifr},
        {"P6SM", std::nullopt, FlightCategory::vfr},
        {"3SM OVC010", 3.0, FlightCategory::mvfr},
        {"3SM OVC009", 3.0, FlightCategory::ifr},
        {"10SM BKN004", 10.0, FlightCategory::lifr},
        {"1 1/2SM BR", 1.5, FlightCategory::ifr},   // whole miles in their own group
        {"2 3/4SM", 2.75, FlightCategory::ifr},
        {"11/2SM", 1.5, FlightCategory::ifr},       // the fraction pattern's own whole part
        {"5SM FEW010 SCT020", 5.0, FlightCategory::mvfr},
        {"6SM BKN030", 6.0, FlightCategory::mvfr},
        {"6SM BKN031", 6.0, FlightCategory::vfr},
        {"1/0SM", std::nullopt, FlightCategory::vfr},
        {"2.5SM", 2.5, FlightCategory::ifr},
        {"NANSM", std::nullopt, FlightCategory::vfr},
        {"3SM 1/2SM", 0.5, FlightCategory::lifr},   // a later group replaces an earlier one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto metar = parse(QStringLiteral("METAR KABC 121853Z 00000KT ") + QLatin1String(c.body));
        ASSERT_TRUE(metar);
        EXPECT_EQ(metar->visibilityMi, c.visibility);
        EXPECT_EQ(metar->flightCategory, c.category);
    }
}

TEST_F(MetarParserTest, GroupsThatAreDroppedOrKept)
{
    const auto metar = parse(QStringLiteral(
        "SPECI KABC 121853Z AUTO 27015KT 240V300 BKN/// VV/// FEW012 SCT020TCU BKN035CB -SHRA VCTS CAVOK CLR A29XX"));
    ASSERT_TRUE(metar);
    EXPECT_EQ(metar->clouds, (std::vector<CloudLayer>{{QStringLiteral("FEW"), 1200, std::nullopt},
                                                      {QStringLiteral("SCT"), 2000, QStringLiteral("TCU")},
                                                      {QStringLiteral("BKN"), 3500, QStringLiteral("CB")}}));
    EXPECT_EQ(metar->weatherPhenomena, (QStringList{QStringLiteral("-SHRA"), QStringLiteral("VCTS")}));
    EXPECT_EQ(metar->altimeterInHg, std::nullopt);
    EXPECT_EQ(metar->windDirDegrees, 270);
    EXPECT_EQ(metar->windSpeedKt, 15);
    EXPECT_EQ(metar->windGustKt, std::nullopt);

    const auto fewOnly = parse(QStringLiteral("KABC 121853Z FEW005 SCT007"));
    EXPECT_EQ(fewOnly->ceilingFt(), std::nullopt);
    EXPECT_EQ(fewOnly->flightCategory, FlightCategory::vfr);
}

TEST_F(MetarParserTest, WindGroups)
{
    struct Case {
        const char* group;
        std::optional<int> direction, speed, gust;
        bool variable;
    };
    const Case cases[] = {
        {"18010KT", 180, 10, std::nullopt, false},
        {"180105G120KT", 180, 105, 120, false},
        {"VRB03G10KT", std::nullopt, 3, 10, true},
        {"00000KT", 0, 0, std::nullopt, false},
        {"18005MPS", 180, 10, std::nullopt, false}, // metres per second, kept in knots
        {"18010GKT", std::nullopt, std::nullopt, std::nullopt, false}, // unreadable gust: group skipped
        {"VRBKT", std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const auto metar = parse(QStringLiteral("KABC 121853Z ") + QLatin1String(c.group));
        ASSERT_TRUE(metar);
        EXPECT_EQ(metar->windDirDegrees, c.direction);
        EXPECT_EQ(metar->windSpeedKt, c.speed);
        EXPECT_EQ(metar->windGustKt, c.gust);
        EXPECT_EQ(metar->windVariable, c.variable);
    }
    // A later wind group replaces an earlier one.
    EXPECT_EQ(parse(QStringLiteral("KABC 121853Z 18010KT 27020KT"))->windDirDegrees, 270);
}

TEST_F(MetarParserTest, ObservationTime)
{
    clock.setNowMs(utc(2024, 2, 1, 0, 10).toMSecsSinceEpoch());
    EXPECT_EQ(parse(QStringLiteral("KABC 312355Z 00000KT"))->observationTime, utc(2024, 1, 31, 23, 55));
    clock.setNowMs(utc(2024, 1, 1, 0, 10).toMSecsSinceEpoch());
    EXPECT_EQ(parse(QStringLiteral("KABC 312355Z 00000KT"))->observationTime, utc(2023, 12, 31, 23, 55));
    // Up to a day ahead stays in this month (a receiver clock a little fast).
    EXPECT_EQ(parse(QStringLiteral("KABC 011200Z 00000KT"))->observationTime, utc(2024, 1, 1, 12, 0));
    // Short or unreadable groups give the current time.
    EXPECT_EQ(parse(QStringLiteral("KABC 1218Z 00000KT"))->observationTime, clock.now());
    EXPECT_EQ(parse(QStringLiteral("KABC 12X853Z 00000KT"))->observationTime, clock.now());
}

TEST_F(MetarParserTest, NotAReport)
{
    for (const char* text : {"", "   ", "METAR KABC", "METAR ABC 121853Z 00000KT", "KABCD 121853Z 00000KT",
                             "METAR KABCD 121853Z"}) {
        EXPECT_EQ(parse(QLatin1String(text)), std::nullopt) << text;
    }
    // A lower-case station is upper-cased; a report with nothing after the time is still one.
    const auto minimal = parse(QStringLiteral("METAR kabc 121853Z"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->stationId, QStringLiteral("KABC"));
    EXPECT_EQ(parse(QStringLiteral("KABC 121853Z 10SM RMK"))->remarks, QString());
}

} // namespace qm
