#pragma once

#include "domain/weather/weather_overlay.h"

#include <QGradientStops>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace qm {

// An overlay's legend under its row in the layers panel: an 8 px colour bar (one equal cell per
// stop, or one continuous ramp for a gradient legend), the stop labels from the left edge to the
// right edge, and the caption when the overlay has one.
class WeatherOverlayLegend : public QWidget {
public:
    // ramp: the stops of a gradient legend's colour ramp; none spreads the stops' colours evenly.
    explicit WeatherOverlayLegend(WeatherOverlay overlay, std::optional<QGradientStops> ramp = std::nullopt, QWidget* parent = nullptr);

    bool isGradient() const { return m_overlay.legendIsGradient; }
    int cellCount() const { return m_overlay.legendIsGradient ? 0 : static_cast<int>(m_overlay.legendStops.size()); }
    QStringList labels() const;
    QString caption() const { return m_overlay.legendUnit; }
    // The ramp drawn for a gradient legend.
    QGradientStops gradientStops() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WeatherOverlay m_overlay;
    std::optional<QGradientStops> m_ramp;
    QFont m_labelFont;
    QFont m_captionFont;
};

} // namespace qm
