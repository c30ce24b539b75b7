#pragma once

#include "domain/common/enum_names.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace qm {

// What ATC knows of a filed plan, as far as the app knows it.
enum class FilingStatus { draft, filed, acknowledged, active, cancelled, closed, expired, rejected };

template <>
struct EnumNames<FilingStatus> {
    static constexpr std::string_view type = "FilingStatus";
    static constexpr std::array<std::string_view, 8> members = {"draft",     "filed",  "acknowledged", "active",
                                                                "cancelled", "closed", "expired",      "rejected"};
};

// Cancelled, closed, expired and rejected plans are over: nothing more happens to them.
inline bool isTerminalFilingStatus(FilingStatus status) { return status >= FilingStatus::cancelled; }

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

    // The stored object: the thirteen keys in order, times as UTC ISO text with milliseconds.
    QJsonObject toMap() const;
    // None for an entry without identifier or with an unreadable ETD or filing time.
    static std::optional<FiledPlan> fromMap(const QJsonObject& map);

    // A copy with a new check time and status; the acknowledgement time and expected route are
    // replaced only when given.
    FiledPlan copyWith(const QDateTime& lastChecked, FilingStatus newStatus, std::optional<QDateTime> acknowledgedAt = std::nullopt,
                       std::optional<QString> newExpectedRoute = std::nullopt) const;

    // The filed time enroute in seconds from "flightDuration" ("PT<h>H<m>M"), if recorded.
    std::optional<qint64> filedEetSeconds() const;
    // The estimated time of arrival: ETD plus the filed time enroute when known.
    QDateTime retentionAnchorUtc() const;
    // ATC expects a route other than the one filed (case and surrounding blanks ignored).
    bool hasRouteChange() const;
    QString statusLabel() const;
    bool isTerminal() const { return isTerminalFilingStatus(status); }
    bool isOpen() const { return !isTerminal(); }

    // The last open plan, else the last plan, else none.
    static std::optional<FiledPlan> primary(const QList<FiledPlan>& plans);
};

} // namespace qm
