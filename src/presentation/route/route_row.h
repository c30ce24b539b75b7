#pragma once

#include "core/utils/clock.h"
#include "domain/aviation/waypoint.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace qm {

class FlowLayout;
class IdentSuggestionsField;
class RouteWaypointChip;
class WaypointSearchService;

// What the route row hands back to the panel: every edit is a callback, the row owns no route.
struct RouteRowCallbacks {
    std::function<void()> onSwap;
    std::function<void()> onSearch;
    std::function<void(int index)> onWaypointTap;
    std::function<void(int index)> onRemoveWaypoint;
    std::function<void(int oldIndex, int newIndex)> onReorderWaypoints;
    std::function<void(int index, const Waypoint& waypoint)> onShowProcedures;
    std::function<void(int index)> onDirectTo;
    std::function<void(const QString& procedureId)> onClearProcedure;
    // Completes with true when the identifier was resolved and handed to the flight-plan holder.
    std::function<QCoro::Task<bool>(QString identifier, std::optional<int> insertAtIndex)> onSubmitIdentifier;
    // "Airport Info" of a chip's options: the host opens the airport information screen.
    std::function<void(const QString& airportId)> onAirportInfo;
};

// The route as chips in reading order: departure (green, takeoff), the points between (by kind),
// destination (red, landing); runs of two or more points of one procedure fold into one group chip
// ("KOLOE2 · 3"). An arrow between two chips, or the plus box after the last, opens the inline
// identifier box at that slot: a waypoint entered at slot k is inserted at index k, at the last slot
// it is appended. A chip dragged onto another reorders the route; its close mark removes the point,
// a long press or right click opens its options. To the right: swap and search.
class RouteRow : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kErrorShownMs = 2000;
    static constexpr qint64 kLongPressMs = 500;

    RouteRow(std::shared_ptr<WaypointSearchService> searchService, Clock& clock, RouteRowCallbacks callbacks,
             QWidget* parent = nullptr);
    ~RouteRow() override;

    void setWaypoints(std::vector<Waypoint> waypoints);
    const std::vector<Waypoint>& waypoints() const { return m_waypoints; }

    // Opens the inline box at the slot (dropping any typed text); closes it.
    void activateSlot(int slot);
    void deactivateSlot();
    // Resolves the box's text through onSubmitIdentifier; inserts at the open slot unless it is the
    // last, which appends.
    QCoro::Task<> submitIdentifier();
    // The chip from index `from` dropped on the chip at `onto`.
    void dropChip(int from, int onto);
    void toggleProcedure(const QString& procedureId);
    // The options sheet of the chip at the index.
    void showWaypointOptions(int index);

    std::optional<int> activeSlot() const { return m_activeSlot; }
    bool isResolving() const { return m_isResolving; }
    bool hasError() const { return m_hasError; }
    const QSet<QString>& expandedProcedures() const { return m_expandedProcedures; }
    QLineEdit* inlineField() const { return m_field; }
    // Chip drag: started from the chip at `from`, now over the given point of the row.
    void chipDragMoved(int from, const QPoint& globalPos);
    void chipDragEnded(int from, const QPoint& globalPos);

    // The chips wrap: the row is as high as its runs of chips need at a width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    void rebuild();
    void refreshInlineBox();
    QWidget* buildArrow(int slot);
    QWidget* buildPlus(int slot);
    int chipIndexAt(const QPoint& globalPos) const;

    std::shared_ptr<WaypointSearchService> m_searchService;
    Clock& m_clock;
    RouteRowCallbacks m_callbacks;
    std::vector<Waypoint> m_waypoints;
    std::optional<int> m_activeSlot;
    bool m_isResolving = false;
    bool m_hasError = false;
    QSet<QString> m_expandedProcedures;
    std::optional<Clock::TimerId> m_errorTimer;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_chipsArea = nullptr;
    FlowLayout* m_flow = nullptr;
    QToolButton* m_swap = nullptr;
    QToolButton* m_search = nullptr;
    // The inline box lives across rebuilds so that its text and focus survive them.
    QWidget* m_inlineBox = nullptr;
    QLineEdit* m_field = nullptr;
    IdentSuggestionsField* m_suggestions = nullptr;
    QLabel* m_spinner = nullptr;
    QToolButton* m_inlineClose = nullptr;
    QWidget* m_dragGhost = nullptr;
    int m_hoverTarget = -1;
};

} // namespace qm
