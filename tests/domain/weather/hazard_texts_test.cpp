/*
 * Checks the texts and yes-or-no answers that hazard records derive from their fields, such as
 * altitude bands, places, validity and NOTAM summaries. Most tests fill a record directly and
 * compare the result; a few go through fromJson() where the way a time was read affects the
 * outcome. Times to be tested against are passed in or come from a clock set by hand, and the last
 * test also fixes the time zone of the machine.
 */
#include "domain/weather/notam.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"
#include "support/json_text.h"
#include "support/time_zone_override.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::parseJsonObject;

QDateTime hazardUtc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

TEST(SigmetTextsTest, AltitudeBandAndMovement)
{
    // Altitudes are divided by 100 and rounded: 18050 is 180.5 and becomes FL181, 24049 becomes
    // FL240. Levels are not padded, so 3000 reads FL30. A low limit of 0, or a missing one under a
    // given top, reads SFC.
    const struct {
        std::optional<int> low;
        std::optional<int> high;
        const char* text;
    } bands[] = {
        {std::nullopt, std::nullopt, ""},
        {0, 12000, "SFC-FL120"},
        {std::nullopt, 3000, "SFC-FL30"},
        {18000, 24000, "FL180-FL240"},
        {18050, 24049, "FL181-FL240"}, // halves away from zero
        {18000, std::nullopt, "FL180 and above"},
        {0, std::nullopt, "SFC and above"},
    };
    for (const auto& c : bands) {
        Sigmet sigmet;
        sigmet.altitudeLowFt = c.low;
        sigmet.altitudeHighFt = c.high;
        EXPECT_EQ(sigmet.altitudeDescription(), QString::fromUtf8(c.text)) << c.text;
    }

    Sigmet moving;
    moving.movementDirDegrees = 240;
    moving.movementSpeedKt = 25;
    EXPECT_EQ(moving.movementDescription(), QStringLiteral("Moving 240\u00B0 at 25 kt"));
    moving.movementSpeedKt.reset();
    EXPECT_EQ(moving.movementDescription(), QString()); // a direction alone is no movement
}

TEST(SigmetTextsTest, ValidOnlyStrictlyInsideItsWindow)
{
    Sigmet sigmet;
    sigmet.validFrom = hazardUtc(2025, 3, 1, 14, 0);
    sigmet.validTo = hazardUtc(2025, 3, 1, 18, 0);
    // Both ends are excluded; one millisecond inside is enough to be valid.
    EXPECT_FALSE(sigmet.isValid(sigmet.validFrom));
    EXPECT_TRUE(sigmet.isValid(sigmet.validFrom.addMSecs(1)));
    EXPECT_TRUE(sigmet.isValid(sigmet.validTo.addMSecs(-1)));
    EXPECT_FALSE(sigmet.isValid(sigmet.validTo));
}

TEST(PirepTextsTest, HazardPresenceAndReportTime)
{
    Pirep pirep;
    pirep.receiptTime = hazardUtc(2025, 3, 1, 14, 40);
    EXPECT_FALSE(pirep.hasTurbulence());
    // The optional now holds a value, but an empty one, so testing for presence alone would give
    // the wrong answer.
    pirep.turbulenceIntensity = QString();
    EXPECT_FALSE(pirep.hasTurbulence()); // empty is none
    pirep.turbulenceIntensity = QStringLiteral("NEG");
    EXPECT_TRUE(pirep.hasTurbulence()); // a negative report is still a report
    pirep.icingIntensity = QStringLiteral("LGT");
    EXPECT_TRUE(pirep.hasIcing());
    // The time of receipt stands in until an observation time is set, which then takes precedence.
    EXPECT_EQ(pirep.reportTime(), pirep.receiptTime);
    pirep.observationTime = hazardUtc(2025, 3, 1, 14, 32);
    EXPECT_EQ(pirep.reportTime(), *pirep.observationTime);
    pirep.reportType = QStringLiteral("uua");
    EXPECT_FALSE(pirep.isUrgent()); // exactly "UUA"
}

