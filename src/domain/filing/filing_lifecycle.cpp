#include "domain/filing/filing_lifecycle.h"

#include "domain/common/lenient_json.h"

namespace qm::filing_lifecycle {
namespace {

int filingRank(FilingStatus status)
{
    switch (status) {
    case FilingStatus::draft: return 0;
    case FilingStatus::filed: return 1;
    case FilingStatus::acknowledged: return 2;
    case FilingStatus::active: return 3;
    default: return -1;
    }
}

} // namespace

FilingStatus statusFromLmfs(const std::optional<QString>& state)
{
    const QString text = state.value_or(QString()).toUpper();
    if (text == QLatin1String("PROPOSED")) return FilingStatus::filed;
    if (text == QLatin1String("ACKNOWLEDGED") || text == QLatin1String("ROGERED")) return FilingStatus::acknowledged;
    if (text == QLatin1String("ACTIVE")) return FilingStatus::active;
    if (text == QLatin1String("CANCELLED")) return FilingStatus::cancelled;
    if (text == QLatin1String("CLOSED")) return FilingStatus::closed;
    if (text == QLatin1String("EXPIRED")) return FilingStatus::expired;
    if (text == QLatin1String("REJECTED")) return FilingStatus::rejected;
    return FilingStatus::draft;
}

QJsonObject alertOf(const QJsonObject& envelope)
{
    const QJsonValue webhook = envelope.value(QStringLiteral("webhookAlert"));
    if (!webhook.isObject()) {
        return {};
    }
    const QJsonValue flight = webhook.toObject().value(QStringLiteral("flightAlert"));
    return flight.isObject() ? flight.toObject() : webhook.toObject();
}

FilingStatus statusFromEnvelope(const QJsonObject& envelope)
{
    const QJsonObject alert = alertOf(envelope);
    const QString artcc = lenient_json::asText(alert.value(QStringLiteral("artccState"))).value_or(QString()).toUpper();
    if (artcc == QLatin1String("REJECTED") || artcc == QLatin1String("ROGERED")) {
        return statusFromLmfs(artcc);
    }
    return statusFromLmfs(lenient_json::asText(envelope.value(QStringLiteral("state"))));
}

FilingStatus ratchetStatus(FilingStatus current, FilingStatus incoming)
{
    if (isTerminalFilingStatus(incoming)) {
        return incoming;
    }
    if (isTerminalFilingStatus(current)) {
        return current;
    }
    return filingRank(incoming) > filingRank(current) ? incoming : current;
}

FilingWindow windowFor(const QDateTime& etd, const QDateTime& now)
{
    const qint64 d = now.msecsTo(etd);
    if (d > 22 * 3600'000LL + 1800'000LL) {
        return FilingWindow::holdingPen;
    }
    if (d > 46 * 60'000LL) {
        return FilingWindow::transmitted;
    }
    if (-d > 2 * 3600'000LL) {
        return FilingWindow::purged;
    }
    return FilingWindow::lockedOut;
}

FiledPlan applyEnvelope(const FiledPlan& plan, const QJsonObject& envelope, const QDateTime& checkTime)
{
    const QJsonObject alert = alertOf(envelope);
    const FilingStatus status = ratchetStatus(plan.status, statusFromEnvelope(envelope));
    std::optional<QDateTime> acknowledged;
    if (!plan.acknowledgedAtUtc && status == FilingStatus::acknowledged) {
        acknowledged = checkTime;
    }
    std::optional<QString> expected;
    const QString route = lenient_json::asText(alert.value(QStringLiteral("expectedRoute"))).value_or(QString()).trimmed();
    if (!route.isEmpty()) {
        expected = route;
    }
    return plan.copyWith(checkTime, status, acknowledged, expected);
}

} // namespace qm::filing_lifecycle
