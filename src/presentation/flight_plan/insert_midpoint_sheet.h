#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/waypoint_search_result.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace qm {

class AdaptiveSheet;
class WaypointSearchService;

// Where a point dragged out of a route leg is inserted: the dropped position itself ("Use GPS
// Coordinates") or one of the 15 airports, navaids and fixes nearest it ("SNAP TO NEARBY",
// distances always in nautical miles). The sheet changes no route: a tap calls its callback with
// the choice and the insert index, then closes. The coordinate tile works while the search runs;
// a failed search shows "No nearby waypoints found".
class InsertMidpointSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNearbyLimit = 15;

    using InsertCoordinate = std::function<void(const LatLng& position, int insertIndex)>;
    using InsertWaypoint = std::function<void(const WaypointSearchResult& result, int insertIndex)>;

    InsertMidpointSheet(LatLng position, int insertIndex, std::shared_ptr<WaypointSearchService> searchService,
                        InsertCoordinate onInsertCoordinate, InsertWaypoint onInsertWaypoint, QWidget* parent = nullptr);

    // Opens it through AdaptiveSheet as the map does after a drag: 0.45 of the height (0.25 to
    // 0.7) as a bottom sheet, at most 500 by 600 as a dialog. show() completes when it closes.
    static AdaptiveSheet* open(QWidget* context, LatLng position, int insertIndex, std::shared_ptr<WaypointSearchService> searchService,
                               InsertCoordinate onInsertCoordinate, InsertWaypoint onInsertWaypoint);
    static QCoro::Task<> show(QWidget* context, LatLng position, int insertIndex, std::shared_ptr<WaypointSearchService> searchService,
                              InsertCoordinate onInsertCoordinate, InsertWaypoint onInsertWaypoint);
    using QWidget::show;

    // "33.5000S  151.2500E": four decimals, the hemisphere letter, two blanks between.
    static QString formatCoordinate(const LatLng& position);

    bool isLoading() const { return m_loading; }
    const std::optional<QList<WaypointSearchResult>>& results() const { return m_results; }

Q_SIGNALS:
    // A choice was handed to its callback: the sheet around it closes.
    void inserted();

private:
    QCoro::Task<> loadNearby();
    void refreshResults();

    LatLng m_position;
    int m_insertIndex;
    std::shared_ptr<WaypointSearchService> m_searchService;
    InsertCoordinate m_onInsertCoordinate;
    InsertWaypoint m_onInsertWaypoint;
    std::optional<QList<WaypointSearchResult>> m_results;
    bool m_loading = true;
    bool m_done = false;

    QStackedWidget* m_area = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_listScroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
};

} // namespace qm
