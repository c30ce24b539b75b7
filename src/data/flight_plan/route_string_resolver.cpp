#include "data/flight_plan/route_string_resolver.h"

#include "data/flight_plan/waypoint_search_service.h"

#include <QRegularExpression>
#include <QSet>

namespace qm {

RouteStringResolver::RouteStringResolver(std::shared_ptr<WaypointSearchService> searchService)
    : m_searchService(std::move(searchService))
{
}

bool RouteStringResolver::isAirway(const QString& token)
{
    // Case-sensitive on purpose: tokens are upper-cased before they get here.
    static const QRegularExpression airway(QStringLiteral("^[VJQT]\\d{1,4}$"));
    return airway.match(token).hasMatch();
}

QStringList RouteStringResolver::endForms(const QString& end)
{
    const QString trimmed = end.trimmed();
    const QString upper = trimmed.toUpper();
    QStringList forms{upper};
    if (trimmed.size() == 4 && upper.startsWith(QLatin1Char('K'))) {
        forms.append(upper.mid(1));
    }
    if (trimmed.size() == 3) {
        forms.append(QLatin1Char('K') + upper);
    }
    return forms;
}

QCoro::Task<ResolvedRoute> RouteStringResolver::resolve(QString routeText, std::optional<QString> departureId,
                                                        std::optional<QString> destinationId, QStringList alsoSkip)
{
    QSet<QString> skip;
    QStringList ends;
    if (departureId) {
        ends.append(*departureId);
    }
    if (destinationId) {
        ends.append(*destinationId);
    }
    ends.append(alsoSkip);
    for (const QString& end : ends) {
        for (const QString& form : endForms(end)) {
            skip.insert(form);
        }
    }

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList tokens = routeText.trimmed().split(blanks, Qt::SkipEmptyParts);
    QStringList looked;
    for (const QString& raw : tokens) {
        const QString token = raw.trimmed().toUpper();
        if (token.isEmpty() || token == QLatin1String("DCT") || skip.contains(token) || isAirway(token)) {
            continue;
        }
        looked.append(token);
    }
    auto lookup = m_searchService->resolveIdentifiers(looked);
    const QList<std::optional<WaypointSearchResult>> hits = co_await std::move(lookup);
    ResolvedRoute resolved;
    for (qsizetype i = 0; i < looked.size(); ++i) {
        const QString& token = looked[i];
        const std::optional<WaypointSearchResult>& hit = hits[i];
        if (hit) {
            const Waypoint full = hit->toWaypoint();
            Waypoint point;
            point.type = full.type;
            point.identifier = full.identifier;
            point.location = full.location;
            resolved.waypoints.append(point);
        } else {
            resolved.unresolved.append(token);
        }
    }
    co_return resolved;
}

} // namespace qm
