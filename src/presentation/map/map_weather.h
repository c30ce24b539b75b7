#pragma once

#include "domain/preferences/user_preferences.h"
#include "domain/weather/metar.h"
#include "presentation/map/map_layer_connections.h"
#include "presentation/map/map_layer_inputs.h"
#include "domain/weather/metar_overlay_type.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class Clock;
class WeatherBloc;
class WeatherRepository;

// The map's own weather holder (its refresh timer off: the map's 120 s tick reloads the visible
// area instead). The layer controller's rules ask it for METARs, winds, PIREPs and SIGMETs through
// the layer connections; its states become the METAR overlay, the PIREP markers, the SIGMET
// shapes and the health the layers panel reads.
class MapWeather : public QObject {
    Q_OBJECT
public:
    MapWeather(std::unique_ptr<WeatherRepository> repository, Clock& clock, QObject* parent = nullptr);
    // Closes the holder: answers still out are dropped.
    ~MapWeather() override;

    WeatherBloc& bloc() const { return *m_bloc; }

    // Points the weather group of the connections at this holder.
    void connect(MapLayerConnections& connections);
    // The holder's statuses as the layer health rules read them.
    void writeHolderStates(MapHolderStates& holders) const;
    // SIGMETs, PIREPs and the METAR overlay of the chosen type into the inputs. Lists that did not
    // change keep their objects, so the stack reuses what it drew. With a sampled station set only
    // its stations are drawn (all of them when none of the loaded ones is in it).
    void writeInputs(MapLayerInputs& inputs, std::optional<MetarOverlayType> metarType, TemperatureUnits units,
                     const std::function<void(const Metar&)>& onMetarTap, const std::optional<QSet<QString>>& significantStations = {});

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<WeatherBloc> m_bloc;
    std::shared_ptr<const std::vector<Sigmet>> m_sigmets;
    std::shared_ptr<const std::vector<Pirep>> m_pireps;
    std::shared_ptr<MapLayer> m_metarLayer;
    // What the METAR layer was built from.
    std::vector<Metar> m_metarsDrawn;
    std::optional<MetarOverlayType> m_metarTypeDrawn;
    TemperatureUnits m_unitsDrawn = TemperatureUnits::c;
};

} // namespace qm
