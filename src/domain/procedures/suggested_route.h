#pragma once

#include "domain/common/enum_names.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace qm {

enum class SuggestedRouteSource { tec, preferred, cdr, flightService };

template <>
struct EnumNames<SuggestedRouteSource> {
    static constexpr std::string_view type = "SuggestedRouteSource";
    static constexpr std::array<std::string_view, 4> members = {"tec", "preferred", "cdr", "flightService"};
    static constexpr std::array<std::string_view, 4> labels = {
        "TEC route", "FAA preferred", "Coded departure", "Flight Service"};
};


// A published or flight-service route suggestion between two airports.
struct SuggestedRoute {
    SuggestedRouteSource source = SuggestedRouteSource::preferred;
    QString route;
    // "TEC", "L", "H", "SLD", "HPD", … for preferred routes; "CDR"; "REC" and "ATC" for
    // flight-service suggestions.
    QString type;
    // An altitude band such as "050-090".
    std::optional<QString> altitude;
    // Aircraft restriction; flight-service suggestions carry a note here.
    std::optional<QString> aircraft;
    std::optional<QString> hours;
    std::optional<QString> direction;
    std::optional<QString> designator;
    // Coded departure route code.
    std::optional<QString> rcode;
    bool coordRequired = false;
    QString origin;
    QString destination;

    // The route text, else the designator, else empty.
    QString display() const;

    bool operator==(const SuggestedRoute&) const = default;
};

// The flight service's route-search answer as suggestions: the system-recommended route first
// (when not blank), then the recent ATC-assigned routes in the answer's order. Elements and
// fields of an unexpected kind are passed over; never fails.
QList<SuggestedRoute> fssSuggestedRoutes(const QJsonObject& answer, const QString& origin, const QString& destination);

} // namespace qm
