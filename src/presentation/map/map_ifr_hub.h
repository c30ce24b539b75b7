#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/filing/icao_flight_plan.h"
#include "domain/filing/pilot_profile.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/filed_plan.h"
#include "presentation/filing/filing_services.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QRgb>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qm {

class MapRoutePlanning;

// The small menu behind the route panel's "File": suggested routes (the route advisor), the
// flight-service briefing, filing a flight plan, and the filed plans with the primary one's status.
// Each entry closes the menu and opens its sheet; when that sheet is done the menu opens again,
// until the pilot dismisses it or an entry leads away from the map (a clearance pad). It turns the
// route being edited into what those sheets need: the ends, the route text between them, the
// aircraft, the cruise altitude and a time en route corrected with winds aloft.
class MapIfrHub : public QObject {
    Q_OBJECT
public:
    // Opens the flight-service briefing for a plan; the briefing sheet connects here.
    using BriefingAction = std::function<QCoro::Task<>(QWidget* context, IcaoFlightPlan plan)>;

    struct Entry {
        QString value; // "routes", "briefing", "file", "plans"
        QString key;
        QString icon;
        QString title;
        QString subtitle;
        QRgb colour = 0xFF94A3B8;
    };

    MapIfrHub(MapRoutePlanning& planning, FilingServices filing, QObject* parent = nullptr);

    void setBriefingAction(BriefingAction briefing) { m_briefing = std::move(briefing); }

    // Opens the hub over and over until it is done (dismissed, led away, or the context went).
    QCoro::Task<> showIfrHub(QWidget* context);

    // The four entries; the last tells the primary filed plan's ends and status.
    static std::vector<Entry> entries(const std::optional<FiledPlan>& primary);
    // The hub's menu: the four entries as rows; a tap closes the sheet with the entry's value.
    static QWidget* menu(class AdaptiveSheet& sheet, const std::vector<Entry>& entries);
    // The identifiers between the first and the last waypoint, joined by blanks.
    static QString routeText(const EditingFlightPlan& route);
    // The briefing request for the route: tail number upper-cased without hyphens, VFR, departure
    // one hour after now, the aircraft's cruise speed, fuel on board = time en route + 2 hours.
    static IcaoFlightPlan briefingPlan(const EditingFlightPlan& route, const std::optional<Aircraft>& aircraft,
                                       const std::optional<IcaoFilingProfile>& profile, const std::optional<PilotProfile>& pilot,
                                       const QDateTime& now, std::chrono::minutes ete);
    // The route's time en route at the aircraft's cruise speed with the winds aloft for its middle
    // waypoint one hour from now; zero without an aircraft.
    std::chrono::minutes eteWithWinds(const EditingFlightPlan& route, const std::optional<Aircraft>& aircraft) const;

Q_SIGNALS:
    // The hub opened (once per opening); tests and the gallery find its sheet through it.
    void opened();

private:
    QCoro::Task<bool> showIfrHubOnce(QWidget* context);
    QCoro::Task<bool> showFilingSheet(QWidget* context);
    QCoro::Task<bool> showFiledPlans(QWidget* context);
    QCoro::Task<> showFssBriefing(QWidget* context);

    QPointer<MapRoutePlanning> m_planning;
    FilingServices m_filing;
    BriefingAction m_briefing;
};

} // namespace qm
