#pragma once

#include "core/utils/lat_lng.h"
#include "data/flight_plan/route_string_resolver.h"
#include "domain/aviation/waypoint.h"
#include "domain/procedures/route_fit.h"
#include "domain/procedures/suggested_route.h"
#include "presentation/route/preview_map.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qm {

class RouteAdvisorLocalDataSource;

struct RouteAdvisorResult {
    SuggestedRoute route;
    std::vector<Waypoint> waypoints;
};

struct RouteAdvisorInputs {
    QString departureId;
    QString destinationId;
    LatLng departureLocation;
    LatLng destinationLocation;
    std::optional<int> cruiseAltitude;
    std::optional<double> cruiseSpeedKts;
    std::shared_ptr<RouteAdvisorLocalDataSource> routeDataSource;
    std::shared_ptr<RouteStringResolver> resolver;
    // The flight service's suggestions for the pair; never fails (an empty list instead).
    std::function<QCoro::Task<QList<SuggestedRoute>>()> loadFlightServiceRoutes;
    PreviewMapTiles tiles;
};

// The routes published or suggested for the route's two ends, by section (flight service, TEC,
// FAA preferred, coded departure), rated for the aircraft and altitude, each with a preview; a tap
// on a card applies its route. A database without route tables, or one that cannot be read, says
// so instead of spinning.
class RouteAdvisorSheet : public QWidget {
    Q_OBJECT
public:
    using Apply = std::function<void(RouteAdvisorResult)>;

    RouteAdvisorSheet(RouteAdvisorInputs inputs, Apply onApply, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<RouteAdvisorResult>> show(QWidget* context, RouteAdvisorInputs inputs);
    using QWidget::show;

    // "Partial preview — X1, X2 not plottable · filed route text is unaffected", or "Tap the route
    // to apply it" when every token resolved.
    static QString previewCaption(const QStringList& unresolved);

    bool isLoading() const { return m_loading; }
    bool hasRouteData() const { return m_hasRouteData; }
    bool localQueryFailed() const { return m_localFailed; }
    const QList<SuggestedRoute>& routes() const { return m_routes; }
    std::optional<int> expandedIndex() const { return m_expandedIndex; }
    RouteFit fit(const SuggestedRoute& route) const;
    bool allMismatch() const;

    void togglePreview(int index);
    QCoro::Task<> apply(SuggestedRoute route);

private:
    QCoro::Task<> load();
    QCoro::Task<> resolvePreview(int index, int serial);
    void rebuild();
    QWidget* card(int index);

    RouteAdvisorInputs m_inputs;
    Apply m_onApply;
    bool m_loading = true;
    bool m_hasRouteData = true;
    bool m_localFailed = false;
    bool m_applied = false;
    QList<SuggestedRoute> m_routes;
    std::optional<int> m_expandedIndex;
    std::optional<ResolvedRoute> m_preview;
    bool m_previewPending = false;
    int m_previewSerial = 0;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace qm
