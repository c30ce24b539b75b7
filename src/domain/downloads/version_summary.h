#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace qm {

// One entry of the versions list ("versions.json"). Its dates are read as they stand.
struct VersionSummary {
    QString version;
    QDateTime effectiveDate;
    QDateTime expirationDate;
    bool isCurrent = false;

    bool operator==(const VersionSummary& other) const = default;

    bool isExpired(const QDateTime& now) const { return now > expirationDate; }
    qint64 daysUntilEffective(const QDateTime& now) const
    {
        return (effectiveDate.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / (24LL * 3600 * 1000);
    }

    // Throws JsonFormatError when a required key is missing or a date does not parse.
    static VersionSummary fromJson(const QJsonObject& json);
};

} // namespace qm
