#include "presentation/weight_balance/wb_envelope_painter.h"

#include "domain/common/axis_ticks.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

void padEnvelopeRange(double& lo, double& hi)
{
    double pad = (hi - lo) * 0.05;
    if (!(pad > 0)) {
        pad = std::max(std::abs(lo) * 0.05, 1.0);
    }
    lo -= pad;
    hi += pad;
}

} // namespace

WBEnvelopePainter::Ranges WBEnvelopePainter::rangesOf(const std::vector<CGEnvelopePoint>& envelope)
{
    Ranges r;
    if (envelope.empty()) {
        return r;
    }
    r.x0 = r.x1 = envelope.front().armInches;
    r.y0 = r.y1 = envelope.front().weightLbs;
    for (const CGEnvelopePoint& p : envelope) {
        r.x0 = std::min(r.x0, p.armInches);
        r.x1 = std::max(r.x1, p.armInches);
        r.y0 = std::min(r.y0, p.weightLbs);
        r.y1 = std::max(r.y1, p.weightLbs);
    }
    padEnvelopeRange(r.x0, r.x1);
    padEnvelopeRange(r.y0, r.y1);
    return r;
}

double WBEnvelopePainter::niceStep(double range) { return AxisTicks::niceStep(range); }

std::vector<double> WBEnvelopePainter::gridValues(double from, double to, double step) { return AxisTicks::values(from, to, step); }

void WBEnvelopePainter::paint(QPainter& painter, QSizeF size) const
{
    if (envelope.size() < 3) {
        return;
    }
    const double w = size.width();
    const double h = size.height();
    const Ranges r = rangesOf(envelope);
    const double plotW = w - marginLeft - marginRight;
    const double plotH = h - marginTop - marginBottom;
    const auto mapX = [&](double arm) { return (arm - r.x0) / (r.x1 - r.x0) * plotW + marginLeft; };
    const auto mapY = [&](double weight) { return (1 - (weight - r.y0) / (r.y1 - r.y0)) * plotH + marginTop; };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Grid and tick labels.
    QColor gridColor = QColor::fromRgba(0xFF9E9E9E);
    gridColor.setAlphaF(0.2);
    QFont tickFont = painter.font();
    tickFont.setPixelSize(10);
    painter.setFont(tickFont);
    const QFontMetricsF tickMetrics(tickFont);
    for (double weight : gridValues(r.y0, r.y1, niceStep(r.y1 - r.y0))) {
        const double y = mapY(weight);
        painter.setPen(QPen(gridColor, 0.5));
        painter.drawLine(QPointF(marginLeft, y), QPointF(w - marginRight, y));
        const QString text = QString::number(static_cast<long long>(std::trunc(weight)));
        const double tw = tickMetrics.horizontalAdvance(text);
        painter.setPen(labelColor);
        painter.drawText(QRectF(marginLeft - 4 - tw, y - tickMetrics.height() / 2, tw, tickMetrics.height()), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    for (double arm : gridValues(r.x0, r.x1, niceStep(r.x1 - r.x0))) {
        const double x = mapX(arm);
        painter.setPen(QPen(gridColor, 0.5));
        painter.drawLine(QPointF(x, marginTop), QPointF(x, h - marginBottom));
        const QString text = QString::number(arm, 'f', 1);
        const double tw = tickMetrics.horizontalAdvance(text);
        painter.setPen(labelColor);
        painter.drawText(QRectF(x - tw / 2, h - marginBottom + 4, tw, tickMetrics.height()), Qt::AlignCenter, text);
    }

    // The envelope, closed from the last vertex to the first.
    QPainterPath path;
    path.moveTo(mapX(envelope.front().armInches), mapY(envelope.front().weightLbs));
    for (std::size_t i = 1; i < envelope.size(); ++i) {
        path.lineTo(mapX(envelope[i].armInches), mapY(envelope[i].weightLbs));
    }
    path.closeSubpath();
    QColor fill = QColor::fromRgba(0xFF4CAF50);
    fill.setAlphaF(0.15);
    painter.fillPath(path, fill);
    QColor outline = QColor::fromRgba(0xFF4CAF50);
    outline.setAlphaF(0.7);
    painter.setPen(QPen(outline, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);

    // The loaded point, drawn where it maps even outside the ranges.
    if (currentCg && currentWeight) {
        const double x = mapX(*currentCg);
        const double y = mapY(*currentWeight);
        const QColor point = QColor::fromRgba(isWithinEnvelope ? 0xFF4CAF50 : 0xFFF44336);
        QColor halo = point;
        halo.setAlphaF(0.3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(QPointF(x, y), 12, 12);
        painter.setBrush(point);
        painter.drawEllipse(QPointF(x, y), 6, 6);
        QColor cross = point;
        cross.setAlphaF(0.5);
        painter.setPen(QPen(cross, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(x, marginTop), QPointF(x, h - marginBottom));
        painter.drawLine(QPointF(marginLeft, y), QPointF(w - marginRight, y));
    }

    // Axis titles.
    QFont axisFont = painter.font();
    axisFont.setPixelSize(11);
    axisFont.setWeight(QFont::Medium);
    painter.setFont(axisFont);
    painter.setPen(labelColor);
    const QFontMetricsF axisMetrics(axisFont);
    const QString across = QStringLiteral("CG Arm (inches)");
    const double acrossW = axisMetrics.horizontalAdvance(across);
    painter.drawText(QRectF(marginLeft + plotW / 2 - acrossW / 2, h - 14, acrossW, axisMetrics.height()), Qt::AlignCenter, across);
    const QString up = QStringLiteral("Weight (lbs)");
    const double upW = axisMetrics.horizontalAdvance(up);
    // At the widget's edge: the weight labels of wide fonts reach further left than 12.
    painter.translate(2, marginTop + plotH / 2);
    painter.rotate(-90);
    painter.drawText(QRectF(-upW / 2, 0, upW, axisMetrics.height()), Qt::AlignCenter, up);
    painter.restore();
}

} // namespace qm
