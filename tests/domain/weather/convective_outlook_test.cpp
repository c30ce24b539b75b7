/*
 * Checks how risk names are read, how the highest risk of an outlook is found and how an outlook
 * is read from JSON and written back. Unknown or missing scalar values fall back to defaults, with
 * the clock standing in for missing times, while a wrong structure throws JsonFormatError. The
 * clock is set by hand, so the fallback times can be compared exactly.
 */
#include "domain/weather/convective_outlook.h"

#include <QJsonArray>

#include "support/json_text.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

// Label and geometry stay empty because maxRisk() is tested on the risk alone.
ConvectiveRiskArea area(ConvectiveRisk risk) { return ConvectiveRiskArea{risk, std::nullopt, QJsonObject()}; }

} // namespace

TEST(ConvectiveOutlookTest, RiskReadingAndMaxRisk)
{
    // Codes and words are both accepted in any letter case. Text that names no known level gives
    // none, not an error.
    const std::pair<std::optional<QString>, ConvectiveRisk> texts[] = {
        {QStringLiteral("Enhanced"), ConvectiveRisk::enhanced},
        {QStringLiteral("gentstms"), ConvectiveRisk::tstm},
        {QStringLiteral("General Thunderstorms"), ConvectiveRisk::tstm},
        {QStringLiteral("MRGL"), ConvectiveRisk::marginal},
        {QStringLiteral("slight"), ConvectiveRisk::slight},
        {QStringLiteral("MDT"), ConvectiveRisk::moderate},
        {QStringLiteral("high"), ConvectiveRisk::high},
        {QStringLiteral("EXTREME"), ConvectiveRisk::none},
        {std::nullopt, ConvectiveRisk::none},
    };
    for (const auto& [text, risk] : texts) {
        EXPECT_EQ(convectiveRiskFromString(text), risk) << text.value_or(QStringLiteral("null")).toStdString();
    }
    // Runs over the enumeration itself, so a newly added level is tested for reading back its
    // stored text.
    for (const ConvectiveRisk risk : enumValues<ConvectiveRisk>()) {
        EXPECT_EQ(convectiveRiskFromString(storedText(risk)), risk);
    }
    EXPECT_EQ(enumLabel(ConvectiveRisk::enhanced), QStringLiteral("Enhanced Risk"));

    ConvectiveOutlook outlook;
    EXPECT_EQ(outlook.maxRisk(), ConvectiveRisk::none);
    // The highest risk is neither first nor last, so code that merely takes an end of the list
    // would fail.
    outlook.riskAreas = {area(ConvectiveRisk::slight), area(ConvectiveRisk::marginal), area(ConvectiveRisk::enhanced), area(ConvectiveRisk::tstm)};
    EXPECT_EQ(outlook.maxRisk(), ConvectiveRisk::enhanced);
}

TEST(ConvectiveOutlookTest, JsonReading)
{
    const ManualClock clock(1'750'000'000'000);
    const ConvectiveOutlook outlook = ConvectiveOutlook::fromJson(test::parseJsonObject(R"({
        "issueTime": "2025-06-05T06:00:00Z", "validFrom": "not a time", "validTo": 1749211200,
        "riskAreas": [
            {"risk": "SLGT", "label": "Slight", "geometry": {"type": "Polygon", "coordinates": [[[-100, 40], [-99, 40], [-99, 41], [-100, 40]]]}},
            {"risk": 3}
        ]
    })"),
        clock);
    // The JSON has no "day", which then counts as 1.
    EXPECT_EQ(outlook.day, 1);
    EXPECT_EQ(outlook.issueTime, QDateTime(QDate(2025, 6, 5), QTime(6, 0), Qt::UTC));
    // Text that is no time counts as absent: the clock's current time.
    EXPECT_EQ(outlook.validFrom.toMSecsSinceEpoch(), clock.nowMs());
    // An integer is seconds since the epoch, UTC.
    EXPECT_EQ(outlook.validTo, QDateTime(QDate(2025, 6, 6), QTime(12, 0), Qt::UTC));
    // QDateTime compares instants, so the equality above would also hold for a local time; the
    // time specification needs its own check.
    EXPECT_EQ(outlook.validTo.timeSpec(), Qt::UTC);
    ASSERT_EQ(outlook.riskAreas.size(), 2u);
    EXPECT_EQ(outlook.riskAreas[0].risk, ConvectiveRisk::slight);
    EXPECT_EQ(outlook.riskAreas[0].label, QStringLiteral("Slight"));
    EXPECT_EQ(outlook.riskAreas[0].geometry.value(QStringLiteral("type")), QJsonValue(QStringLiteral("Polygon")));
    // An area whose risk is not text is kept with risk none, so the list keeps its length.
    EXPECT_EQ(outlook.riskAreas[1].risk, ConvectiveRisk::none);
    EXPECT_TRUE(outlook.riskAreas[1].geometry.isEmpty());

    EXPECT_EQ(ConvectiveOutlook::fromJson(test::parseJsonObject(R"({"day": "3"})"), clock).day, 3);
    // The fallback for validFrom has by now become a real value, which is written out and read
    // like the others.
    EXPECT_EQ(ConvectiveOutlook::fromJson(outlook.toJson(), clock), outlook);
    // The short code is what gets written, whichever accepted spelling was read.
    EXPECT_EQ(outlook.toJson().value(QStringLiteral("riskAreas")).toArray().at(0).toObject().value(QStringLiteral("risk")),
        QJsonValue(QStringLiteral("SLGT")));

    // Three structural errors: an area that is no object, a geometry that is an array, and a list
    // that is a string.
    for (const char* bad : {R"({"riskAreas": [1]})", R"({"riskAreas": [{"geometry": [1, 2]}]})", R"({"riskAreas": "none"})"}) {
        EXPECT_THROW(ConvectiveOutlook::fromJson(test::parseJsonObject(bad), clock), JsonFormatError) << bad;
    }
}

} // namespace qm
