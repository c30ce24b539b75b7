#include "weather/flight_service.h"

#include "common/json_reply.h"
#include "weather/route_briefing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace qm::services {
namespace {

constexpr qint64 kAcknowledgeAfterSeconds = 60;
constexpr qint64 kExpireAfterSeconds = 2 * 3600;
constexpr qint64 kLatestFilingAheadSeconds = 22 * 3600 + 1800;


// An application/x-www-form-urlencoded body: '+' is a space, the rest percent-encoded.
QJsonObject formFields(const QByteArray& body)
{
    QJsonObject fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        const qsizetype equals = pair.indexOf('=');
        const auto decode = [](QByteArray text) { return QUrl::fromPercentEncoding(text.replace('+', ' ')); };
        fields.insert(decode(pair.left(equals)), equals < 0 ? QString() : decode(pair.mid(equals + 1)));
    }
    return fields;
}

QDateTime instant(const QJsonObject& fields, const char* key)
{
    return QDateTime::fromString(fields.value(QLatin1String(key)).toString(), Qt::ISODateWithMs).toUTC();
}

} // namespace

ServiceReply FlightService::handle(const QString& userId, const QString& rest, const HttpRequest& request, const QDateTime& now)
{
    const std::lock_guard lock(m_mutex);
    const QJsonObject fields = formFields(request.body);
    if (rest == QLatin1String("/file")) {
        if (request.method != "POST") {
            return detailReply(405, QStringLiteral("Method not allowed"));
        }
        return file(userId, fields, now);
    }
    if (rest == QLatin1String("/briefing/route") && m_scenario && request.method == "POST") {
        return jsonReply(200, RouteBriefing::make(*m_scenario, fields, now));
    }
    if (rest == QLatin1String("/briefing/route/pdf") && m_scenario && request.method == "POST") {
        std::optional<QByteArray> pdf = RouteBriefing::pdf(*m_scenario, fields, now);
        if (!pdf) {
            return detailReply(422, QStringLiteral("A briefing needs a departure and a destination Flight Service knows"));
        }
        ServiceReply reply;
        reply.contentType = QByteArrayLiteral("application/pdf");
        reply.body = std::move(*pdf);
        return reply;
    }
    if (rest == QLatin1String("/routes/search") && m_scenario) {
        return routeSearch(request);
    }
    if (rest.startsWith(QLatin1String("/briefing/")) || rest.startsWith(QLatin1String("/routes/"))) {
        return detailReply(422, QStringLiteral("Graphical briefings are not available from the local services"));
    }
    static const QRegularExpression planPath(QStringLiteral("^/([A-Z0-9]{1,20})(?:/(cancel|close|activate|amend))?$"));
    const QRegularExpressionMatch match = planPath.match(rest);
    if (!match.hasMatch()) {
        return detailReply(404, QStringLiteral("Not found"));
    }
    const auto it = m_plans.find(match.captured(1));
    // Another pilot's plan is answered exactly like a missing one.
    if (it == m_plans.end() || it->owner != userId) {
        return detailReply(404, QStringLiteral("No flight plan %1").arg(match.captured(1)));
    }
    Plan& plan = *it;
    const QString action = match.captured(2);
    if (action.isEmpty()) {
        return request.method == "GET" ? jsonReply(200, view(it.key(), plan, now)) : detailReply(405, QStringLiteral("Method not allowed"));
    }
    if (request.method != "POST") {
        return detailReply(405, QStringLiteral("Method not allowed"));
    }
    if (fields.value(QStringLiteral("versionStamp")).toString() != QString::number(plan.version)) {
        return detailReply(409, QStringLiteral("The flight plan has changed since it was read; retrieve it again"));
    }
    const QString state = stateAt(plan, now);
    const bool over = state == QLatin1String("CLOSED") || state == QLatin1String("CANCELLED") || state == QLatin1String("EXPIRED");
    if (over) {
        return detailReply(422, QStringLiteral("The flight plan is %1").arg(state.toLower()));
    }
    if (action == QLatin1String("cancel")) {
        if (state == QLatin1String("ACTIVE")) {
            return detailReply(422, QStringLiteral("An active flight plan is closed, not cancelled"));
        }
        plan.state = QStringLiteral("CANCELLED");
        plan.actedAt = now;
    } else if (action == QLatin1String("close")) {
        if (state != QLatin1String("ACTIVE")) {
            return detailReply(422, QStringLiteral("Only an active flight plan can be closed"));
        }
        plan.state = QStringLiteral("CLOSED");
        plan.actedAt = now;
    } else if (action == QLatin1String("activate")) {
        const QDateTime departed = instant(fields, "actualDepartureInstant");
        if (!departed.isValid() || departed > now.addSecs(300)) {
            return detailReply(422, QStringLiteral("actualDepartureInstant must be a time no later than now"));
        }
        plan.state = QStringLiteral("ACTIVE");
        plan.actedAt = now;
        plan.activatedAt = departed;
    } else {
        if (state != QLatin1String("PROPOSED") && state != QLatin1String("ACKNOWLEDGED")) {
            return detailReply(422, QStringLiteral("Only a proposed flight plan can be amended"));
        }
        QJsonObject amended = plan.fields;
        for (auto f = fields.begin(); f != fields.end(); ++f) {
            if (f.key() != QLatin1String("versionStamp")) {
                amended.insert(f.key(), f.value());
            }
        }
        if (const QStringList found = problems(amended, now); !found.isEmpty()) {
            return jsonReply(200, QJsonObject{{QStringLiteral("returnStatus"), false}, {QStringLiteral("returnMessage"), QJsonArray::fromStringList(found)}});
        }
        plan.fields = amended;
        plan.departure = instant(amended, "departureInstant");
    }
    ++plan.version;
    return jsonReply(200, QJsonObject{{QStringLiteral("returnStatus"), true}, {QStringLiteral("flightIdentifier"), it.key()},
        {QStringLiteral("versionStamp"), QString::number(plan.version)}});
}