TEST(TfrTextsTest, AltitudesLocationAndActivity)
{
    // Flight levels start at 18000 ft; below that, feet are shown. Rounding can make both ends
    // equal, as 18049 is still FL180 while 18050 becomes FL181. The surface reads SFC, not 0'.
    const struct {
        int low;
        int high;
        const char* text;
    } bands[] = {
        {0, 17999, "SFC - 17999'"},
        {0, 3000, "SFC - 3000'"},
        {18000, 18049, "FL180 - FL180"},
        {18000, 18050, "FL180 - FL181"},
        {18000, 60000, "FL180 - FL600"},
        {500, 2000, "500' - 2000'"},
    };
    for (const auto& c : bands) {
        Tfr tfr;
        tfr.altitudeLowFt = c.low;
        tfr.altitudeHighFt = c.high;
        EXPECT_EQ(tfr.altitudeString(), QString::fromUtf8(c.text)) << c.text;
    }

    // City and state are joined when both are present, and either can stand alone. The facility is
    // used only when both are absent, so a present but empty city blocks it and the result is
    // empty.
    const struct {
        std::optional<QString> city;
        std::optional<QString> state;
        QString facility;
        QString text;
    } places[] = {
        {QStringLiteral("Denver"), QStringLiteral("CO"), QStringLiteral("ZDV"), QStringLiteral("Denver, CO")},
        {QStringLiteral("Denver"), std::nullopt, QStringLiteral("ZDV"), QStringLiteral("Denver")},
        {std::nullopt, QStringLiteral("CO"), QStringLiteral("ZDV"), QStringLiteral("CO")},
        {std::nullopt, std::nullopt, QStringLiteral("ZDV"), QStringLiteral("ZDV")},
        {std::nullopt, std::nullopt, QString(), QString()},
        {QString(), std::nullopt, QStringLiteral("ZDV"), QString()}, // an empty city is present
    };
    for (const auto& c : places) {
        Tfr tfr;
        tfr.city = c.city;
        tfr.state = c.state;
        tfr.facility = c.facility;
        EXPECT_EQ(tfr.locationString(), c.text) << c.text.toStdString();
    }

    Tfr tfr;
    tfr.effectiveDate = hazardUtc(2025, 7, 4, 18, 0);
    tfr.expireDate = hazardUtc(2025, 7, 4, 23, 0);
    // At its exact start the restriction is neither active nor expired.
    EXPECT_FALSE(tfr.isActive(tfr.effectiveDate)); // not at exactly its start
    EXPECT_TRUE(tfr.isActive(tfr.effectiveDate.addSecs(1)));
    EXPECT_FALSE(tfr.isExpired(tfr.expireDate.addSecs(-1)));
    // The expiry instant already belongs to the expired side, so the two answers never both hold
    // there.
    EXPECT_TRUE(tfr.isExpired(tfr.expireDate));
    EXPECT_FALSE(tfr.isActive(tfr.expireDate));
}

TEST(TfrTextsTest, EpochSecondsAreReadOnlyAsWholeNumbers)
{
    const ManualClock clock;
    const Tfr whole = Tfr::fromJson(parseJsonObject(R"({"effectiveDate": 86400})"), clock);
    EXPECT_EQ(whole.effectiveDate, hazardUtc(1970, 1, 2, 0, 0));
    // A number with a fraction is no date: now, and 24 hours later for the expiry. (Qt's JSON
    // keeps no difference between 86400.0 and 86400: both are the whole number.)
    const Tfr fraction = Tfr::fromJson(parseJsonObject(R"({"expireDate": 86400.5})"), clock);
    // The 86'400 is the length of a day in seconds, added to now; it has nothing to do with the
    // rejected 86400.5.
    EXPECT_EQ(fraction.expireDate, clock.now().addSecs(86'400));
}

TEST(NotamTextsTest, SummaryKeepsTheFirstLineUpTo120Characters)
{
    const QString exact(120, QLatin1Char('A'));
    // Exactly 120 characters pass unchanged. With 121 the text is cut to 120 and three dots
    // follow, 123 in all. A cut at a line break adds no dots.
    const struct {
        QString text;
        QString summary;
    } cases[] = {
        {QString(), QString()},
        {exact, exact},
        {exact + QLatin1Char('B'), exact + QStringLiteral("...")},
        {QStringLiteral("RWY 17L/35R CLSD\nEXC TAX"), QStringLiteral("RWY 17L/35R CLSD")},
    };
    for (const auto& c : cases) {
        Notam notam;
        notam.text = c.text;
        EXPECT_EQ(notam.summary(), c.summary) << c.text.size();
    }
}

TEST(NotamTextsTest, EffectivePeriodIsWrittenInUtc)
{
    // A machine seven hours behind UTC: local times must not reach the text unconverted.
    const test::TimeZoneOverride zone("America/Denver");
    const ManualClock clock(hazardUtc(2025, 1, 1, 0, 0).toMSecsSinceEpoch());
    Notam notam;
    notam.effectiveStart = hazardUtc(2025, 1, 1, 0, 0);
    // Formatted in local time, this start would read 12/31 1700. Without an end the NOTAM is
    // permanent and shows PERM.
    EXPECT_EQ(notam.effectiveDateRange(), QStringLiteral("01/01 0000Z - PERM"));
    notam.effectiveEnd = hazardUtc(2025, 3, 7, 9, 5);
    // Month comes before day, so 03/07 is 7 March.
    EXPECT_EQ(notam.effectiveDateRange(), QStringLiteral("01/01 0000Z - 03/07 0905Z"));

    // A time without a zone is local time; the default start is the clock's now.
    const Notam zoneless = Notam::fromJson(parseJsonObject(R"({"effectiveStart": "2025-03-07T02:05:00"})"), clock);
    EXPECT_EQ(zoneless.effectiveDateRange(), QStringLiteral("03/07 0905Z - PERM"));
    const Notam defaulted = Notam::fromJson(parseJsonObject(R"({"notamNumber": "1/1"})"), clock);
    EXPECT_EQ(defaulted.effectiveDateRange(), QStringLiteral("01/01 0000Z - PERM"));
}

} // namespace
} // namespace qm
