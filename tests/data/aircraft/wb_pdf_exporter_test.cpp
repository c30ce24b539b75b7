#include "data/aircraft/wb_pdf_exporter.h"

#include "domain/aircraft/weight_balance_calculator.h"
#include "support/pdf_reader.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// The handbook example: 1500 lb empty at 38.0 in, four stations, a rectangular envelope from
// 1500 to 2550 lb and 35 to 47 in.
WeightBalanceProfile exampleProfile()
{
    WeightBalanceProfile profile;
    profile.name = QStringLiteral("Normal");
    profile.emptyWeightLbs = 1500;
    profile.emptyWeightArm = 38.0;
    profile.maxGrossWeightLbs = 2550;
    profile.stations = {
        {QStringLiteral("Front Seats"), 37.0, 0, false},
        {QStringLiteral("Rear Seats"), 73.0, 0, false},
        {QStringLiteral("Baggage Area"), 95.0, 120, false},
        {QStringLiteral("Fuel"), 48.0, 318, true},
    };
    profile.envelope = {{1500, 35}, {2550, 35}, {2550, 47}, {1500, 47}};
    return profile;
}

const QString kTitle = QStringLiteral("N12345 (C172S)");

test::PdfReader exported(const WeightBalanceProfile& profile, const WeightBalanceCalculator::StationWeights& weights)
{
    const WeightBalanceResult result = WeightBalanceCalculator().calculate(profile, weights);
    return test::PdfReader(test::runTask(WBPdfExporter::buildPdf(kTitle, profile, result)));
}

// pdfium may break lines where the page does; compare without line breaks.
QString flat(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

} // namespace

TEST(WBPdfExporterTest, TheWorkedExampleIsOneLetterPageWithTableTotalsAndEnvelope)
{
    const test::PdfReader pdf = exported(exampleProfile(), {{0, 340}, {3, 240}});
    ASSERT_TRUE(pdf.isOpen());
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.pagePointSize(0).toSize(), QSize(612, 792));

    const QString text = flat(pdf.text(0));
    for (const char* expected : {"Weight & Balance", "N12345 (C172S) - Normal", "WITHIN LIMITS", "Station", "Weight (lbs)",
                                 "Arm (in)", "Moment (lb-in)", "Empty Weight", "Front Seats", "Rear Seats", "Baggage Area",
                                 "Fuel", "TOTAL", "57000", "81100", "2080 lbs", "38.99 in", "2550 lbs", "CG Envelope",
                                 "Arm 34.0-48.0 in (horizontal), weight 1416-2634 lbs (vertical). Crosshair marks the computed CG."}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
}

TEST(WBPdfExporterTest, VerdictAndEnvelopeSectionFollowTheResult)
{
    struct Case {
        const char* name;
        std::vector<CGEnvelopePoint> envelope;
        WeightBalanceCalculator::StationWeights weights;
        const char* verdict;
        bool hasChart;
    };
    const std::vector<CGEnvelopePoint> rectangle = exampleProfile().envelope;
    const std::vector<CGEnvelopePoint> wide = {{1500, 30}, {3000, 30}, {3000, 60}, {1500, 60}};
    const Case cases[] = {
        {"within", rectangle, {{0, 340}, {3, 240}}, "WITHIN LIMITS", true},
        // 2600 lb inside a wider envelope but above 2550 lb.
        {"overweight inside", wide, {{0, 340}, {1, 280}, {3, 480}}, "OVERWEIGHT", true},
        {"cg far aft", rectangle, {{2, 120}, {1, 400}}, "CG OUT OF LIMITS", true},
        // Without an envelope to check against, the page claims neither a pass nor a fail.
        {"two points", {{1500, 35}, {2550, 47}}, {{0, 340}}, "CG NOT CHECKED", false},
        {"two points overweight", {{1500, 35}, {2550, 47}}, {{0, 400}, {1, 400}, {3, 318}}, "OVERWEIGHT", false},
    };
    for (const auto& c : cases) {
        WeightBalanceProfile profile = exampleProfile();
        profile.envelope = c.envelope;
        const QString text = flat(exported(profile, c.weights).text(0));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.verdict))) << c.name << "\n" << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("WITHIN LIMITS")), std::string(c.verdict) == "WITHIN LIMITS") << c.name;
        EXPECT_EQ(text.contains(QStringLiteral("CG Envelope")), c.hasChart) << c.name;
        EXPECT_EQ(text.contains(QStringLiteral("Crosshair marks the computed CG.")), c.hasChart) << c.name;
        // Without an envelope the page says the CG was not checked, so "WITHIN LIMITS" is not
        // read as a checked CG.
        EXPECT_EQ(text.contains(QStringLiteral("CG not checked: the profile has no CG envelope.")), !c.hasChart) << c.name;
    }
}

