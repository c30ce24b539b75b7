#pragma once

#include "scenario/weather_model.h"

#include <QByteArray>
#include <QString>

#include <array>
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
    // The same colour straight from a rain rate (mm/h), as the tiles draw it.
    static unsigned reflectivityColourOfRate(double mmPerHour);
    // The lightest reflectivity drawn: the rain a station reports as light rain.
    static double minimumEchoDbz();

private:
    // Radar colours from each band's lower edge in dBZ.
    static constexpr std::array<std::pair<double, unsigned>, 11> kReflectivityBands{{{0, 0xB402FD02u}, {20, 0xBE01C501u}, {30, 0xC8008E00u},
        {35, 0xD2FDF802u}, {40, 0xDCE5BC00u}, {45, 0xE6FD9500u}, {50, 0xF0FD0000u}, {55, 0xF0D40000u}, {60, 0xF0BC0000u}, {65, 0xF0F800FDu},
        {70, 0xF09854C6u}}};
};

} // namespace qm::services
