#include "domain/filing/icao_flight_plan.h"

#include <QRegularExpression>

#include <algorithm>

namespace qm {
namespace {

const QRegularExpression& fplAircraftIdPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{2,7}$"));
    return pattern;
}
const QRegularExpression& fplAirportPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{2,5}$"));
    return pattern;
}
const QRegularExpression& fplEquipmentPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]+$"));
    return pattern;
}
const QRegularExpression& fplModeSPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{6}$"));
    return pattern;
}
const QRegularExpression& fplColorPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z/]{1,15}$"));
    return pattern;
}

bool fplMatches(const QRegularExpression& pattern, const QString& text) { return pattern.match(text).hasMatch(); }

constexpr qint64 kFplMaxDaysAheadSeconds = 2'332'800; // 27 days
constexpr qint64 kFplMaxEetSeconds = 24 * 3600;

QString fplWake(WakeCategory wake)
{
    switch (wake) {
    case WakeCategory::light: return QStringLiteral("LIGHT");
    case WakeCategory::medium: return QStringLiteral("MEDIUM");
    case WakeCategory::heavy:
    case WakeCategory::superHeavy: return QStringLiteral("HEAVY");
    }
    return QStringLiteral("LIGHT");
}

} // namespace

bool IcaoFlightPlan::hasBlocking(const QList<FplIssue>& issues)
{
    return std::any_of(issues.begin(), issues.end(), [](const FplIssue& issue) { return issue.blocking; });
}

