#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace qm {

// What ATC knows of a filed plan, as far as the app knows it.
enum class FilingStatus { draft, filed, acknowledged, active, cancelled, closed, expired, rejected };

// A flight plan the flight service has accepted. The filing feature owns its lifecycle and store;
// the clearance pad reads the route, the airports and the filed altitude.
struct FiledPlan {
    QString flightIdentifier;
    QString versionStamp;
    QString departure;
    QString destination;
    QString routeString;
    QString rules;
    QDateTime etdUtc;
    QDateTime filedAtUtc;
    FilingStatus status = FilingStatus::filed;
    std::optional<QDateTime> acknowledgedAtUtc;
    std::optional<QString> expectedRoute;
    std::optional<QDateTime> lastCheckedUtc;
    // The form fields as filed ("altitudeTypeA" in hundreds of feet, "altitudeTypeF" a level).
    std::optional<QMap<QString, QString>> filedFields;

    bool operator==(const FiledPlan&) const = default;
};

} // namespace qm
