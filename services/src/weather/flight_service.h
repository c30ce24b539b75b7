#pragma once

#include "common/filing_ledger.h"
#include "common/service_reply.h"
#include "server/http_request.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace qm::services {
class WeatherScenario;
}

namespace qm::services {

// A stand-in for Flight Service behind "/api/v1/filing/...": it checks a filed ICAO plan the way
// Flight Service would, gives it an id and a version stamp, and moves it through its states on
// the clock: proposed, acknowledged by the centre for IFR a minute after filing, active at
// departure (IFR) or when activated, closed or cancelled; a proposed VFR plan never activated
// expires two hours after its departure time. Plans are kept in memory for the run and belong
// to the pilot who filed them, and it keeps the ledger of them the backend tells the app about.
// Route briefings (and their PDF) are made from the weather scenario.
class FlightService : public FilingLedger {
public:
    // The aerodromes a plan may name; route briefings come from the scenario, when there is one.
    explicit FlightService(QSet<QString> aerodromes, const WeatherScenario* scenario = nullptr)
        : m_aerodromes(std::move(aerodromes)), m_scenario(scenario)
    {
    }

    // rest: the path below "/filing".
    ServiceReply handle(const QString& userId, const QString& rest, const HttpRequest& request, const QDateTime& now);

    QJsonArray filingsOf(const QString& userId, const QDateTime& now, int limit) const override;
    std::optional<qint64> latestAlertStampMs(const QString& userId, const QDateTime& now) const override;

private:
    struct Plan {
        QString owner;
        QJsonObject fields;
        int version = 1;
        QDateTime filedAt;
        QDateTime departure;
        QString state = QStringLiteral("PROPOSED"); // as set by the pilot's actions
        std::optional<QDateTime> activatedAt;
        QDateTime actedAt; // when the pilot last cancelled, closed or activated it
    };

    ServiceReply file(const QString& userId, const QJsonObject& fields, const QDateTime& now);
    // The shortest way along the pack's airways between the two aerodromes.
    ServiceReply routeSearch(const HttpRequest& request) const;
    QStringList problems(const QJsonObject& fields, const QDateTime& now) const;
    QString stateAt(const Plan& plan, const QDateTime& now) const;
    QJsonObject view(const QString& id, const Plan& plan, const QDateTime& now) const;
    // The times Flight Service itself moved the plan on (acknowledged, active, expired), up to now.
    std::vector<QDateTime> alertsOf(const Plan& plan, const QDateTime& now) const;

    QSet<QString> m_aerodromes;
    const WeatherScenario* m_scenario;
    mutable std::mutex m_mutex;
    QHash<QString, Plan> m_plans;
    QStringList m_filingOrder; // plan ids as filed
    int m_next = 1;
};

} // namespace qm::services
