#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qm {

// How an overlay follows the forecast timeline: its newest image whatever the offset, or one WMS
// layer per forecast step ("<layer>_<minutes as four digits>").
enum class OverlayTimeMode { latest, forecastLayerName };

// One legend cell: its label and colour (0xAARRGGBB).
struct WeatherOverlayLegendStop {
    QString label;
    quint32 colorArgb = 0;
    bool operator==(const WeatherOverlayLegendStop&) const = default;
};

// The forecast minutes that per-step WMS layers and the forecast radar exist for (the last is
// +18 h).
inline constexpr std::array<int, 13> radarFrameLadder{0, 30, 60, 90, 120, 180, 240, 300, 360, 480, 600, 720, 1080};

// One weather overlay of the map: where its imagery comes from, how it follows the timeline, how
// it is drawn and how its legend reads.
struct WeatherOverlay {
    QString id;
    QString name;
    // The weather API host's "/api/v1/wms-tiles/<id>?"; empty for overlays the app draws itself.
    QString wmsBaseUrl;
    QString layerName;
    OverlayTimeMode timeMode = OverlayTimeMode::latest;
    double defaultOpacity = 0.7;
    QString attribution;
    std::vector<WeatherOverlayLegendStop> legendStops;
    bool legendIsGradient = false;
    QString legendUnit;
    int displayOrder = 0;
    qint64 cacheTtlMs = 30 * 60 * 1000;
    // How often a latest-mode source publishes a new image.
    std::optional<qint64> refreshIntervalMs;
    // The last forecast minute the source covers; past it the last frame stays.
    std::optional<int> forecastLimitMinutes;
    int maxZoom = 10;
    bool isWms = false;

    bool operator==(const WeatherOverlay&) const = default;

    // The largest ladder rung not above the offset (0 below 0); none past 1080 minutes.
    static std::optional<int> snappedForecastMinutes(int offsetMinutes);
    // The WMS layer for an offset: the layer itself in latest mode; the per-step layer in
    // forecast mode, none past the ladder.
    std::optional<QString> layerForOffset(int offsetMinutes) const;
    // The layers panel's note when the offset runs past the overlay's forecast, or none.
    std::optional<QString> forecastLimitNote(int offsetMinutes) const;
};

} // namespace qm
