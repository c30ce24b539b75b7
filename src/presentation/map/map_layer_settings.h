#pragma once

#include "domain/weather/metar_overlay_type.h"
#include "domain/weather/wind_level.h"
#include "presentation/map/map_layer_inputs.h"
#include "presentation/map/map_overlay_info.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

class PreferencesStore;

// The map's layer switches and the values that go with them, as the device keeps them.
struct MapLayerSettings {
    MapLayerSwitches switches;
    // None: the METAR layer is off (switches.showMetars follows it).
    std::optional<MetarOverlayType> metarOverlayType;
    QString fuelPriceType = QStringLiteral("100LL");
    WindLevel windLevel = WindLevel::surface;
    // Per registry overlay id (the animated wind overlay is "wind").
    QHash<QString, bool> overlayEnabled;
    QHash<QString, double> overlayOpacity;
    // Kept by the outlook holder; restored here so the screen can switch them back on.
    bool convectiveOn = false;
    bool forecastRadarOn = false;

    bool overlayOn(const QString& id) const { return overlayEnabled.value(id, false); }
    void setMetarOverlayType(std::optional<MetarOverlayType> type)
    {
        metarOverlayType = type;
        switches.showMetars = type.has_value();
    }
};

// Reads the switches once at screen start (with the one legacy migration) and writes each
// change. Writes are not awaited by anyone: a failed write only leaves the file behind.
class MapLayerPreferences {
public:
    explicit MapLayerPreferences(PreferencesStore& store) : m_store(store) {}

    // Every key with its default; an absent "metar_overlay_type" with the legacy
    // "show_flight_categories" true becomes flight categories and is written back.
    MapLayerSettings restore(const std::vector<MapOverlayInfo>& overlays);

    void saveLayerState(const QString& key, bool value);
    // Removes "metar_overlay_type" when off, else writes the type's name.
    void saveMetarOverlayState(std::optional<MetarOverlayType> type);
    // The id's opacity, 0.7 when the map holds none for it.
    void saveOverlayOpacity(const QString& id, const QHash<QString, double>& opacities);
    void saveSigmetOpacity(double opacity);
    void saveFuelPriceType(const QString& type);
    void saveWindLevel(WindLevel level);
    // "adsb_auto_connect", absent counting as true.
    bool adsbAutoConnect() const;

    static QString overlayEnabledKey(const QString& id) { return QStringLiteral("show_overlay_") + id; }
    static QString overlayOpacityKey(const QString& id) { return QStringLiteral("overlay_opacity_") + id; }

private:
    PreferencesStore& m_store;
};

} // namespace qm
