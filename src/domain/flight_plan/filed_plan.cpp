/*
 * Stores a filed flight plan as a JSON map, restores it, and answers questions about its state.
 * toMap and fromMap mirror each other key by key, with times kept in UTC. Reading is lenient
 * except for the identifier, the departure time and the filing time, without which there is no
 * plan. The remaining methods derive values from the fields on each call, such as the time the
 * flight should end, a changed route, a label for the status, and the one plan to show out of
 * several.
 */
#include "domain/flight_plan/filed_plan.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/lenient_json.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace qm {
namespace {

QJsonValue filedPlanTime(const std::optional<QDateTime>& time)
{
    // An unset time and an invalid one are both stored as null, which filedPlanReadTime reads back
    // as none.
    if (!time || !time->isValid()) {
        return QJsonValue::Null;
    }
    // The "Z" is appended by hand, so the conversion to UTC must come first; without it a local
    // time would be labelled as UTC.
    return time->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> filedPlanReadTime(const QJsonValue& value)
{
    // Anything but text, a number of milliseconds included, counts as no time and raises no error.
    if (!value.isString()) {
        return std::nullopt;
    }
    std::optional<QDateTime> parsed = IsoDateTime::parse(value.toString());
    if (!parsed || !parsed->isValid()) {
        return std::nullopt;
    }
    return parsed->toUTC();
}

QString filedPlanText(const QJsonObject& map, const QString& key)
{
    return lenient_json::asText(map.value(key)).value_or(QString());
}

} // namespace

QJsonObject FiledPlan::toMap() const
{
    QJsonObject map;
    map.insert(QStringLiteral("flightIdentifier"), flightIdentifier);
    map.insert(QStringLiteral("versionStamp"), versionStamp);
    map.insert(QStringLiteral("departure"), departure);
    map.insert(QStringLiteral("destination"), destination);
    map.insert(QStringLiteral("routeString"), routeString);
    map.insert(QStringLiteral("rules"), rules);
    map.insert(QStringLiteral("etdUtc"), filedPlanTime(etdUtc));
    map.insert(QStringLiteral("filedAtUtc"), filedPlanTime(filedAtUtc));
    map.insert(QStringLiteral("status"), enumName(status));
    map.insert(QStringLiteral("acknowledgedAtUtc"), filedPlanTime(acknowledgedAtUtc));
    map.insert(QStringLiteral("expectedRoute"), expectedRoute ? QJsonValue(*expectedRoute) : QJsonValue(QJsonValue::Null));
    map.insert(QStringLiteral("lastCheckedUtc"), filedPlanTime(lastCheckedUtc));
    // Null stands for no recorded fields and an empty object for a form with none filled in.
    // fromMap keeps the two apart, so they must not be merged here.
    if (filedFields) {
        QJsonObject fields;
        for (auto it = filedFields->begin(); it != filedFields->end(); ++it) {
            fields.insert(it.key(), it.value());
        }
        map.insert(QStringLiteral("filedFields"), fields);
    } else {
        map.insert(QStringLiteral("filedFields"), QJsonValue::Null);
    }
    return map;
}

std::optional<FiledPlan> FiledPlan::fromMap(const QJsonObject& map)
{
    FiledPlan plan;
    plan.flightIdentifier = filedPlanText(map, QStringLiteral("flightIdentifier"));
    const std::optional<QDateTime> etd = filedPlanReadTime(map.value(QStringLiteral("etdUtc")));
    const std::optional<QDateTime> filedAt = filedPlanReadTime(map.value(QStringLiteral("filedAtUtc")));
    // A record lacking one of these three is refused as a whole, before the optional parts are
    // read.
    if (plan.flightIdentifier.isEmpty() || !etd || !filedAt) {
        return std::nullopt;
    }
    plan.etdUtc = *etd;
    plan.filedAtUtc = *filedAt;
    plan.versionStamp = filedPlanText(map, QStringLiteral("versionStamp"));
    plan.departure = filedPlanText(map, QStringLiteral("departure"));
    plan.destination = filedPlanText(map, QStringLiteral("destination"));
    plan.routeString = filedPlanText(map, QStringLiteral("routeString"));
    plan.rules = filedPlanText(map, QStringLiteral("rules"));
    // This default stays when the status is missing, is not text or matches no known name. The
    // comparison is exact, so a name in other letter case also ends up as filed.
    plan.status = FilingStatus::filed;
    const QJsonValue status = map.value(QStringLiteral("status"));
    if (status.isString()) {
        for (FilingStatus candidate : enumValues<FilingStatus>()) {
            if (enumName(candidate) == status.toString()) {
                plan.status = candidate;
            }
        }
    }
    plan.acknowledgedAtUtc = filedPlanReadTime(map.value(QStringLiteral("acknowledgedAtUtc")));
    plan.lastCheckedUtc = filedPlanReadTime(map.value(QStringLiteral("lastCheckedUtc")));
    plan.expectedRoute = lenient_json::asText(map.value(QStringLiteral("expectedRoute")));
    const QJsonValue fields = map.value(QStringLiteral("filedFields"));
    if (fields.isObject()) {
        QMap<QString, QString> out;
        const QJsonObject object = fields.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A field whose value cannot be read as text keeps its key with an empty string, so
            // the set of keys survives.
            out.insert(it.key(), lenient_json::asText(it.value()).value_or(QString()));
        }
        plan.filedFields = out;
    }
    return plan;
}