QList<FplIssue> IcaoFlightPlan::validate(const QDateTime& now) const
{
    QList<FplIssue> out;
    const auto add = [&out](const QString& field, const QString& message, bool blocking = true) { out.append({field, message, blocking}); };

    if (flightRules != FlightRules::ifr && flightRules != FlightRules::vfr) {
        add(QStringLiteral("Flight rules"), QStringLiteral("Flight Service accepts IFR or VFR only. ") + enumName(flightRules) +
                                                QStringLiteral(" cannot be filed through this interface — file the flight under its "
                                                               "initial rules and amend enroute."));
    }
    const QString supp = supplementalRemarks.trimmed();
    if (supp.size() > 80) {
        add(QStringLiteral("Supplemental remarks"),
            QStringLiteral("Limited to 80 characters (currently %1). These are kept for search and rescue and are not sent to ATC.")
                .arg(supp.size()));
    }
    if (!fplMatches(fplAircraftIdPattern(), aircraftIdentification)) {
        add(QStringLiteral("Aircraft ID"), QStringLiteral("Must be 2–7 letters/digits (registration without dashes)"));
    }
    if (profile.typeDesignator.isEmpty()) {
        add(QStringLiteral("Aircraft type"), QStringLiteral("ICAO type designator is required"));
    }
    if (!fplMatches(fplEquipmentPattern(), profile.equipment)) {
        add(QStringLiteral("Equipment"), QStringLiteral("Item 10a equipment string is required"));
    }
    if (!fplMatches(fplEquipmentPattern(), profile.surveillance)) {
        add(QStringLiteral("Surveillance"), QStringLiteral("Item 10b surveillance string is required (N if none)"));
    }
    const bool hasR = profile.equipment.contains(QLatin1Char('R'));
    if (!profile.pbn.isEmpty() && !hasR) {
        add(QStringLiteral("PBN"), QStringLiteral("PBN/ codes require R in the Item 10a equipment string"));
    }
    if (hasR && profile.pbn.isEmpty()) {
        add(QStringLiteral("PBN"), QStringLiteral("R in equipment declares PBN capability — add PBN/ codes"));
    }
    if (!profile.modeSHex.isEmpty() && !fplMatches(fplModeSPattern(), profile.modeSHex)) {
        add(QStringLiteral("Mode S code"), QStringLiteral("Must be 6 hex characters (e.g. A1B2C3)"));
    }
    const QString color = profile.colorMarkings.trimmed().toUpper();
    if (!color.isEmpty() && !fplMatches(fplColorPattern(), color)) {
        add(QStringLiteral("Color / markings"), QStringLiteral("Letters and \"/\" only, max 15, no spaces — e.g. WHITE/BLUE"));
    }
    if (profile.homeBase.isEmpty()) {
        add(QStringLiteral("Home base"), QStringLiteral("Flight Service requires the aircraft home base — set it here or in the aircraft profile"));
    }
    if (profile.homeBasePhone.isEmpty()) {
        add(QStringLiteral("Home base phone"), QStringLiteral("Phone number at the aircraft home base"));
    }
    if (!fplMatches(fplAirportPattern(), departure)) {
        add(QStringLiteral("Departure"), QStringLiteral("Use the airport ID — ICAO (KFTW) or FAA LID (61TE)"));
    }
    if (!fplMatches(fplAirportPattern(), destination)) {
        add(QStringLiteral("Destination"), QStringLiteral("Use the airport ID — ICAO (KAUS) or FAA LID (61TE)"));
    }
    if (firstAlternate && !firstAlternate->isEmpty() && !fplMatches(fplAirportPattern(), *firstAlternate)) {
        add(QStringLiteral("Alternate 1"), QStringLiteral("Use the airport ID — ICAO or FAA LID"));
    }
    if (secondAlternate && !secondAlternate->isEmpty() && !fplMatches(fplAirportPattern(), *secondAlternate)) {
        add(QStringLiteral("Alternate 2"), QStringLiteral("Use the airport ID — ICAO or FAA LID"));
    }
    const QDateTime etd = departureTime.toUTC();
    const QDateTime nowUtc = now.toUTC();
    if (!etd.isValid() || etd < nowUtc) {
        add(QStringLiteral("Departure time"), QStringLiteral("ETD is in the past"));
    } else if (nowUtc.msecsTo(etd) > kFplMaxDaysAheadSeconds * 1000) {
        add(QStringLiteral("Departure time"), QStringLiteral("Flight Service accepts plans up to 27 days ahead"));
    }
    if (trueAirspeedKts < 30 || trueAirspeedKts > 999) {
        add(QStringLiteral("Cruise speed"), QStringLiteral("True airspeed must be 30–999 kts"));
    }
    if (cruiseAltitudeFt < 500 || cruiseAltitudeFt > 60000) {
        add(QStringLiteral("Altitude"), QStringLiteral("Cruise altitude must be 500–60,000 ft"));
    }
    if (estimatedElapsedSeconds <= 0 || estimatedElapsedSeconds > kFplMaxEetSeconds) {
        add(QStringLiteral("Time enroute"), QStringLiteral("Total EET must be between 0 and 24h"));
    }
    if (fuelEnduranceSeconds <= 0) {
        add(QStringLiteral("Fuel endurance"), QStringLiteral("Endurance is required"));
    } else if (fuelEnduranceSeconds < estimatedElapsedSeconds) {
        add(QStringLiteral("Fuel endurance"), QStringLiteral("Endurance is less than time enroute"));
    }
    if (personsOnBoard < 1 || personsOnBoard > 999) {
        add(QStringLiteral("Persons on board"), QStringLiteral("Must be 1–999"));
    }
    if (pilotName.trimmed().isEmpty()) {
        add(QStringLiteral("Pilot name"), QStringLiteral("Required for search and rescue"));
    }
    if (pilotPhone.trimmed().isEmpty()) {
        add(QStringLiteral("Pilot phone"), QStringLiteral("Required — must be reachable at your ETA"));
    }
    if (flightRules == FlightRules::ifr && (!firstAlternate || firstAlternate->isEmpty())) {
        add(QStringLiteral("Alternate"), QStringLiteral("No alternate filed — required unless destination weather meets the 1-2-3 rule"), false);
    }
    return out;
}

QString IcaoFlightPlan::routeString() const
{
    const QString trimmed = route.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("DCT") : trimmed;
}

QString IcaoFlightPlan::lmfsAltitudeValue() const
{
    const int hundreds = std::clamp(cruiseAltitudeFt / 100, 0, 999);
    return QStringLiteral("%1").arg(hundreds, 3, 10, QLatin1Char('0'));
}

