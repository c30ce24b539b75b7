/*
 * Tests of an exporter that lays out a navigation log as a PDF. navLogOf() builds a log from round
 * numbers, exported() turns it into a document and opens that with a PDF reader, and the tests
 * search the page text for the expected cells. The wind cell is also tested on its own through
 * windText(). Because the checks work on text, they cover wording, rounding and page breaks but
 * not the look of the page.
 */
#include "data/flight_plan/navlog_pdf_exporter.h"

#include "support/pdf_reader.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace std::chrono_literals;

namespace {

const QDateTime kDeparture(QDate(2026, 6, 1), QTime(15, 0), Qt::UTC);

// Legs of 20 NM at 100 kt ground speed, 12 minutes and 2 gal each, from 40 gal on board.
NavLog navLogOf(int legCount, std::optional<double> windDirection = 270.0, std::optional<double> windSpeed = 15.0)
{
    NavLog log;
    log.title = QStringLiteral("KPAO to KMRY");
    log.tailNumber = QStringLiteral("N12345");
    log.aircraftType = QStringLiteral("C172S");
    log.reserveType = FuelReserveType::vfrNight;
    // Follows the speed and not the direction: a calm log with speed 0 still counts as having
    // winds, while one without a speed does not.
    log.windsApplied = windSpeed.has_value();
    log.departureTime = kDeparture;
    for (int i = 0; i < legCount; ++i) {
        NavLogLeg leg;
        leg.legNumber = i + 1;
        // Two padded digits keep names the same length up to WP50. Each leg starts where the one
        // before it ended.
        leg.fromId = QStringLiteral("WP%1").arg(i, 2, 10, QLatin1Char('0'));
        leg.toId = QStringLiteral("WP%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // Prints as 360, since courses are rounded to whole degrees; the heading of 7.4 below
        // prints as 7.
        leg.trueCourse = 359.6;
        leg.distanceNm = 20;
        leg.altitudeFt = 4500;
        leg.windDirection = windDirection;
        leg.windSpeedKts = windSpeed;
        leg.trueAirspeedKts = 110;
        leg.groundSpeedKts = 100;
        leg.heading = 7.4;
        leg.legTime = 12min;
        leg.legFuelGal = 2;
        leg.cumulativeTime = 12min * (i + 1);
        leg.cumulativeFuelGal = 2.0 * (i + 1);
        leg.fuelRemainingGal = 40 - 2.0 * (i + 1);
        // addMSecs() takes a plain count, so the time is converted to milliseconds first. The
        // third leg, at 36 minutes, arrives at 15:36Z.
        leg.eta = kDeparture.addMSecs(std::chrono::milliseconds(leg.cumulativeTime).count());
        log.legs.push_back(leg);
    }
    return log;
}

QString flat(const QString& text)
{
    // The pair has to be replaced before the single characters, or each \r\n would become two
    // spaces and break the matches on whole rows.
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

test::PdfReader exported(const NavLog& log, const QString& winds = QStringLiteral("KSFO winds - valid 18Z"))
{
    return test::PdfReader(test::runTask(NavLogPdfExporter::buildPdf(log, winds)));
}

} // namespace

TEST(NavLogPdfExporterTest, OneLandscapeLetterPageWithHeadersTimesLegsAndFuel)
{
    const test::PdfReader pdf = exported(navLogOf(3));
    ASSERT_TRUE(pdf.isOpen());
    ASSERT_EQ(pdf.pageCount(), 1);
    // 11 by 8.5 inches at 72 points to the inch.
    EXPECT_EQ(pdf.pagePointSize(0).toSize(), QSize(792, 612));

    const QString text = flat(pdf.text(0));
    const QString headers = QStringList(NavLogPdfExporter::legTableHeaders().begin(), NavLogPdfExporter::legTableHeaders().end())
                                .join(QLatin1Char(' '));
    EXPECT_EQ(headers, QStringLiteral("FROM TO CRS DIST ALT WIND TAS GS HDG ETE ETA FUEL REM"));
    EXPECT_TRUE(text.contains(headers)) << text.toStdString();
    // Three legs give 60 NM, 36 minutes and 6 gal. That is 10 gal an hour, so 45 minutes of
    // reserve take 7.5 gal and the total required is 13.5. The first leg leaves 38 of the 40 gal.
    for (const char* expected : {"NavLog", "KPAO to KMRY", "N12345 (C172S)", "DEPART 15:00Z", "ARRIVE 15:36Z", "ETE 36m",
                                 "DIST 60.0 nm", "WINDS KSFO winds - valid 18Z", "WP00 WP01 360 20.0 4500 270/15 110 100 7 12m 15:12Z 2.0 38.0",
                                 "TOTALS 60.0 36m 15:36Z 6.0", "Trip Fuel 6.0 gal", "Reserve VFR Night (45min) 7.5 gal",
                                 "Total Required 13.5 gal"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
}

TEST(NavLogPdfExporterTest, WindCellReadsDirectionAndSpeedLightAndVariableOrNone)
{
    struct Case {
        std::optional<double> direction;
        std::optional<double> speed;
        const char* text;
    };
    // A speed of 14.5 rounds up to 15 and a direction of 270.4 down to 270. Speed 0 without a
    // direction is light and variable, but a missing speed gives dashes even when a direction is
    // known.
    const Case cases[] = {{270.4, 14.5, "270/15"}, {std::nullopt, 0.0, "L/V"}, {std::nullopt, std::nullopt, "--"}, {90.0, std::nullopt, "--"}};
    for (const auto& c : cases) {
        NavLogLeg leg;
        leg.windDirection = c.direction;
        leg.windSpeedKts = c.speed;
        EXPECT_EQ(NavLogPdfExporter::windText(leg), QString::fromUtf8(c.text));
    }
    // And on the page: a calm log and a log without winds.
    EXPECT_TRUE(flat(exported(navLogOf(2, std::nullopt, 0.0)).text(0)).contains(QStringLiteral("4500 L/V 110")));
    const QString noWinds = flat(exported(navLogOf(2, std::nullopt, std::nullopt), QStringLiteral("no winds")).text(0));
    // Once for each of the two legs.
    EXPECT_EQ(noWinds.count(QStringLiteral("4500 -- 110")), 2) << noWinds.toStdString();
    EXPECT_TRUE(noWinds.contains(QStringLiteral("WINDS no winds")));
}

TEST(NavLogPdfExporterTest, AnEnRouteTimeUnderHalfAMinuteReadsDashes)
{
    NavLog log = navLogOf(1);
    // 20 seconds round to 0 minutes, which is shown as dashes in both the header and the totals.
    // The arrival time still prints, as 15:00Z without its seconds.
    log.legs[0].legTime = 20s;
    log.legs[0].cumulativeTime = 20s;
    log.legs[0].eta = kDeparture.addSecs(20);
    const QString text = flat(exported(log).text(0));
    EXPECT_TRUE(text.contains(QStringLiteral("ETE -- DIST"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TOTALS 20.0 -- 15:00Z 2.0"))) << text.toStdString();
}

TEST(NavLogPdfExporterTest, FiftyLegsCarryOnToASecondPageWithTheHeaders)
{
    // 50 legs of 20 NM and 12 minutes make 1000 NM and 10 hours. They also burn 100 gal from 40,
    // so fuel remaining ends at -60; the export goes through all the same.
    const test::PdfReader pdf = exported(navLogOf(50));
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_EQ(pdf.pagePointSize(1).toSize(), QSize(792, 612));
    const QString second = flat(pdf.text(1));
    EXPECT_TRUE(second.contains(QStringLiteral("FROM TO CRS DIST ALT WIND TAS GS HDG ETE ETA FUEL REM"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("WP49 WP50")));
    EXPECT_TRUE(second.contains(QStringLiteral("TOTALS 1000.0 10h00m")));
    EXPECT_TRUE(second.contains(QStringLiteral("Total Required")));
    const QString all = flat(pdf.allText());
    for (int i = 0; i < 50; ++i) {
        // Exactly one match per leg over both pages, so no row is lost or printed twice at the
        // page break.
        EXPECT_EQ(all.count(QStringLiteral("WP%1 WP%2").arg(i, 2, 10, QLatin1Char('0')).arg(i + 1, 2, 10, QLatin1Char('0'))), 1) << i;
    }
}