ServiceReply FlightService::routeSearch(const HttpRequest& request) const
{
    const ScenarioStation* from = m_scenario->station(request.queryValue(u"departure"));
    const ScenarioStation* to = m_scenario->station(request.queryValue(u"destination"));
    if (!from || !to) {
        return detailReply(422, QStringLiteral("Route search needs a departure and a destination Flight Service knows"));
    }
    QJsonObject answer;
    if (const std::optional<QString> route = m_scenario->airways().route(from->latitude, from->longitude, to->latitude, to->longitude)) {
        answer.insert(QStringLiteral("recommendedRoute"), *route);
    }
    return jsonReply(200, answer);
}

QStringList FlightService::problems(const QJsonObject& fields, const QDateTime& now) const
{
    QStringList found;
    static const QRegularExpression aircraftId(QStringLiteral("^[A-Z][A-Z0-9]{1,6}$"));
    const QString aircraft = fields.value(QStringLiteral("aircraftIdentifier")).toString();
    if (!aircraftId.match(aircraft).hasMatch()) {
        found.append(QStringLiteral("AIRCRAFT IDENTIFICATION '%1' IS INVALID: 2 TO 7 LETTERS AND DIGITS, BEGINNING WITH A LETTER").arg(aircraft));
    }
    for (const char* key : {"departure", "destination", "altDestination1"}) {
        const QString place = fields.value(QLatin1String(key)).toString().trimmed().toUpper();
        if (place.isEmpty() && qstrcmp(key, "altDestination1") == 0) {
            continue;
        }
        if (!m_aerodromes.contains(place)) {
            found.append(QStringLiteral("UNKNOWN %1 AERODROME '%2'").arg(QString::fromLatin1(key).toUpper().remove(QStringLiteral("1")), place));
        }
    }
    const QString rules = fields.value(QStringLiteral("flightRules")).toString();
    if (rules != QLatin1String("IFR") && rules != QLatin1String("VFR")) {
        found.append(QStringLiteral("FLIGHT RULES MUST BE IFR OR VFR"));
    }
    const QDateTime departure = instant(fields, "departureInstant");
    if (!departure.isValid()) {
        found.append(QStringLiteral("DEPARTURE TIME IS MISSING OR UNREADABLE"));
    } else if (departure < now.addSecs(-60)) {
        found.append(QStringLiteral("DEPARTURE TIME %1 IS IN THE PAST").arg(departure.toString(QStringLiteral("ddHHmm'Z'"))));
    } else if (departure > now.addSecs(kLatestFilingAheadSeconds)) {
        found.append(QStringLiteral("DEPARTURE TIME IS MORE THAN 22 HOURS 30 MINUTES AHEAD"));
    }
    return found;
}

ServiceReply FlightService::file(const QString& userId, const QJsonObject& fields, const QDateTime& now)
{
    if (const QStringList found = problems(fields, now); !found.isEmpty()) {
        return jsonReply(200, QJsonObject{{QStringLiteral("returnStatus"), false}, {QStringLiteral("returnMessage"), QJsonArray::fromStringList(found)}});
    }
    const QString id = QStringLiteral("QM%1").arg(m_next++, 6, 10, QLatin1Char('0'));
    m_plans.insert(id, Plan{userId, fields, 1, now, instant(fields, "departureInstant"), QStringLiteral("PROPOSED"), std::nullopt, QDateTime()});
    m_filingOrder.append(id);
    return jsonReply(200, QJsonObject{{QStringLiteral("returnStatus"), true}, {QStringLiteral("flightIdentifier"), id}, {QStringLiteral("versionStamp"), QStringLiteral("1")}});
}