QString IcaoFlightPlan::isoDuration(qint64 seconds)
{
    const qint64 totalMinutes = seconds / 60;
    const qint64 hours = std::clamp<qint64>(totalMinutes / 60, 0, 99);
    const qint64 minutes = seconds < 0 ? 0 : totalMinutes % 60;
    return QStringLiteral("PT%1H%2M").arg(hours).arg(minutes);
}

QString IcaoFlightPlan::otherInfo() const
{
    QStringList items;
    if (!profile.pbn.isEmpty()) {
        items << QStringLiteral("PBN/") + profile.pbn;
    }
    items << QStringLiteral("DOF/") + departureTime.toUTC().date().toString(QStringLiteral("yyMMdd"));
    items << QStringLiteral("REG/") + aircraftIdentification;
    if (!profile.modeSHex.isEmpty()) {
        items << QStringLiteral("CODE/") + profile.modeSHex;
    }
    if (!profile.selcal.isEmpty()) {
        items << QStringLiteral("SEL/") + profile.selcal;
    }
    const QString rmk = remarks.trimmed().toUpper();
    if (!rmk.isEmpty()) {
        items << QStringLiteral("RMK/") + rmk;
    }
    return items.join(QLatin1Char(' '));
}

LmfsFields IcaoFlightPlan::toLmfsFields() const
{
    if (flightRules != FlightRules::ifr && flightRules != FlightRules::vfr) {
        throw FplPreconditionError("only IFR and VFR plans can be encoded for the flight service");
    }
    LmfsFields f;
    const auto put = [&f](const QString& key, const QString& value) { f.append({key, value}); };
    put(QStringLiteral("aircraftIdentifier"), aircraftIdentification);
    put(QStringLiteral("flightRules"), flightRules == FlightRules::ifr ? QStringLiteral("IFR") : QStringLiteral("VFR"));
    put(QStringLiteral("typeOfFlight"), QStringLiteral("G"));
    put(QStringLiteral("aircraftType"), profile.typeDesignator);
    put(QStringLiteral("wakeTurbulence"), fplWake(profile.wake));
    put(QStringLiteral("aircraftEquipment"), profile.equipment);
    put(QStringLiteral("surveillanceEquipment"), profile.surveillance);
    put(QStringLiteral("departure"), departure);
    put(QStringLiteral("departureInstant"), departureTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z'));
    put(QStringLiteral("speedKnots"), QString::number(trueAirspeedKts));
    put(cruiseAltitudeFt < 18000 ? QStringLiteral("altitudeTypeA") : QStringLiteral("altitudeTypeF"), lmfsAltitudeValue());
    put(QStringLiteral("route"), routeString());
    put(QStringLiteral("destination"), destination);
    put(QStringLiteral("flightDuration"), isoDuration(estimatedElapsedSeconds));
    if (firstAlternate && !firstAlternate->isEmpty()) {
        put(QStringLiteral("altDestination1"), *firstAlternate);
    }
    put(QStringLiteral("otherInfo"), otherInfo());
    put(QStringLiteral("fuelOnBoard"), isoDuration(fuelEnduranceSeconds));
    put(QStringLiteral("peopleOnBoard"), QString::number(personsOnBoard));
    put(QStringLiteral("pilotData"), (pilotName + QLatin1Char(' ') + pilotPhone).trimmed().toUpper());
    if (!profile.colorMarkings.isEmpty()) {
        put(QStringLiteral("aircraftColor"), profile.colorMarkings.toUpper());
    }
    const QString supp = supplementalRemarks.trimmed();
    if (!supp.isEmpty()) {
        put(QStringLiteral("suppRemarks"), supp);
    }
    if (!profile.emergencyRadios.isEmpty()) {
        put(QStringLiteral("radios"), profile.emergencyRadios);
    }
    if (!profile.survivalEquipment.isEmpty()) {
        put(QStringLiteral("survival"), profile.survivalEquipment);
    }
    if (!profile.lifeJackets.isEmpty()) {
        put(QStringLiteral("jackets"), profile.lifeJackets);
    }
    return f;
}

QString lmfsField(const LmfsFields& fields, const QString& key)
{
    for (const auto& [k, v] : fields) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

} // namespace qm
