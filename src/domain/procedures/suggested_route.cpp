/*
 * Turns a flight-service answer into route suggestions and gives the text to show for a
 * suggestion. Each accepted route passes through one helper that sets the common fields, after
 * which the caller adds the type, note and altitude band. Nothing in the answer is assumed to
 * exist or to have the right kind: a bad element drops only itself, and a bad altitude or count
 * only its own field.
 */
#include "domain/procedures/suggested_route.h"

#include "domain/common/lenient_json.h"

#include <QJsonArray>

namespace qm {

QString SuggestedRoute::display() const
{
    if (!route.isEmpty()) {
        return route;
    }
    return designator.value_or(QString());
}

namespace {

// Filed altitudes in hundreds of feet, three digits: 50 and 90 give "050-090", 120 and 120 "120".
std::optional<QString> filedAltitudeBand(const QJsonObject& entry)
{
    const QJsonValue minimum = entry.value(QLatin1String("minimumFiledAltitude"));
    const QJsonValue maximum = entry.value(QLatin1String("maximumFiledAltitude"));
    // Both limits are required; with only one there is no band at all, not an open-ended one.
    if (!lenient_json::isWholeNumber(minimum) || !lenient_json::isWholeNumber(maximum)) {
        return std::nullopt;
    }
    const auto padded = [](qint64 value) { return QString::number(value).rightJustified(3, QLatin1Char('0')); };
    // The padding keeps the form parseAltitudeBandFt expects: 50 becomes "050", which it reads as
    // 5000 ft. Equal limits give a single number, read back as a band whose two ends are the same.
    QString band = padded(minimum.toInteger());
    if (minimum.toInteger() != maximum.toInteger()) {
        band += QLatin1Char('-') + padded(maximum.toInteger());
    }
    return band;
}

std::optional<QString> assignmentNote(const QJsonObject& entry)
{
    const QJsonValue count = entry.value(QLatin1String("count"));
    if (!lenient_json::isWholeNumber(count)) {
        return std::nullopt;
    }
    const qint64 n = count.toInteger();
    return QString::number(n) + QLatin1String(" recent ATC assignment") + (n == 1 ? QString() : QStringLiteral("s"));
}

SuggestedRoute flightServiceRoute(const QString& route, const QString& origin, const QString& destination)
{
    SuggestedRoute suggestion;
    // The source must be set here, since a new suggestion defaults to preferred.
    suggestion.source = SuggestedRouteSource::flightService;
    suggestion.route = route;
    suggestion.coordRequired = false;
    suggestion.origin = origin;
    suggestion.destination = destination;
    return suggestion;
}

} // namespace

QList<SuggestedRoute> fssSuggestedRoutes(const QJsonObject& answer, const QString& origin, const QString& destination)
{
    QList<SuggestedRoute> routes;
    const QJsonValue recommended = answer.value(QLatin1String("recommendedRoute"));
    // The text is tested after trimming, so a route of spaces adds no suggestion. The recent
    // routes below are still read in that case.
    if (recommended.isString() && !recommended.toString().trimmed().isEmpty()) {
        SuggestedRoute suggestion = flightServiceRoute(recommended.toString().trimmed(), origin, destination);
        suggestion.type = QStringLiteral("REC");
        // rateRouteFit searches this member for words such as "JET" and "PROP", so a note
        // containing one would change the rating. As worded, and with no altitude band, this
        // suggestion scores 0 and rates neutral.
        suggestion.aircraft = QStringLiteral("System recommended · low altitude");
        routes.append(std::move(suggestion));
    }
    const QJsonValue recent = answer.value(QLatin1String("atcRecentIFRRoutes"));
    // A missing key gives an undefined value, which is not an array either, so the recommended
    // route, if there was one, is returned alone.
    if (!recent.isArray()) {
        return routes;
    }
    for (const QJsonValue& element : recent.toArray()) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject entry = element.toObject();
        const QJsonValue route = entry.value(QLatin1String("route"));
        if (!route.isString() || route.toString().trimmed().isEmpty()) {
            continue;
        }
        SuggestedRoute suggestion = flightServiceRoute(route.toString().trimmed(), origin, destination);
        suggestion.type = QStringLiteral("ATC");
        // Unless a limit is missing, this band is what can raise such a route to a good fit,
        // because neither its source nor the type "ATC" counts as low or high.
        suggestion.altitude = filedAltitudeBand(entry);
        suggestion.aircraft = assignmentNote(entry);
        routes.append(std::move(suggestion));
    }
    return routes;
}

} // namespace qm
