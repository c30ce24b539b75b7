#include "presentation/map/map_layer_settings.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"

namespace qm {
namespace {

const QString kLayerPrefsLog = QStringLiteral("MapScreen");

// The layer switches are written off the UI thread; a write that failed is logged when it ends.
QCoro::Task<void> logFailedWrite(QCoro::Task<bool> saving, QString key)
{
    const bool written = co_await std::move(saving);
    if (!written) {
        AppLogger::debug(kLayerPrefsLog, QStringLiteral("Could not store ") + key);
    }
}

} // namespace

MapLayerSettings MapLayerPreferences::restore(const std::vector<MapOverlayInfo>& overlays)
{
    MapLayerSettings s;
    MapLayerSwitches& on = s.switches;
    const auto flag = [this](const char* key, bool fallback) {
        return m_store.getBool(QString::fromLatin1(key)).value_or(fallback);
    };
    on.showWeatherRadar = flag("show_weather_radar", false);
    on.showAdsbRadar = flag("show_adsb_radar", false);
    on.showBreadcrumbs = flag("show_breadcrumbs", true);
    on.showTrackVector = flag("show_track_vector", true);

    const QString metarKey = QStringLiteral("metar_overlay_type");
    if (const std::optional<QString> stored = m_store.getString(metarKey)) {
        // A name that matches none leaves the layer off and the stored text as it is.
        s.setMetarOverlayType(enumFromStored<MetarOverlayType>(*stored));
    } else if (flag("show_flight_categories", false)) {
        s.setMetarOverlayType(MetarOverlayType::flightCategories);
        logFailedWrite(m_store.setStringOffThread(metarKey, storedText(MetarOverlayType::flightCategories)), metarKey);
    } else {
        s.setMetarOverlayType(std::nullopt);
    }

    on.showTraffic = flag("show_traffic", false);
    on.showTfrs = flag("show_tfrs", false);
    on.showAirspace = flag("show_airspace", true);
    on.showSua = flag("show_sua", false);
    on.showObstacles = flag("show_obstacles", false);
    on.declutterObstacles = flag("declutter_obstacles", false);
    on.showUserWaypoints = flag("show_user_waypoints", true);
    on.showSigmets = flag("show_sigmets", false);
    on.sigmetOpacity = m_store.getDouble(QStringLiteral("sigmet_opacity")).value_or(0.4);
    on.showPireps = flag("show_pireps", false);
    on.showInfoBoxes = flag("show_info_boxes", false);
    on.showTerrain = flag("show_terrain", false);
    on.showFuelPrices = flag("show_fuel_prices", false);
    s.fuelPriceType = m_store.getString(QStringLiteral("fuel_price_type")).value_or(QStringLiteral("100LL"));

    for (const MapOverlayInfo& overlay : overlays) {
        s.overlayEnabled.insert(overlay.id, m_store.getBool(overlayEnabledKey(overlay.id)).value_or(false));
        s.overlayOpacity.insert(overlay.id, m_store.getDouble(overlayOpacityKey(overlay.id)).value_or(overlay.defaultOpacity));
    }
    s.windLevel = windLevelFromApiValue(m_store.getString(QStringLiteral("wind_level")).value_or(QStringLiteral("10m")));
    s.convectiveOn = flag("show_convective", false);
    s.forecastRadarOn = flag("show_forecast_radar", false);
    return s;
}

void MapLayerPreferences::saveLayerState(const QString& key, bool value)
{
    logFailedWrite(m_store.setBoolOffThread(key, value), key);
}

void MapLayerPreferences::saveMetarOverlayState(std::optional<MetarOverlayType> type)
{
    const QString key = QStringLiteral("metar_overlay_type");
    logFailedWrite(type ? m_store.setStringOffThread(key, storedText(*type)) : m_store.removeOffThread(key), key);
}

void MapLayerPreferences::saveOverlayOpacity(const QString& id, const QHash<QString, double>& opacities)
{
    logFailedWrite(m_store.setDoubleOffThread(overlayOpacityKey(id), opacities.value(id, 0.7)), overlayOpacityKey(id));
}

void MapLayerPreferences::saveSigmetOpacity(double opacity)
{
    logFailedWrite(m_store.setDoubleOffThread(QStringLiteral("sigmet_opacity"), opacity), QStringLiteral("sigmet_opacity"));
}

void MapLayerPreferences::saveFuelPriceType(const QString& type)
{
    logFailedWrite(m_store.setStringOffThread(QStringLiteral("fuel_price_type"), type), QStringLiteral("fuel_price_type"));
}

void MapLayerPreferences::saveWindLevel(WindLevel level)
{
    logFailedWrite(m_store.setStringOffThread(QStringLiteral("wind_level"), storedText(level)), QStringLiteral("wind_level"));
}

bool MapLayerPreferences::adsbAutoConnect() const
{
    return m_store.getBool(QStringLiteral("adsb_auto_connect")).value_or(true);
}

} // namespace qm
