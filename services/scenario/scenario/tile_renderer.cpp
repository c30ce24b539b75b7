#include "scenario/tile_renderer.h"

#include <QBuffer>
#include <QImage>

#include <array>
#include <cmath>
#include <numbers>

namespace qm::services {
namespace {

constexpr double kOriginShift = 20037508.342789244;

double latitudeOf(double y) { return (2 * std::atan(std::exp(y / kOriginShift * std::numbers::pi)) - std::numbers::pi / 2) * 180 / std::numbers::pi; }

double longitudeOf(double x) { return x / kOriginShift * 180; }

double yOf(double latitude) { return std::log(std::tan((90 + latitude) * std::numbers::pi / 360)) / std::numbers::pi * kOriginShift; }

unsigned echoTopColour(double feet)
{
    if (std::isnan(feet)) {
        return 0;
    }
    static constexpr std::array<std::pair<double, unsigned>, 6> kBands{
        {{20000, 0xC000C8FFu}, {25000, 0xC000A000u}, {30000, 0xC0FFFF00u}, {35000, 0xC0FF9000u}, {40000, 0xC0FF0000u}, {45000, 0xC0FF00FFu}}};
    unsigned colour = 0xC000C8FFu;
    for (const auto& [from, argb] : kBands) {
        if (feet >= from) {
            colour = argb;
        }
    }
    return colour;
}

// Cloud seen from above: brighter the more of the sky it covers; in infrared also the colder
// (higher) its top.
unsigned cloudColour(const WeatherModel& model, int hour, double lat, double lon, bool infrared)
{
    const SurfaceWeather& w = model.cell(hour, static_cast<int>(std::lround((model.region().north - lat) / model.region().step)),
                                          static_cast<int>(std::lround((lon - model.region().west) / model.region().step)));
    const double cover = std::max(w.cloudOctas, w.upperOctas) / 8;
    if (cover <= 0) {
        return 0;
    }
    double top = std::isnan(w.upperBaseFt) ? w.cloudBaseFt + 2000 : w.upperBaseFt + 3000;
    if (!std::isnan(w.echoTopFt)) {
        top = std::max(top, w.echoTopFt);
    }
    const double brightness = infrared ? std::clamp(0.35 + top / 45000, 0.35, 1.0) : std::clamp(0.6 + 0.4 * cover, 0.0, 1.0);
    const auto level = static_cast<unsigned>(std::lround(255 * brightness));
    const auto alpha = static_cast<unsigned>(std::lround(220 * cover));
    return alpha << 24 | level << 16 | level << 8 | level;
}

// The flight category a ceiling or a visibility alone gives, in the legend's colours.
unsigned categoryColour(double value, double lifr, double ifr, double mvfr)
{
    if (std::isnan(value)) {
        return 0;
    }
    return value < lifr ? 0xB4FF00FFu : value < ifr ? 0xB4FF1744u : value <= mvfr ? 0xB42979FFu : 0x7800E676u;
}

} // namespace

MercatorBox MercatorBox::ofTile(int z, int x, int y)
{
    const double size = 2 * kOriginShift / std::exp2(z);
    const double minX = -kOriginShift + x * size;
    const double maxY = kOriginShift - y * size;
    return {minX, maxY - size, minX + size, maxY};
}

std::optional<ImageryLayer> TileRenderer::layerNamed(const QString& name)
{
    if (name == QLatin1String("composite") || name == QLatin1String("radar") || name == QLatin1String("rain") || name.contains(QLatin1String("refd"))
        || name.contains(QLatin1String("n0q"))) {
        return ImageryLayer::reflectivity;
    }
    if (name.contains(QLatin1String("echo_tops")) || name.contains(QLatin1String("eet"))) {
        return ImageryLayer::echoTops;
    }
    if (name.contains(QLatin1String("satellite_ir")) || name.contains(QLatin1String("_ir"))) {
        return ImageryLayer::satelliteInfrared;
    }
    if (name.contains(QLatin1String("satellite_visible")) || name.contains(QLatin1String("_vis"))) {
        return ImageryLayer::satelliteVisible;
    }
    if (name == QLatin1String("ceiling")) {
        return ImageryLayer::ceiling;
    }
    if (name == QLatin1String("visibility")) {
        return ImageryLayer::visibility;
    }
    return std::nullopt;
}

double TileRenderer::minimumEchoDbz()
{
    static const double dbz = WeatherModel::reflectivityFromRate(0.25);
    return dbz;
}

unsigned TileRenderer::reflectivityColour(double dbz)
{
    if (!(dbz >= minimumEchoDbz())) {
        return 0;
    }
    unsigned colour = kReflectivityBands.front().second;
    for (const auto& [from, argb] : kReflectivityBands) {
        if (dbz >= from) {
            colour = argb;
        }
    }
    return colour;
}

unsigned TileRenderer::reflectivityColourOfRate(double mmPerHour)
{
    // The bands' lower edges as rain rates, once: a tile then compares rates, with no logarithm
    // and power per pixel (they were most of a tile's drawing time).
    static const std::array<double, kReflectivityBands.size()> kRates = [] {
        std::array<double, kReflectivityBands.size()> rates{};
        for (std::size_t i = 0; i < rates.size(); ++i) {
            // Marshall-Palmer turned round: R = (Z / 200)^(1 / 1.6).
            rates[i] = std::pow(std::pow(10.0, kReflectivityBands[i].first / 10) / 200, 1 / 1.6);
        }
        return rates;
    }();
    if (!(mmPerHour >= 0.25)) {
        return 0;
    }
    unsigned colour = kReflectivityBands.front().second;
    for (std::size_t i = 0; i < kRates.size(); ++i) {
        if (mmPerHour >= kRates[i]) {
            colour = kReflectivityBands[i].second;
        }
    }
    return colour;
}

QByteArray TileRenderer::render(const WeatherModel& model, int hour, ImageryLayer layer, const MercatorBox& box, int width, int height)
{
    // The layers of a few colours go out as palette images: smaller, and far quicker to encode.
    const bool satellite = layer == ImageryLayer::satelliteInfrared || layer == ImageryLayer::satelliteVisible;
    QImage image(width, height, satellite ? QImage::Format_ARGB32 : QImage::Format_Indexed8);
    QList<QRgb> palette{0};
    image.fill(0);
    const auto colourAt = [&](double lat, double lon) -> unsigned {
        switch (layer) {
        case ImageryLayer::reflectivity: {
            const double rate = model.field(hour, lat, lon, &SurfaceWeather::precipMmH);
            return reflectivityColourOfRate(rate);
        }
        case ImageryLayer::echoTops:
            return echoTopColour(model.field(hour, lat, lon, &SurfaceWeather::echoTopFt));
        case ImageryLayer::satelliteInfrared:
        case ImageryLayer::satelliteVisible:
            return cloudColour(model, hour, lat, lon, layer == ImageryLayer::satelliteInfrared);
        case ImageryLayer::ceiling:
            return categoryColour(model.field(hour, lat, lon, &SurfaceWeather::ceilingFt), 500, 1000, 3000);
        case ImageryLayer::visibility:
            return categoryColour(model.field(hour, lat, lon, &SurfaceWeather::visibilitySm), 1, 3, 5);
        }
        return 0;
    };
    const ScenarioRegion& region = model.region();
    const double north = latitudeOf(box.maxY), south = latitudeOf(box.minY);
    const double west = longitudeOf(box.minX), east = longitudeOf(box.maxX);
    if (north >= region.south && south <= region.north && east >= region.west && west <= region.east) {
        const double regionTop = yOf(region.north), regionBottom = yOf(region.south);
        for (int py = 0; py < height; ++py) {
            const double y = box.maxY - (py + 0.5) * (box.maxY - box.minY) / height;
            if (y > regionTop || y < regionBottom) {
                continue;
            }
            const double lat = latitudeOf(y);
            uchar* line = image.scanLine(py);
            for (int px = 0; px < width; ++px) {
                const double lon = longitudeOf(box.minX + (px + 0.5) * (box.maxX - box.minX) / width);
                if (lon < region.west || lon > region.east) {
                    continue;
                }
                const unsigned colour = colourAt(lat, lon);
                if (satellite) {
                    reinterpret_cast<unsigned*>(line)[px] = colour;
                    continue;
                }
                qsizetype index = palette.indexOf(colour);
                if (index < 0) {
                    palette.append(colour);
                    index = palette.size() - 1;
                }
                line[px] = static_cast<uchar>(index);
            }
        }
    }
    if (!satellite) {
        image.setColorTable(palette);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace qm::services
