/*
 * Turns a flight record into JSON and back, and makes edited copies of it. Reading is lenient:
 * small helpers fetch one key each and settle whether a missing value stays absent or becomes an
 * empty text, a zero or the current time. The JSON keys in the writer and the reader are the same
 * literals spelled out twice, so a renamed or added field must be changed in both, and in the copy
 * step if it can be edited. Nothing here keeps state between calls; the current time comes in
 * through the clock argument.
 */
#include "domain/logbook/logbook_entry.h"

#include "core/utils/clock.h"
#include "domain/logbook/flight_date.h"
#include "domain/common/json_fields.h"
#include "domain/common/lenient_json.h"

#include <array>

namespace qm {

namespace {

// A time beyond what a backend date can hold reads as absent.
std::optional<qint64> epochMs(const QJsonObject& json, QLatin1StringView key)
{
    return lenient_json::readEpochMs(json.value(key)).ms;
}

// Reads a point in time in milliseconds since the epoch, taking the clock's time when the key
// gives none. The clock is asked on every call, because the argument of value_or is evaluated even
// when the value is present.
QDateTime instant(const QJsonObject& json, QLatin1StringView key, const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(epochMs(json, key).value_or(clock.nowMs()));
}

std::optional<QString> optionalText(const QJsonObject& json, QLatin1StringView key)
{
    return lenient_json::asText(json.value(key));
}

// For fields that are plain strings: absent becomes an empty string, so the two can't be told
// apart afterwards. Fields where the difference matters go through optionalText.
QString text(const QJsonObject& json, QLatin1StringView key)
{
    return optionalText(json, key).value_or(QString());
}

// Stays optional so that the caller picks the fallback: totalTime turns none into 0.0, while the
// other times keep "not recorded" apart from a recorded zero.
std::optional<double> hours(const QJsonObject& json, QLatin1StringView key)
{
    return lenient_json::asReal(json.value(key));
}

// A missing count and a recorded 0 both read as 0.
int count(const QJsonObject& json, QLatin1StringView key)
{
    return lenient_json::asInt(json.value(key)).value_or(0);
}

// Chosen for plain fields such as departure or holds. Only a change that is present is written, so
// a present 0, false or empty string does replace the old value.
template <typename T>
void keepOrReplace(T& field, const std::optional<T>& change)
{
    if (change) {
        field = *change;
    }
}

// Chosen for fields that are optional themselves, where the overload above can't deduce a single
// T. Without the check, an absent change would wipe the stored value.
template <typename T>
void keepOrReplace(std::optional<T>& field, const std::optional<T>& change)
{
    if (change) {
        field = change;
    }
}

} // namespace

LogbookEntry LogbookEntry::copyWith(const Changes& c) const
{
    LogbookEntry copy = *this;
    keepOrReplace(copy.date, c.date);
    keepOrReplace(copy.aircraftId, c.aircraftId);
    keepOrReplace(copy.aircraftTailNumber, c.aircraftTailNumber);
    keepOrReplace(copy.aircraftType, c.aircraftType);
    keepOrReplace(copy.departure, c.departure);
    keepOrReplace(copy.destination, c.destination);
    keepOrReplace(copy.route, c.route);
    keepOrReplace(copy.totalTime, c.totalTime);
    keepOrReplace(copy.picTime, c.picTime);
    keepOrReplace(copy.sicTime, c.sicTime);
    keepOrReplace(copy.dualReceivedTime, c.dualReceivedTime);
    keepOrReplace(copy.soloTime, c.soloTime);
    keepOrReplace(copy.crossCountryTime, c.crossCountryTime);
    keepOrReplace(copy.nightTime, c.nightTime);
    keepOrReplace(copy.actualInstrumentTime, c.actualInstrumentTime);
    keepOrReplace(copy.simulatedInstrumentTime, c.simulatedInstrumentTime);
    keepOrReplace(copy.landingsDay, c.landingsDay);
    keepOrReplace(copy.landingsNight, c.landingsNight);
    keepOrReplace(copy.landingsFullStop, c.landingsFullStop);
    keepOrReplace(copy.landingsNightFullStop, c.landingsNightFullStop);
    keepOrReplace(copy.instrumentApproaches, c.instrumentApproaches);
    keepOrReplace(copy.holds, c.holds);
    keepOrReplace(copy.flightRules, c.flightRules);
    keepOrReplace(copy.isCrossCountry, c.isCrossCountry);
    keepOrReplace(copy.remarks, c.remarks);
    keepOrReplace(copy.trackJson, c.trackJson);
    // The time of the edit is not stamped here: unless the caller passes updatedAt, the copy keeps
    // the old one.
    keepOrReplace(copy.updatedAt, c.updatedAt);
    copy.hasTrack = false;
    return copy;
}

QString LogbookEntry::dateFormatted() const
{
    return FlightDate::usText(date);
}

QJsonObject LogbookEntry::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    // The day is stored as a number of milliseconds through FlightDate, and fromJson must convert
    // it back through the same class to get the same calendar day.
    json.insert(QStringLiteral("date"), FlightDate::toEpochMs(date));
    json.insert(QStringLiteral("aircraftTailNumber"), aircraftTailNumber);
    json.insert(QStringLiteral("aircraftType"), aircraftType);
    insertIfPresent(json, QStringLiteral("aircraftId"), aircraftId);
    json.insert(QStringLiteral("departure"), departure);
    json.insert(QStringLiteral("destination"), destination);
    insertIfPresent(json, QStringLiteral("route"), route);
    insertIfPresent(json, QStringLiteral("flightPlanId"), flightPlanId);
    json.insert(QStringLiteral("totalTime"), totalTime);
    insertIfPresent(json, QStringLiteral("picTime"), picTime);
    insertIfPresent(json, QStringLiteral("sicTime"), sicTime);
    insertIfPresent(json, QStringLiteral("dualReceivedTime"), dualReceivedTime);
    insertIfPresent(json, QStringLiteral("soloTime"), soloTime);
    insertIfPresent(json, QStringLiteral("crossCountryTime"), crossCountryTime);
    insertIfPresent(json, QStringLiteral("nightTime"), nightTime);
    insertIfPresent(json, QStringLiteral("actualInstrumentTime"), actualInstrumentTime);
    insertIfPresent(json, QStringLiteral("simulatedInstrumentTime"), simulatedInstrumentTime);
    // Counts are written even when they are 0, unlike the optional times above.
    json.insert(QStringLiteral("landingsDay"), landingsDay);
    json.insert(QStringLiteral("landingsNight"), landingsNight);
    json.insert(QStringLiteral("landingsFullStop"), landingsFullStop);
    json.insert(QStringLiteral("landingsNightFullStop"), landingsNightFullStop);
    json.insert(QStringLiteral("instrumentApproaches"), instrumentApproaches);
    json.insert(QStringLiteral("holds"), holds);
    json.insert(QStringLiteral("flightRules"), storedText(flightRules));
    json.insert(QStringLiteral("isCrossCountry"), isCrossCountry);
    insertIfPresent(json, QStringLiteral("remarks"), remarks);
    // hasTrack has no key in this map; on reading, fromJson sets it again from a trackJson that is
    // present.
    insertIfPresent(json, QStringLiteral("trackJson"), trackJson);
    json.insert(QStringLiteral("createdAt"), createdAt.toMSecsSinceEpoch());
    json.insert(QStringLiteral("updatedAt"), updatedAt.toMSecsSinceEpoch());
    return json;
}

