/*
 * Draws an overlay's colour legend by hand: a bar at the top, a row of labels below it and, when a
 * unit is set, a caption line. The overlay and the optional ramp are taken at construction and not
 * changed here, so a paint works from them and the current width. sizeHint adds up the same height
 * constants that paintEvent places its rows with, so the two must change together.
 */
#include "presentation/weather_overlays/weather_overlay_legend.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace qm {
namespace {

constexpr int kLegendBarHeight = 8;
constexpr int kLegendGap = 2;
constexpr int kLegendLineHeight = 11;
constexpr QRgb kLegendLabelColor = 0xFF64748B;
constexpr QRgb kLegendCaptionColor = 0xFF94A3B8;

} // namespace

WeatherOverlayLegend::WeatherOverlayLegend(WeatherOverlay overlay, std::optional<QGradientStops> ramp, QWidget* parent)
    : QWidget(parent), m_overlay(std::move(overlay)), m_ramp(std::move(ramp))
{
    setObjectName(QStringLiteral("key_overlay_legend_") + m_overlay.id);
    m_labelFont.setPixelSize(8);
    m_captionFont.setPixelSize(8);
    m_captionFont.setWeight(QFont::DemiBold);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(m_overlay.attribution);
}

QStringList WeatherOverlayLegend::labels() const
{
    QStringList out;
    for (const WeatherOverlayLegendStop& stop : m_overlay.legendStops) {
        out << stop.label;
    }
    return out;
}

// A non-empty ramp wins over the stops. Otherwise the stops' colours are spread evenly: five stops
// land at 0, 0.25, 0.5, 0.75 and 1. A single stop sits at 0, which avoids dividing by n - 1 = 0.
QGradientStops WeatherOverlayLegend::gradientStops() const
{
    if (m_ramp && !m_ramp->isEmpty()) {
        return *m_ramp;
    }
    QGradientStops stops;
    const auto& legend = m_overlay.legendStops;
    const int n = static_cast<int>(legend.size());
    for (int i = 0; i < n; ++i) {
        stops.append({n == 1 ? 0.0 : static_cast<double>(i) / (n - 1), QColor::fromRgba(legend[static_cast<std::size_t>(i)].colorArgb)});
    }
    return stops;
}

// Without a caption the height is 8 + 2 + 11 + 4 = 25 px, with one 36 px. minimumSizeHint takes
// its height from here.
QSize WeatherOverlayLegend::sizeHint() const
{
    int height = kLegendBarHeight + kLegendGap + kLegendLineHeight;
    if (!m_overlay.legendUnit.isEmpty()) {
        height += kLegendLineHeight;
    }
    return {200, height + 4};
}

void WeatherOverlayLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const auto& legend = m_overlay.legendStops;
    const int n = static_cast<int>(legend.size());
    const QRect bar(0, 0, w, kLegendBarHeight);
    if (n > 0) {
        if (m_overlay.legendIsGradient) {
            QLinearGradient gradient(bar.topLeft(), bar.topRight());
            gradient.setStops(gradientStops());
            p.fillRect(bar, gradient);
        } else {
            for (int i = 0; i < n; ++i) {
                // Both edges come from the same formula, so cells meet without gaps and the last
                // ends at w: 200 px with three stops gives edges 0, 66, 133 and 200.
                const int x0 = w * i / n;
                const int x1 = w * (i + 1) / n;
                p.fillRect(QRect(x0, 0, x1 - x0, kLegendBarHeight), QColor::fromRgba(legend[static_cast<std::size_t>(i)].colorArgb));
            }
        }
    }
    // Labels: first at the left edge, last at the right edge, the rest spread evenly between.
    p.setFont(m_labelFont);
    p.setPen(QColor::fromRgba(kLegendLabelColor));
    const QFontMetrics metrics(m_labelFont);
    const int top = kLegendBarHeight + kLegendGap;
    int total = 0;
    std::vector<int> widths;
    for (const WeatherOverlayLegendStop& stop : legend) {
        widths.push_back(metrics.horizontalAdvance(stop.label));
        total += widths.back();
    }
    if (n == 1) {
        p.drawText(QRect(0, top, w, kLegendLineHeight), Qt::AlignLeft | Qt::AlignVCenter, legend.front().label);
    } else if (n > 1) {
        // Labels that would touch get equal slots and are clipped to them.
        const bool fits = total + 4 * (n - 1) <= w;
        // The free width is shared between the labels: widths 20, 30 and 25 in 200 px leave 125,
        // so the gap is 62.5 and the last label starts at 175 and ends at 200. x stays a double so
        // that rounding does not add up.
        const double gap = fits ? static_cast<double>(w - total) / (n - 1) : 0.0;
        double x = 0;
        for (int i = 0; i < n; ++i) {
            const int slot = fits ? widths[static_cast<std::size_t>(i)] : w / n;
            const QRect cell(static_cast<int>(std::lround(x)), top, slot, kLegendLineHeight);
            p.save();
            p.setClipRect(cell);
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, legend[static_cast<std::size_t>(i)].label);
            p.restore();
            x += slot + gap;
        }
    }
    if (!m_overlay.legendUnit.isEmpty()) {
        p.setFont(m_captionFont);
        p.setPen(QColor::fromRgba(kLegendCaptionColor));
        const QFontMetrics captionMetrics(m_captionFont);
        p.drawText(QRect(0, top + kLegendLineHeight, w, kLegendLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
            captionMetrics.elidedText(m_overlay.legendUnit, Qt::ElideRight, w));
    }
}

} // namespace qm
