#pragma once

#include "scenario/weather_model.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qm::services {

// The imagery layers, each drawn from one of the scenario's fields.
enum class ImageryLayer { reflectivity, echoTops, satelliteInfrared, satelliteVisible, ceiling, visibility };

// Web-Mercator bounds in metres (EPSG:3857), as a WMS request or a z/x/y tile gives them.
struct MercatorBox {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    static MercatorBox ofTile(int z, int x, int y);
};

// Draws the scenario's precipitation, echo tops and clouds as transparent PNG tiles.
class TileRenderer {
public:
    // The layer a WMS layer name or tile path stands for.
    static std::optional<ImageryLayer> layerNamed(const QString& name);
    static QByteArray render(const WeatherModel& model, int hour, ImageryLayer layer, const MercatorBox& box, int width, int height);
    // The colour of a reflectivity, 0 (transparent) below the lightest rain.
    static unsigned reflectivityColour(double dbz);
    // The lightest reflectivity drawn: the rain a station reports as light rain.
    static double minimumEchoDbz();
};

} // namespace qm::services