LogbookEntry LogbookEntry::fromJson(const QJsonObject& json, const Clock& clock)
{
    using L = QLatin1StringView;
    LogbookEntry entry;
    entry.id = lenient_json::recordId(json).value_or(QString());
    // Kept optional instead of falling back to the current milliseconds, since the fallback for a
    // date is FlightDate's notion of today, not an instant.
    const auto dateMs = epochMs(json, L("date"));
    entry.date = dateMs ? FlightDate::fromEpochMs(*dateMs) : FlightDate::today(clock);
    entry.aircraftId = optionalText(json, L("aircraftId"));
    entry.aircraftTailNumber = text(json, L("aircraftTailNumber"));
    entry.aircraftType = text(json, L("aircraftType"));
    entry.departure = text(json, L("departure"));
    entry.destination = text(json, L("destination"));
    entry.route = optionalText(json, L("route"));
    entry.flightPlanId = optionalText(json, L("flightPlanId"));
    entry.totalTime = hours(json, L("totalTime")).value_or(0.0);
    entry.picTime = hours(json, L("picTime"));
    entry.sicTime = hours(json, L("sicTime"));
    entry.dualReceivedTime = hours(json, L("dualReceivedTime"));
    entry.soloTime = hours(json, L("soloTime"));
    entry.crossCountryTime = hours(json, L("crossCountryTime"));
    entry.nightTime = hours(json, L("nightTime"));
    entry.actualInstrumentTime = hours(json, L("actualInstrumentTime"));
    entry.simulatedInstrumentTime = hours(json, L("simulatedInstrumentTime"));
    entry.landingsDay = count(json, L("landingsDay"));
    entry.landingsNight = count(json, L("landingsNight"));
    entry.landingsFullStop = count(json, L("landingsFullStop"));
    entry.landingsNightFullStop = count(json, L("landingsNightFullStop"));
    entry.instrumentApproaches = count(json, L("instrumentApproaches"));
    entry.holds = count(json, L("holds"));
    // Both an absent and an unknown name end as vfr: the first keeps the member's default, the
    // second takes the fallback. "IFR" is read as ifr.
    if (const auto rules = optionalText(json, L("flightRules"))) {
        entry.flightRules = flightRulesFromName(*rules).value_or(FlightRules::vfr);
    }
    entry.isCrossCountry = lenient_json::isTrue(json.value(L("isCrossCountry")));
    entry.remarks = optionalText(json, L("remarks"));
    entry.trackJson = optionalText(json, L("trackJson"));
    // Either sign is enough. A record with hasTrack true and no trackJson still counts as having a
    // track, and so does one with trackJson but no flag.
    entry.hasTrack = lenient_json::isTrue(json.value(L("hasTrack"))) || entry.trackJson.has_value();
    entry.createdAt = instant(json, L("createdAt"), clock);
    entry.updatedAt = instant(json, L("updatedAt"), clock);
    return entry;
}

std::optional<LogbookEntry::FlightRules> LogbookEntry::flightRulesFromName(const QString& name)
{
    // Lower-casing the input works only while the names in EnumNames are lower-case themselves; a
    // member listed as "Vfr" could never match.
    return enumFromStored<FlightRules>(name.toLower());
}

} // namespace qm