QString FlightService::stateAt(const Plan& plan, const QDateTime& now) const
{
    if (plan.state != QLatin1String("PROPOSED")) {
        return plan.state;
    }
    const bool ifr = plan.fields.value(QStringLiteral("flightRules")).toString() == QLatin1String("IFR");
    if (ifr && now >= plan.departure) {
        return QStringLiteral("ACTIVE");
    }
    if (!ifr && now > plan.departure.addSecs(kExpireAfterSeconds)) {
        return QStringLiteral("EXPIRED");
    }
    return QStringLiteral("PROPOSED");
}

std::vector<QDateTime> FlightService::alertsOf(const Plan& plan, const QDateTime& now) const
{
    const bool ifr = plan.fields.value(QStringLiteral("flightRules")).toString() == QLatin1String("IFR");
    const std::vector<QDateTime> moves = ifr ? std::vector<QDateTime>{plan.filedAt.addSecs(kAcknowledgeAfterSeconds), plan.departure}
                                             : std::vector<QDateTime>{plan.departure.addSecs(kExpireAfterSeconds)};
    std::vector<QDateTime> alerts;
    for (const QDateTime& at : moves) {
        // What the pilot ended or activated first, Flight Service no longer moves on.
        const bool before = plan.state == QLatin1String("PROPOSED") || at < plan.actedAt;
        if (at.isValid() && at <= now && before) {
            alerts.push_back(at);
        }
    }
    return alerts;
}

QJsonArray FlightService::filingsOf(const QString& userId, const QDateTime& now, int limit) const
{
    const std::lock_guard lock(m_mutex);
    QJsonArray rows;
    for (auto id = m_filingOrder.crbegin(); id != m_filingOrder.crend() && rows.size() < limit; ++id) {
        const Plan& plan = m_plans[*id];
        if (plan.owner != userId) {
            continue;
        }
        const QString state = stateAt(plan, now);
        const QString status = state == QLatin1String("ACTIVE") ? QStringLiteral("activated")
                               : state == QLatin1String("PROPOSED") || state == QLatin1String("ACKNOWLEDGED") ? QStringLiteral("filed")
                                                                                                              : state.toLower();
        rows.append(QJsonObject{{QStringLiteral("flightIdentifier"), *id}, {QStringLiteral("status"), status},
            {QStringLiteral("etdEpoch"), static_cast<double>(plan.departure.toMSecsSinceEpoch())},
            {QStringLiteral("filedAt"), static_cast<double>(plan.filedAt.toMSecsSinceEpoch())},
            {QStringLiteral("submittedFields"), QString::fromUtf8(QJsonDocument(plan.fields).toJson(QJsonDocument::Compact))},
            {QStringLiteral("versionStamp"), QString::number(plan.version)},
            {QStringLiteral("departure"), plan.fields.value(QStringLiteral("departure"))},
            {QStringLiteral("destination"), plan.fields.value(QStringLiteral("destination"))},
            {QStringLiteral("flightRules"), plan.fields.value(QStringLiteral("flightRules"))}});
    }
    return rows;
}

std::optional<qint64> FlightService::latestAlertStampMs(const QString& userId, const QDateTime& now) const
{
    const std::lock_guard lock(m_mutex);
    std::optional<qint64> latest;
    for (const Plan& plan : m_plans) {
        if (plan.owner != userId) {
            continue;
        }
        for (const QDateTime& at : alertsOf(plan, now)) {
            latest = std::max(latest.value_or(0), at.toMSecsSinceEpoch());
        }
    }
    return latest;
}

QJsonObject FlightService::view(const QString& id, const Plan& plan, const QDateTime& now) const
{
    QJsonObject view = plan.fields;
    view.insert(QStringLiteral("flightIdentifier"), id);
    view.insert(QStringLiteral("versionStamp"), QString::number(plan.version));
    view.insert(QStringLiteral("state"), stateAt(plan, now));
    view.insert(QStringLiteral("returnStatus"), true);
    const bool ifr = plan.fields.value(QStringLiteral("flightRules")).toString() == QLatin1String("IFR");
    if (ifr && now >= plan.filedAt.addSecs(kAcknowledgeAfterSeconds) && stateAt(plan, now) == QLatin1String("PROPOSED")) {
        // The centre has the plan and says which route to expect.
        view.insert(QStringLiteral("webhookAlert"),
            QJsonObject{{QStringLiteral("flightAlert"), QJsonObject{{QStringLiteral("artccState"), QStringLiteral("ROGERED")},
                                                            {QStringLiteral("expectedRoute"), plan.fields.value(QStringLiteral("route"))}}}});
    }
    return view;
}

} // namespace qm::services
