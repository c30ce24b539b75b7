#pragma once

#include "domain/common/enum_names.h"
#include "domain/filing/icao_filing_profile.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qm {

// ICAO item 8 flight rules. The flight service takes only IFR and VFR plans.
enum class FlightRules { ifr, vfr, ifrThenVfr, vfrThenIfr };

template <>
struct EnumNames<FlightRules> {
    static constexpr std::string_view type = "FlightRules";
    static constexpr std::array<std::string_view, 4> members = {"ifr", "vfr", "ifrThenVfr", "vfrThenIfr"};
};

// The flight service's type of flight; general aviation only.
enum class LmfsTypeOfFlight { general };

// One validation finding of a plan; a blocking one keeps the plan from being filed.
struct FplIssue {
    QString field;
    QString message;
    bool blocking = true;

    QString text() const { return field + QStringLiteral(": ") + message; }
    bool operator==(const FplIssue&) const = default;
};

// toLmfsFields was asked for a plan whose rules the flight service cannot take.
class FplPreconditionError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The form fields sent to the flight service, in their send order.
using LmfsFields = QList<QPair<QString, QString>>;

// A flight plan about to be filed or briefed: the ICAO items of a general-aviation flight, the
// aircraft's filing profile and the pilot's search-and-rescue contact. An immutable value built
// afresh for every validation, filing or briefing.
struct IcaoFlightPlan {
    QString aircraftIdentification;
    FlightRules flightRules = FlightRules::vfr;
    IcaoFilingProfile profile;
    QString departure;
    QDateTime departureTime; // any zone; filed in UTC
    int trueAirspeedKts = 0;
    int cruiseAltitudeFt = 0;
    QString route;
    QString destination;
    qint64 estimatedElapsedSeconds = 0;
    std::optional<QString> firstAlternate;
    std::optional<QString> secondAlternate;
    qint64 fuelEnduranceSeconds = 0;
    int personsOnBoard = 0;
    QString pilotName;
    QString pilotPhone;
    QString remarks;
    QString supplementalRemarks;
    LmfsTypeOfFlight typeOfFlight = LmfsTypeOfFlight::general;

    // The findings in check order; empty when the plan is clean. nowUtc is the current time.
    QList<FplIssue> validate(const QDateTime& now) const;
    // The flight service's form fields. Throws FplPreconditionError for combined rules.
    LmfsFields toLmfsFields() const;

    // ICAO item 18: PBN/, DOF/, REG/, CODE/, SEL/ and RMK/ items joined by blanks.
    QString otherInfo() const;
    // The route trimmed, "DCT" when empty.
    QString routeString() const;
    // Whole hundreds of feet, clamped to 0..999, three digits.
    QString lmfsAltitudeValue() const;
    // "PT<h>H<m>M", hours clamped to 0..99, seconds dropped.
    static QString isoDuration(qint64 seconds);

    static bool hasBlocking(const QList<FplIssue>& issues);
};

// The value of a form field, or empty when it was not sent.
QString lmfsField(const LmfsFields& fields, const QString& key);

} // namespace qm