FiledPlan FiledPlan::copyWith(const QDateTime& lastChecked, FilingStatus newStatus, std::optional<QDateTime> acknowledgedAt,
                              std::optional<QString> newExpectedRoute) const
{
    FiledPlan copy = *this;
    // The check time and the status are replaced on every call. The acknowledgement and the
    // expected route change only when given, so a check that brings neither cannot erase what an
    // earlier one found.
    copy.lastCheckedUtc = lastChecked.toUTC();
    copy.status = newStatus;
    if (acknowledgedAt) {
        copy.acknowledgedAtUtc = acknowledgedAt->toUTC();
    }
    if (newExpectedRoute) {
        copy.expectedRoute = newExpectedRoute;
    }
    return copy;
}

std::optional<qint64> FiledPlan::filedEetSeconds() const
{
    if (!filedFields) {
        return std::nullopt;
    }
    const auto it = filedFields->find(QStringLiteral("flightDuration"));
    if (it == filedFields->end()) {
        return std::nullopt;
    }
    // Both parts are required: "PT2H30M" matches and gives 9000 seconds, while "PT45M" does not
    // and gives none. The pattern is built once and reused.
    static const QRegularExpression pattern(QStringLiteral("^PT(\\d+)H(\\d+)M$"));
    const QRegularExpressionMatch match = pattern.match(it.value());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool hoursOk = false;
    bool minutesOk = false;
    const qint64 hours = match.captured(1).toLongLong(&hoursOk);
    const qint64 minutes = match.captured(2).toLongLong(&minutesOk);
    // A run of digits too long for 64 bits fails the conversion, and the cap keeps the sum below
    // far from overflow and within a range that can be added to a date.
    if (!hoursOk || !minutesOk || hours > 100000 || minutes > 100000) {
        return std::nullopt;
    }
    return hours * 3600 + minutes * 60;
}

QDateTime FiledPlan::retentionAnchorUtc() const
{
    // Departure at 14:00 with "PT2H30M" gives 16:30. Without a readable duration the anchor is the
    // departure time itself.
    return etdUtc.toUTC().addSecs(filedEetSeconds().value_or(0));
}

bool FiledPlan::hasRouteChange() const
{
    if (!expectedRoute) {
        return false;
    }
    // Letter case and outer blanks do not count as a change, but different spacing inside the
    // route does. A blank expected route means nothing to compare.
    const QString expected = expectedRoute->trimmed().toUpper();
    return !expected.isEmpty() && expected != routeString.trimmed().toUpper();
}

QString FiledPlan::statusLabel() const
{
    // Draft and filed leave the switch and share the label at the end. There is no default case,
    // so a compiler can warn when a new status is not handled.
    switch (status) {
    case FilingStatus::rejected: return QStringLiteral("REJECTED BY ATC");
    case FilingStatus::acknowledged: return QStringLiteral("ATC HAS YOUR PLAN");
    case FilingStatus::active: return QStringLiteral("ACTIVE");
    case FilingStatus::cancelled: return QStringLiteral("CANCELLED");
    case FilingStatus::closed: return QStringLiteral("CLOSED");
    case FilingStatus::expired: return QStringLiteral("EXPIRED");
    case FilingStatus::draft:
    case FilingStatus::filed: break;
    }
    return QStringLiteral("FILED · AWAITING ATC");
}

std::optional<FiledPlan> FiledPlan::primary(const QList<FiledPlan>& plans)
{
    // The search runs from the back, so the last open plan in the list wins. With none open, the
    // last plan is returned whatever its status.
    for (auto it = plans.rbegin(); it != plans.rend(); ++it) {
        if (it->isOpen()) {
            return *it;
        }
    }
    if (plans.isEmpty()) {
        return std::nullopt;
    }
    return plans.last();
}

} // namespace qm
