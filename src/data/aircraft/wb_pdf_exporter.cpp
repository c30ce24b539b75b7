#include "data/aircraft/wb_pdf_exporter.h"

#include "core/utils/run_in_worker.h"
#include "data/common/pdf_layout.h"
#include "domain/aircraft/weight_balance_calculator.h"
#include "domain/common/axis_ticks.h"
#include "domain/common/decimal_format.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm {
namespace {

QString wbFixed(double value, int decimals) { return DecimalFormat::fixed(value, decimals); }

// A range widened by 8 % of its span and 0.01 on each side, so a zero span still has width.
struct WbChartRange {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    void include(double v)
    {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    void widen()
    {
        const double pad = (max - min) * 0.08 + 0.01;
        min -= pad;
        max += pad;
    }
    bool isUsable() const { return std::isfinite(min) && std::isfinite(max) && max > min; }
};

// A figure drawn upright at a point of the drawing, whose y axis points up.
void drawFigure(QPainter& painter, const QRectF& uprightBox, Qt::Alignment alignment, const QString& text)
{
    painter.save();
    painter.translate(uprightBox.left(), uprightBox.bottom());
    painter.scale(1, -1);
    painter.drawText(QRectF(0, 0, uprightBox.width(), uprightBox.height()), alignment, text);
    painter.restore();
}

// Light grid lines at round arms and weights with their figures outside the plot, so a reader
// can place the envelope and the crosshair without the caption.
void drawAxes(QPainter& painter, double armMin, double armMax, double weightMin, double weightMax)
{
    constexpr double w = WBPdfExporter::chartWidth;
    constexpr double h = WBPdfExporter::chartHeight;
    QFont font = painter.font();
    font.setPointSizeF(7);
    font.setBold(false);
    painter.setFont(font);
    const QPen grid(QColor::fromRgba(0xFFE5E7EB), 0.5);
    const QPen tick(QColor::fromRgba(WBPdfExporter::chartFrameColor), 0.75);
    const QColor figure = QColor::fromRgba(PdfLayout::secondaryColor);
    // No finer than the figures are written (a tenth of an inch, a pound), so a range a hair wide
    // shows one figure rather than five equal ones.
    const double armStep = std::max(AxisTicks::niceStep(armMax - armMin), 0.1);
    for (const double a : AxisTicks::values(armMin, armMax, armStep)) {
        const double x = (a - armMin) / (armMax - armMin) * w;
        painter.setPen(grid);
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
        painter.setPen(tick);
        painter.drawLine(QPointF(x, 0), QPointF(x, -3));
        painter.setPen(figure);
        drawFigure(painter, QRectF(x - 20, -13, 40, 9), Qt::AlignHCenter | Qt::AlignTop, wbFixed(a, armStep < 1 ? 1 : 0));
    }
    for (const double v : AxisTicks::values(weightMin, weightMax, std::max(AxisTicks::niceStep(weightMax - weightMin), 1.0))) {
        const double y = (v - weightMin) / (weightMax - weightMin) * h;
        painter.setPen(grid);
        painter.drawLine(QPointF(0, y), QPointF(w, y));
        painter.setPen(tick);
        painter.drawLine(QPointF(0, y), QPointF(-3, y));
        painter.setPen(figure);
        drawFigure(painter, QRectF(-WBPdfExporter::axisLeft, y - 4.5, WBPdfExporter::axisLeft - 5, 9), Qt::AlignRight | Qt::AlignVCenter,
                   wbFixed(v, 0));
    }
    painter.setPen(figure);
    drawFigure(painter, QRectF(w - 120, -WBPdfExporter::axisBottom, 120, 10), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Arm (in)"));
}

} // namespace

QString WBPdfExporter::verdictText(const WeightBalanceResult& result, bool envelopeChecked)
{
    if (result.isOverweight) {
        return QStringLiteral("OVERWEIGHT");
    }
    if (!envelopeChecked) {
        return QStringLiteral("CG NOT CHECKED");
    }
    return result.isWithinEnvelope ? QStringLiteral("WITHIN LIMITS") : QStringLiteral("CG OUT OF LIMITS");
}

QRgb WBPdfExporter::verdictColor(const WeightBalanceResult& result, bool envelopeChecked)
{
    if (result.isOverweight) {
        return verdictRed;
    }
    if (!envelopeChecked) {
        return verdictAmber;
    }
    return result.isWithinEnvelope ? verdictGreen : verdictRed;
}

QCoro::Task<QByteArray> WBPdfExporter::buildPdf(QString title, WeightBalanceProfile profile, WeightBalanceResult result)
{
    // A named task: GCC 12 destroys some temporaries of a co_await expression twice.
    QCoro::Task<QByteArray> built = runInWorker([title = std::move(title), profile = std::move(profile), result = std::move(result)] {
        return buildPdfBytes(title, profile, result);
    });
    co_return co_await std::move(built);
}

QByteArray WBPdfExporter::buildPdfBytes(const QString& title, const WeightBalanceProfile& profile, const WeightBalanceResult& result)
{
    PdfLayout layout(QPageLayout::Portrait, 32, QStringLiteral("Weight & Balance ") + title);
    // A page that reads "WITHIN LIMITS" or "CG OUT OF LIMITS" without an envelope to check the CG
    // against would state something nobody checked.
    const bool checked = WeightBalanceCalculator::envelopeHasArea(profile.envelope);
    buildHeader(layout, title, profile);
    layout.space(10);
    buildVerdictBanner(layout, result, checked);
    layout.space(12);
    buildStationsTable(layout, profile, result);
    layout.space(12);
    buildTotalsRow(layout, profile, result);
    // Fewer than 3 points is no polygon and nothing is drawn; points on one line are drawn, so the
    // pilot sees why the CG was not checked.
    if (profile.envelope.size() >= 3) {
        layout.space(16);
        buildEnvelopeChart(layout, profile, result);
    }
    if (!checked) {
        layout.space(16);
        if (profile.envelope.size() < 3) {
            layout.text(QStringLiteral("CG not checked: the profile has no CG envelope. Add at least 3 envelope points."),
                        {11, true, verdictAmber});
        } else {
            layout.text(QStringLiteral("CG not checked: the envelope's points enclose no area."), {11, true, verdictAmber});
            layout.text(QStringLiteral("They lie on one line; correct them in the weight and balance profile."),
                        {10, false, PdfLayout::secondaryColor});
        }
    }
    return layout.finish();
}

void WBPdfExporter::buildHeader(PdfLayout& layout, const QString& title, const WeightBalanceProfile& profile)
{
    layout.row({
        {QStringLiteral("Weight & Balance"), {18, true, PdfLayout::textColor}, true},
        {title + QStringLiteral(" - ") + profile.name, {12, false, PdfLayout::secondaryColor}},
    });
}

void WBPdfExporter::buildVerdictBanner(PdfLayout& layout, const WeightBalanceResult& result, bool envelopeChecked)
{
    const QRgb color = verdictColor(result, envelopeChecked);
    layout.banner(verdictText(result, envelopeChecked), {14, true, color, 1}, color, 8, 4);
}

void WBPdfExporter::buildStationsTable(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result)
{
    const std::vector<PdfTableColumn> columns = {
        {QStringLiteral("Station"), Qt::AlignLeft | Qt::AlignVCenter},
        {QStringLiteral("Weight (lbs)")},
        {QStringLiteral("Arm (in)")},
        {QStringLiteral("Moment (lb-in)")},
    };
    std::vector<std::vector<QString>> rows;
    rows.push_back({QStringLiteral("Empty Weight"), wbFixed(profile.emptyWeightLbs, 0), wbFixed(profile.emptyWeightArm, 1),
                    wbFixed(profile.emptyWeightLbs * profile.emptyWeightArm, 0)});
    for (const auto& entry : result.entries) {
        rows.push_back({entry.station.name, wbFixed(entry.weightLbs, 0), wbFixed(entry.station.armInches, 1), wbFixed(entry.moment, 0)});
    }
    rows.push_back({QStringLiteral("TOTAL"), wbFixed(result.totalWeightLbs, 0), wbFixed(result.cgInches, 2),
                    wbFixed(result.totalWeightLbs * result.cgInches, 0)});
    PdfTableStyle style;
    style.header = {10, true, PdfLayout::textColor};
    style.body = {10, false, PdfLayout::textColor};
    style.paddingHorizontal = 6;
    style.paddingVertical = 3;
    layout.table(columns, rows, style);
}

void WBPdfExporter::buildTotalsRow(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result)
{
    layout.stats({
        {QStringLiteral("Total Weight"), wbFixed(result.totalWeightLbs, 0) + QStringLiteral(" lbs")},
        {QStringLiteral("CG"), wbFixed(result.cgInches, 2) + QStringLiteral(" in")},
        {QStringLiteral("Max Gross"), wbFixed(profile.maxGrossWeightLbs, 0) + QStringLiteral(" lbs")},
    });
}

void WBPdfExporter::buildEnvelopeChart(PdfLayout& layout, const WeightBalanceProfile& profile, const WeightBalanceResult& result)
{
    WbChartRange arm;
    WbChartRange weight;
    for (const auto& point : profile.envelope) {
        arm.include(point.armInches);
        weight.include(point.weightLbs);
    }
    arm.include(result.cgInches);
    weight.include(result.totalWeightLbs);
    arm.widen();
    weight.widen();

    const PdfTextStyle titleStyle{11, true, PdfLayout::textColor};
    const PdfTextStyle captionStyle{8, false, PdfLayout::secondaryColor};
    // Title, drawing and caption stay on one page.
    layout.keepTogether(layout.lineHeight(titleStyle) + 6 + axisBottom + chartHeight + 4 + layout.lineHeight(captionStyle));
    layout.text(QStringLiteral("CG Envelope"), titleStyle);
    layout.space(6);

    const QRgb verdict = verdictColor(result, WeightBalanceCalculator::envelopeHasArea(profile.envelope));
    const std::vector<CGEnvelopePoint> envelope = profile.envelope;
    const double cg = result.cgInches;
    const double total = result.totalWeightLbs;
    layout.drawing(axisLeft + chartWidth, axisBottom + chartHeight, [&](QPainter& painter) {
        // The plot sits right of the weight figures and above the arm figures.
        painter.translate(axisLeft, axisBottom);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(chartFrameColor), 0.75, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawRect(QRectF(0, 0, chartWidth, chartHeight));
        // A value that is not a number has no place on the drawing; the frame stays.
        if (!arm.isUsable() || !weight.isUsable()) {
            return;
        }
        const auto map = [&](double a, double w) {
            return QPointF((a - arm.min) / (arm.max - arm.min) * chartWidth, (w - weight.min) / (weight.max - weight.min) * chartHeight);
        };
        drawAxes(painter, arm.min, arm.max, weight.min, weight.max);
        QPainterPath polygon;
        polygon.moveTo(map(envelope.front().armInches, envelope.front().weightLbs));
        for (size_t i = 1; i < envelope.size(); ++i) {
            polygon.lineTo(map(envelope[i].armInches, envelope[i].weightLbs));
        }
        polygon.closeSubpath();
        painter.fillPath(polygon, QColor::fromRgba(envelopeFillColor));
        painter.strokePath(polygon, QPen(QColor::fromRgba(PdfLayout::textColor), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));

        if (!std::isfinite(cg) || !std::isfinite(total)) {
            return;
        }
        const QPointF point = map(cg, total);
        painter.setPen(QPen(QColor::fromRgba(verdict), 0.9, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(point.x() - 7, point.y()), QPointF(point.x() + 7, point.y()));
        painter.drawLine(QPointF(point.x(), point.y() - 7), QPointF(point.x(), point.y() + 7));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(verdict));
        painter.drawEllipse(point, 2.5, 2.5);
    });

    layout.space(4);
    layout.text(QStringLiteral("Arm ") + wbFixed(arm.min, 1) + QLatin1Char('-') + wbFixed(arm.max, 1) +
                    QStringLiteral(" in (horizontal), weight ") + wbFixed(weight.min, 0) + QLatin1Char('-') + wbFixed(weight.max, 0) +
                    QStringLiteral(" lbs (vertical). Crosshair marks the computed CG."),
                captionStyle);
}

} // namespace qm
