/*
 * Builds the catalogue of map overlays and answers questions about it. The constructor fills the
 * list with the built-in entries, and registerWind adds the animated wind, which is absent until
 * then. The queries return copies, so callers cannot change the catalogue through them. The static
 * helpers do not touch the catalogue: they work on a list or count that the caller passes in.
 */
#include "domain/weather/weather_overlay_registry.h"

#include <algorithm>

namespace qm {
namespace {

constexpr qint64 kOverlayMinuteMs = 60 * 1000;

// The id is used twice, as the lookup key and as the last path segment of the tile address, so
// renaming one also changes the address requested. The host is joined to a path that begins with a
// slash, and the closing question mark leaves room for the query.
WeatherOverlay wmsEntry(const QString& host, const QString& id, const QString& name, const QString& layer, OverlayTimeMode mode,
    double opacity, int order, std::optional<qint64> refreshMinutes, int maxZoom, const QString& unit, const QString& attribution,
    std::vector<WeatherOverlayLegendStop> stops)
{
    WeatherOverlay o;
    o.id = id;
    o.name = name;
    o.wmsBaseUrl = host + QStringLiteral("/api/v1/wms-tiles/") + id + QLatin1Char('?');
    o.layerName = layer;
    o.timeMode = mode;
    o.defaultOpacity = opacity;
    o.attribution = attribution;
    o.legendStops = std::move(stops);
    o.legendIsGradient = false;
    o.legendUnit = unit;
    o.displayOrder = order;
    // Minutes become milliseconds: 20 gives 1200000. Without a value the interval stays unset, as
    // for the forecast rain.
    if (refreshMinutes) {
        o.refreshIntervalMs = *refreshMinutes * kOverlayMinuteMs;
    }
    o.maxZoom = maxZoom;
    o.isWms = true;
    return o;
}

// Leaves the tile address and layer name empty and isWms false, so these entries appear in
// overlays() but not in wmsOverlays() or renderable().
WeatherOverlay gridEntry(const QString& id, const QString& name, int order, const QString& unit, std::vector<WeatherOverlayLegendStop> stops)
{
    WeatherOverlay o;
    o.id = id;
    o.name = name;
    o.timeMode = OverlayTimeMode::forecastLayerName;
    o.defaultOpacity = 0.7;
    o.attribution = QStringLiteral("NWS NBM · via Quillmarsh weather service");
    o.legendStops = std::move(stops);
    o.legendIsGradient = true;
    o.legendUnit = unit;
    o.displayOrder = order;
    // This is 36 hours, twice the last ladder rung. Because it is set, forecastLimitNote uses it
    // instead of the ladder: at 2160 minutes there is no note, at 2161 it says "showing +36h".
    o.forecastLimitMinutes = 2160;
    o.maxZoom = 10;
    o.isWms = false;
    return o;
}

std::vector<WeatherOverlay> builtInOverlays(const QString& host)
{
    // Ids must stay unique, as byId returns the first match. Drawing follows the order numbers
    // rather than the position here; the gaps between them leave room for new entries.
    std::vector<WeatherOverlay> list;
    list.push_back(wmsEntry(host, QStringLiteral("satellite_ir"), QStringLiteral("Satellite (IR)"), QStringLiteral("goes_conus_ir"),
        OverlayTimeMode::latest, 0.75, 0, 20, 9, QStringLiteral("°C (cloud top)"), QStringLiteral("Iowa State Mesonet · NOAA GOES East"),
        {{QStringLiteral("warm/clear"), 0xFF1A1A1A}, {QStringLiteral("low cloud"), 0xFF6E6E6E}, {QStringLiteral("mid"), 0xFFBDBDBD},
            {QStringLiteral("high/cold"), 0xFFFFFFFF}, {QStringLiteral("coldest"), 0xFFFF4D4D}}));
    list.push_back(wmsEntry(host, QStringLiteral("satellite_visible"), QStringLiteral("Satellite (Visible)"), QStringLiteral("goes_conus_vis"),
        OverlayTimeMode::latest, 0.75, 1, 20, 9, QStringLiteral("daytime only"), QStringLiteral("Iowa State Mesonet · NOAA GOES East"),
        {{QStringLiteral("dark"), 0xFF101010}, {QStringLiteral("thin cloud"), 0xFF9E9E9E}, {QStringLiteral("bright cloud"), 0xFFFFFFFF}}));
    // "refd" is only the stem of the layer name; layerForOffset appends the step, so 120 minutes
    // asks for "refd_0120".
    list.push_back(wmsEntry(host, QStringLiteral("rain"), QStringLiteral("Rain / Storms (forecast)"), QStringLiteral("refd"),
        OverlayTimeMode::forecastLayerName, 0.7, 10, std::nullopt, 8, QStringLiteral("dBZ"), QStringLiteral("Iowa State Mesonet · NOAA HRRR"),
        {{QStringLiteral("5"), 0xFF00E676}, {QStringLiteral("20"), 0xFF00B0FF}, {QStringLiteral("35"), 0xFFFFEB3B},
            {QStringLiteral("45"), 0xFFFF9100}, {QStringLiteral("55"), 0xFFFF1744}, {QStringLiteral("65+"), 0xFFD500F9}}));
    // Cloud base and visibility use the same four colours for the same flight categories, so a
    // colour changed in one legend needs changing in the other.
    list.push_back(gridEntry(QStringLiteral("cloud_bases"), QStringLiteral("Cloud Base"), 20, QStringLiteral("ceiling (flight category)"),
        {{QStringLiteral("LIFR <500"), 0xFFFF00FF}, {QStringLiteral("IFR 500"), 0xFFFF1744}, {QStringLiteral("MVFR 1000"), 0xFF2979FF},
            {QStringLiteral("VFR 3000+"), 0xFF00E676}}));
    list.push_back(gridEntry(QStringLiteral("visibility"), QStringLiteral("Surface Visibility"), 21, QStringLiteral("visibility (flight category)"),
        {{QStringLiteral("LIFR <1"), 0xFFFF00FF}, {QStringLiteral("IFR 1-3"), 0xFFFF1744}, {QStringLiteral("MVFR 3-5"), 0xFF2979FF},
            {QStringLiteral("VFR 5+"), 0xFF00E676}}));
    list.push_back(wmsEntry(host, QStringLiteral("echo_tops"), QStringLiteral("Echo Tops (current)"), QStringLiteral("nexrad-eet-900913-conus"),
        OverlayTimeMode::latest, 0.7, 31, 10, 10, QStringLiteral("kft (storm top)"), QStringLiteral("Iowa State Mesonet · NWS NEXRAD (EET)"),
        {{QStringLiteral("10"), 0xFF00B0FF}, {QStringLiteral("25"), 0xFF00E676}, {QStringLiteral("35"), 0xFFFFEB3B},
            {QStringLiteral("45"), 0xFFFF9100}, {QStringLiteral("55+"), 0xFFFF1744}}));
    return list;
}

} // namespace

// The wind is neither WMS nor in forecast mode, so renderable() leaves it out and
// hasEnabledForecastOverlay() does not ask about it.
WeatherOverlay WeatherOverlayRegistry::windOverlay()
{
    WeatherOverlay o;
    o.id = windId;
    o.name = QStringLiteral("Wind (Animated)");
    o.timeMode = OverlayTimeMode::latest;
    o.defaultOpacity = 0.85;
    o.attribution = QStringLiteral("NOAA HRRR · via Quillmarsh weather service");
    o.legendStops = {{QStringLiteral("calm"), 0xFF4A90D9}, {QStringLiteral("20"), 0xFF52C41A}, {QStringLiteral("30"), 0xFFF1C40F},
        {QStringLiteral("50"), 0xFFF39C12}, {QStringLiteral("80"), 0xFFE74C3C}, {QStringLiteral("120+"), 0xFFD500F9}};
    o.legendUnit = QStringLiteral("kt");
    o.displayOrder = 40;
    o.maxZoom = 10;
    o.isWms = false;
    return o;
}

WeatherOverlayRegistry::WeatherOverlayRegistry(const QString& weatherApiHost) : m_overlays(builtInOverlays(weatherApiHost)) {}

void WeatherOverlayRegistry::registerWind()
{
    // Erasing before appending keeps a single wind entry however often this runs, and puts it
    // last.
    std::erase_if(m_overlays, [](const WeatherOverlay& o) { return o.id == windId; });
    m_overlays.push_back(windOverlay());
}

std::vector<WeatherOverlay> WeatherOverlayRegistry::wmsOverlays() const
{
    std::vector<WeatherOverlay> out;
    std::copy_if(m_overlays.begin(), m_overlays.end(), std::back_inserter(out), [](const WeatherOverlay& o) { return o.isWms; });
    return out;
}

std::vector<WeatherOverlay> WeatherOverlayRegistry::renderable() const
{
    // wmsOverlays() returns a copy, so sorting it leaves the catalogue order alone. The stable
    // sort keeps entries with equal order numbers in list order.
    std::vector<WeatherOverlay> out = wmsOverlays();
    std::stable_sort(out.begin(), out.end(), [](const WeatherOverlay& a, const WeatherOverlay& b) { return a.displayOrder < b.displayOrder; });
    return out;
}

std::optional<WeatherOverlay> WeatherOverlayRegistry::byId(const QString& id) const
{
    for (const WeatherOverlay& o : m_overlays) {
        if (o.id == id) {
            return o;
        }
    }
    return std::nullopt;
}

bool WeatherOverlayRegistry::hasEnabledForecastOverlay(const std::function<bool(const QString&)>& isEnabled) const
{
    return std::any_of(m_overlays.begin(), m_overlays.end(), [&isEnabled](const WeatherOverlay& o) {
        // The mode is tested before the callback, so latest-mode entries are not asked about. An
        // empty callback counts as nothing enabled; calling it would throw std::bad_function_call.
        return o.timeMode == OverlayTimeMode::forecastLayerName && isEnabled && isEnabled(o.id);
    });
}

int WeatherOverlayRegistry::weatherOverlayImageCacheSize(int enabledWmsOverlays)
{
    // Catches negative counts as well, which the formula below would turn into a size under 1000.
    if (enabledWmsOverlays <= 0) {
        return 1000;
    }
    // One overlay gives 1256 and four give 2024; a fifth adds nothing.
    return 1000 + 256 * std::min(enabledWmsOverlays, 4);
}

std::vector<WeatherOverlay> WeatherOverlayRegistry::chromeStatusOverlays(const std::vector<WeatherOverlay>& overlays)
{
    std::vector<WeatherOverlay> out;
    std::copy_if(overlays.begin(), overlays.end(), std::back_inserter(out), [](const WeatherOverlay& o) { return o.id != windId; });
    return out;
}

QStringList WeatherOverlayRegistry::erroredEnabledOverlayLabels(const std::vector<WeatherOverlay>& overlays,
    const std::function<bool(const QString&)>& isEnabled, const std::function<bool(const QString&)>& hasError)
{
    QStringList names;
    for (const WeatherOverlay& o : overlays) {
        // If either callback is empty the result is an empty list. hasError is asked only about
        // overlays that are switched on.
        if (isEnabled && hasError && isEnabled(o.id) && hasError(o.id)) {
            names << o.name;
        }
    }
    return names;
}

} // namespace qm
