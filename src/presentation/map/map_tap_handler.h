#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/preferences/user_preferences.h"
#include "domain/weather/metar.h"
#include "presentation/location/location_state.h"
#include "presentation/map/map_hit_tests.h"
#include "presentation/map/map_layer_inputs.h"
#include "presentation/map/map_sheet_connections.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class FlightPlanBloc;
class MapLayerController;
class RegistryLocalDataSource;
class ShareService;

// Turns taps and long presses on the map into sheets. A tap on open ground tests, in order, TFRs,
// SIGMETs and AIRMETs, special-use then controlled airspace, and the convective outlook, and opens
// the sheet of the first hit; otherwise the weather point query when a grid overlay can answer.
// Marker taps (METAR, PIREP, obstacle, user waypoint, traffic) come straight to their show methods. A long
// press (or right click) opens the add-waypoint sheet for the point.
class MapTapHandler : public QObject {
    Q_OBJECT
public:
    struct Context {
        QWidget* screen = nullptr;
        const MapLayerInputs* inputs = nullptr;
        MapLayerController* layers = nullptr;
        const Clock* clock = nullptr;
        ShareService* share = nullptr;
        std::function<UserPreferences()> preferences;
        std::function<FlightPlanBloc*()> flightPlans;
        // The aircraft registry a traffic target's registration comes from (none: no registration rows).
        RegistryLocalDataSource* registry = nullptr;
    };

    MapTapHandler(Context context, MapSheetConnections sheets, QObject* parent = nullptr);
    ~MapTapHandler() override;

    MapSheetConnections& sheets() { return m_sheets; }

    void onMapTap(LatLng point);
    void onMapLongPress(LatLng point);

    void showMetarSheet(const Metar& metar);
    void showPirepDetail(const Pirep& pirep);
    void showObstacleDetail(const Obstacle& obstacle);
    void showUserWaypointActions(const UserWaypoint& waypoint);
    void showSigmetPicker(std::vector<Sigmet> sigmets);
    void showRiskAreaDetail(const ConvectiveRiskArea& area, const ConvectiveOutlook& outlook);
    // Opens once the registry has answered for the target.
    QCoro::Task<> showTrafficDetails(Traffic target, std::optional<double> ownAltitudeFt);

    bool hasQueryableWeatherAt(LatLng point) const;
    QCoro::Task<void> showWeatherPointQuery(LatLng point);
    QCoro::Task<void> saveUserWaypointAt(LatLng point);

    // "outside coverage", "clear / unlimited", or "2,300 ft AGL · MVFR" style readouts.
    static QString ceilingReadout(std::optional<double> ceilingFt, std::optional<double> visibilitySm);
    static QString visibilityReadout(std::optional<double> visibilitySm);
    // The rows the point query shows, gathered from the held grids and the point service.
    QCoro::Task<std::vector<std::pair<QString, QString>>> pointQueryRows(LatLng point);

private:
    // The parsed rings of one holder list, kept while the list is the same object.
    template <typename T>
    struct ShapeCache {
        std::shared_ptr<const std::vector<T>> list;
        MapHitTests::Shapes shapes;
        const MapHitTests::Shapes* shapesFor(const std::shared_ptr<const std::vector<T>>& current,
            MapHitTests::Shapes (*read)(const std::vector<T>&))
        {
            if (current != list) {
                list = current;
                shapes = list ? read(*list) : MapHitTests::Shapes{};
            }
            return &shapes;
        }
    };

    const LocationState& location() const { return m_context.inputs->location; }
    std::optional<LatLng> ownPosition() const;
    void noSheet(const char* what) const;

    Context m_context;
    MapSheetConnections m_sheets;
    ShapeCache<Tfr> m_tfrShapes;
    ShapeCache<Sigmet> m_sigmetShapes;
    ShapeCache<Airspace> m_suaShapes;
    ShapeCache<Airspace> m_airspaceShapes;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
