#pragma once

#include <QGradientStops>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One palette stop: a value (feet for ceiling, statute miles for visibility) and its ARGB colour.
struct CloudVisPaletteStop {
    double value = 0.0;
    quint32 argb = 0;
};

// Flight-category colours: magenta LIFR, red IFR, blue MVFR, green VFR. Ceilings fade out between
// 10,000 and 12,000 ft; visibilities of 10 SM and more are a translucent green.
const std::vector<CloudVisPaletteStop>& ceilingPalette();
const std::vector<CloudVisPaletteStop>& visibilityPalette();

// The colour of a value: the end colours beyond the ends, else the blend of the two stops around.
quint32 sampleCloudVisPalette(const std::vector<CloudVisPaletteStop>& stops, double value);
// Each channel (alpha too) round(a + (b - a) t), halves away from zero.
quint32 lerpCloudVisArgb(quint32 a, quint32 b, double t);

// A palette as a legend ramp: the stops' colours and their positions from 0 to 1.
struct CloudVisLegendGradient {
    std::vector<quint32> colors;
    std::vector<double> positions;
    QGradientStops toGradientStops() const;
};
CloudVisLegendGradient cloudVisLegendGradient(const std::vector<CloudVisPaletteStop>& stops);
// The ceiling ramp for "cloud_bases", the visibility ramp for "visibility", else none.
std::optional<CloudVisLegendGradient> cloudVisLegendGradientFor(const QString& overlayId);

} // namespace qm