TEST(WBPdfExporterTest, VerdictColourIsGreenOnlyWithinLimitsAndNotOverweight)
{
    WeightBalanceResult result;
    EXPECT_EQ(WBPdfExporter::verdictColor(result), WBPdfExporter::verdictGreen);
    result.isOverweight = true;
    EXPECT_EQ(WBPdfExporter::verdictColor(result), WBPdfExporter::verdictRed);
    EXPECT_EQ(WBPdfExporter::verdictText(result), QStringLiteral("OVERWEIGHT"));
    result.isOverweight = false;
    result.isWithinEnvelope = false;
    EXPECT_EQ(WBPdfExporter::verdictColor(result), WBPdfExporter::verdictRed);
    // An envelope that could not be checked: amber and said so, unless the weight alone fails.
    EXPECT_EQ(WBPdfExporter::verdictColor(result, false), WBPdfExporter::verdictAmber);
    EXPECT_EQ(WBPdfExporter::verdictText(result, false), QStringLiteral("CG NOT CHECKED"));
    result.isOverweight = true;
    EXPECT_EQ(WBPdfExporter::verdictColor(result, false), WBPdfExporter::verdictRed);
    EXPECT_EQ(WBPdfExporter::verdictText(result, false), QStringLiteral("OVERWEIGHT"));
}

TEST(WBPdfExporterTest, AnEnvelopeAtOneWeightStillDraws)
{
    // Every point at 2000 lb and the total at 2000 lb: the weight range is 0.01 either side.
    WeightBalanceProfile profile = exampleProfile();
    profile.emptyWeightLbs = 2000;
    profile.stations.clear();
    profile.envelope = {{2000, 35}, {2000, 40}, {2000, 47}};
    const test::PdfReader pdf = exported(profile, {});
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString text = flat(pdf.text(0));
    EXPECT_TRUE(text.contains(QStringLiteral("weight 2000-2000 lbs (vertical)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Arm 34.0-48.0 in"))) << text.toStdString();
    // No stations: header, "Empty Weight" and "TOTAL" only.
    EXPECT_FALSE(text.contains(QStringLiteral("Front Seats")));

    // A polygon without area holds no loading: the page says the CG could not be checked rather
    // than "CG OUT OF LIMITS", and draws the crosshair in amber.
    EXPECT_FALSE(text.contains(QStringLiteral("CG OUT OF LIMITS"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("WITHIN LIMITS"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CG NOT CHECKED"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("enclose no area"))) << text.toStdString();
    // The weight axis of a range a hair wide carries its one figure once: the empty weight, the
    // total, "Total Weight 2000 lbs", the caption's two ends and the axis.
    EXPECT_EQ(text.count(QStringLiteral("2000")), 6) << text.toStdString();
    const QImage page = pdf.render(0, 2.0);
    // The drawing's band of the page, below the banner.
    const QRect chart(0, page.height() / 4, page.width(), page.height() * 2 / 5);
    int amberPixels = 0;
    int redPixels = 0;
    for (int y = chart.top(); y <= chart.bottom(); ++y) {
        for (int x = chart.left(); x <= chart.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            amberPixels += c.red() > 140 && c.green() > 60 && c.green() < 120 && c.blue() < 40;
            redPixels += c.red() > 140 && c.green() < 50 && c.blue() < 50;
        }
    }
    EXPECT_GT(amberPixels, 20);
    EXPECT_EQ(redPixels, 0);
}

TEST(WBPdfExporterTest, TheEnvelopeChartCarriesRoundFiguresOnBothAxes)
{
    // The example's widened ranges are 34.0-48.0 in and 1416-2634 lb: round ticks every 2 in and
    // every 200 lb, written outside the plot.
    const QString text = flat(exported(exampleProfile(), {{0, 340}, {3, 240}}).text(0));
    for (const char* figure : {"1600", "1800", "2200", "2400"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(figure))) << figure << "\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("1400"))) << "below the range";
}

TEST(WBPdfExporterTest, ZeroTotalWeightGivesZeroCgAndMoment)
{
    WeightBalanceProfile profile = exampleProfile();
    profile.emptyWeightLbs = 0;
    const QString text = flat(exported(profile, {}).text(0));
    EXPECT_TRUE(text.contains(QStringLiteral("0.00 in"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL 0 0.00 0"))) << text.toStdString();
}

TEST(WBPdfExporterTest, AStationListTooLongForOnePageCarriesOnWithItsHeader)
{
    WeightBalanceProfile profile = exampleProfile();
    WeightBalanceCalculator::StationWeights weights;
    for (int i = 0; i < 60; ++i) {
        profile.stations.push_back({QStringLiteral("Cargo bay %1").arg(i + 1), 60.0 + i, 0, false});
        weights[int(profile.stations.size()) - 1] = 1;
    }
    const test::PdfReader pdf = exported(profile, weights);
    // The table runs onto a second page; the envelope follows it whole.
    ASSERT_GE(pdf.pageCount(), 2);
    const QString second = flat(pdf.text(1));
    EXPECT_TRUE(second.contains(QStringLiteral("Moment (lb-in)"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Cargo bay 60")));
    EXPECT_TRUE(second.contains(QStringLiteral("TOTAL")));
    const QString all = flat(pdf.allText());
    for (int i = 1; i <= 60; ++i) {
        EXPECT_EQ(all.count(QStringLiteral("Cargo bay %1 ").arg(i)), 1) << i;
    }
}
