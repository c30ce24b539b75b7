#include "presentation/map/map_fuel_price_loader.h"

#include "core/log/app_logger.h"

#include <algorithm>

namespace qm {

MapFuelPriceLoader::MapFuelPriceLoader(MapLayerLoaderContext context) : m_context(std::move(context)) {}

MapFuelPriceLoader::~MapFuelPriceLoader()
{
    *m_alive = false;
}

LayerHealth MapFuelPriceLoader::health() const
{
    if (m_error) {
        return LayerHealth::error;
    }
    return m_loading && m_prices.empty() ? LayerHealth::loading : LayerHealth::ok;
}

void MapFuelPriceLoader::load()
{
    // One load at a time; a chip tapped meanwhile is picked up when this one ends.
    if (m_loading) {
        return;
    }
    m_loading = true;
    m_error = false;
    m_context.notify();
    fetch();
}

QCoro::Task<void> MapFuelPriceLoader::fetch()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString fuelType = m_context.settings.fuelPriceType;
    MapLayerConnections& connections = m_context.connections;
    std::vector<MapFuelPrice> records;
    bool failed = false;
    try {
        QHash<QString, double> prices;
        if (connections.cheapestFuelPrices) {
            auto query = connections.cheapestFuelPrices(fuelType);
            prices = co_await std::move(query);
        }
        if (!*alive) {
            co_return;
        }
        if (!prices.isEmpty() && connections.airportLocations) {
            QSet<QString> ids;
            for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
                ids.insert(it.key());
            }
            auto lookup = connections.airportLocations(ids);
            const QHash<QString, LatLng> locations = co_await std::move(lookup);
            if (!*alive) {
                co_return;
            }
            for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
                if (const auto location = locations.constFind(it.key()); location != locations.cend()) {
                    records.push_back({it.key(), *location, it.value()});
                }
            }
            std::sort(records.begin(), records.end(), [](const MapFuelPrice& a, const MapFuelPrice& b) { return a.airportId < b.airportId; });
        }
    } catch (const std::exception& error) {
        if (!*alive) {
            co_return;
        }
        AppLogger::debug(QStringLiteral("MapScreen"), QStringLiteral("Error loading fuel prices: ") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (!*alive) {
        co_return;
    }
    m_loading = false;
    if (fuelType != m_context.settings.fuelPriceType) {
        // The pilot chose the other fuel while this one loaded: its prices are not shown under
        // that chip; the chosen fuel loads now.
        load();
        co_return;
    }
    if (failed) {
        m_error = true;
    } else {
        m_prices = std::move(records);
    }
    m_context.notify();
}

} // namespace qm
