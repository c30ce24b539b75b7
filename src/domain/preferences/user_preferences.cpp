/*
 * Reads and writes the user's preferences as JSON and applies partial changes to them. fromJson
 * starts from the defaults and overwrites one field at a time, so a value that cannot be used
 * costs only its own field. Some fields are looked up under two keys, while toJson writes just one
 * of them. Dates travel as milliseconds since the epoch and are read back in UTC.
 */
#include "domain/preferences/user_preferences.h"

#include "domain/common/lenient_json.h"

namespace qm {
namespace {

// The order must match the members of DefaultLayers: fromJson fills the struct by position and
// toJson pairs keys and members by index.
const QString kLayerKeys[] = {QStringLiteral("weather"), QStringLiteral("traffic"), QStringLiteral("tfrs"),
                              QStringLiteral("airspace"), QStringLiteral("radar"), QStringLiteral("convective")};

// Zero is a real date, the start of 1970 in UTC; only a value that asWholeNumber rejects counts as
// absent.
std::optional<QDateTime> dateFromMs(const QJsonValue& value)
{
    const auto ms = lenient_json::asWholeNumber(value);
    if (!ms) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

// An enum key: the value as text, or the default member's text when absent.
QString enumText(const QJsonObject& json, const QString& key, const QString& fallback)
{
    return lenient_json::asText(json.value(key)).value_or(fallback);
}

} // namespace

DefaultLayers DefaultLayers::fromJson(const QJsonObject& json)
{
    // The type check makes 1 or "true" count as off. A missing key is off too, so an empty object
    // switches off even the layers whose member default is true.
    auto on = [&](const QString& key) { return json.value(key).isBool() && json.value(key).toBool(); };
    return DefaultLayers{on(kLayerKeys[0]), on(kLayerKeys[1]), on(kLayerKeys[2]), on(kLayerKeys[3]), on(kLayerKeys[4]), on(kLayerKeys[5])};
}

QJsonObject DefaultLayers::toJson() const
{
    return QJsonObject{{kLayerKeys[0], weather}, {kLayerKeys[1], traffic}, {kLayerKeys[2], tfrs},
                       {kLayerKeys[3], airspace}, {kLayerKeys[4], radar}, {kLayerKeys[5], convective}};
}

// The caller supplies the clock, so the same nowMs gives equal results. The other fields come from
// the member initialisers, which leaves id and the two dates empty.
UserPreferences UserPreferences::defaults(qint64 nowMs)
{
    UserPreferences p;
    p.updatedAt = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
    return p;
}

UserPreferences UserPreferences::fromJson(const QJsonObject& json, qint64 nowMs)
{
    UserPreferences p = defaults(nowMs);
    p.id = lenient_json::recordId(json);
    // A missing key is replaced by the default member's stored text, so it goes through the same
    // parser as a stored value.
    p.mapStyle = mapStyleFromString(enumText(json, QStringLiteral("mapStyle"), storedText(MapStyle::vfr)));
    p.distanceUnits = distanceUnitsFromString(enumText(json, QStringLiteral("distanceUnits"), storedText(DistanceUnits::nm)));
    p.altitudeUnits = altitudeUnitsFromString(enumText(json, QStringLiteral("altitudeUnits"), storedText(AltitudeUnits::ft)));
    p.speedUnits = speedUnitsFromString(enumText(json, QStringLiteral("speedUnits"), storedText(SpeedUnits::kts)));
    p.temperatureUnits = temperatureUnitsFromString(enumText(json, QStringLiteral("temperatureUnits"), storedText(TemperatureUnits::c)));
    p.timeDisplay = timeDisplayFromString(enumText(json, QStringLiteral("timeDisplay"), storedText(TimeDisplay::zulu)));

    // The legacy key wins when both are present.
    QJsonValue radius = json.value(QStringLiteral("defaultWeatherRadius"));
    if (radius.isUndefined() || radius.isNull()) {
        radius = json.value(QStringLiteral("defaultWeatherRadiusNm"));
    }
    // The second key is tried only when the first is missing or null. A first value that asInt
    // rejects therefore leaves the default of 50, even beside a usable defaultWeatherRadiusNm.
    if (const auto r = lenient_json::asInt(radius)) {
        p.defaultWeatherRadiusNm = static_cast<int>(*r);
    }

    QJsonValue layers = json.value(QStringLiteral("layers"));
    // toJson writes "defaultLayers", so its own output is read through this second lookup. A
    // "layers" value of another kind, such as a number, still blocks it.
    if (layers.isUndefined() || layers.isNull()) {
        layers = json.value(QStringLiteral("defaultLayers"));
    }
    // A value of another kind keeps the default layers rather than losing every preference.
    if (layers.isObject()) {
        p.defaultLayers = DefaultLayers::fromJson(layers.toObject());
    }

    p.defaultAircraftId = lenient_json::asText(json.value(QStringLiteral("defaultAircraftId")));
    p.flightReviewDate = dateFromMs(json.value(QStringLiteral("flightReviewDate")));
    p.medicalDate = dateFromMs(json.value(QStringLiteral("medicalDate")));
    if (const auto months = lenient_json::asInt(json.value(QStringLiteral("medicalValidityMonths")))) {
        p.medicalValidityMonths = static_cast<int>(*months);
    }
    // updatedAt is not optional, so it is replaced only by a usable time and otherwise keeps the
    // nowMs set by defaults().
    if (const auto updated = dateFromMs(json.value(QStringLiteral("updatedAt")))) {
        p.updatedAt = *updated;
    }
    return p;
}

QJsonObject UserPreferences::toJson() const
{
    QJsonObject json;
    // Empty optionals are left out rather than written as null; fromJson treats the missing key as
    // empty again.
    if (id) {
        json.insert(QStringLiteral("id"), *id);
    }
    json.insert(QStringLiteral("mapStyle"), storedText(mapStyle));
    json.insert(QStringLiteral("distanceUnits"), storedText(distanceUnits));
    json.insert(QStringLiteral("altitudeUnits"), storedText(altitudeUnits));
    json.insert(QStringLiteral("speedUnits"), storedText(speedUnits));
    json.insert(QStringLiteral("temperatureUnits"), storedText(temperatureUnits));
    json.insert(QStringLiteral("timeDisplay"), storedText(timeDisplay));
    json.insert(QStringLiteral("defaultWeatherRadiusNm"), defaultWeatherRadiusNm);
    json.insert(QStringLiteral("defaultLayers"), defaultLayers.toJson());
    if (defaultAircraftId) {
        json.insert(QStringLiteral("defaultAircraftId"), *defaultAircraftId);
    }
    if (flightReviewDate) {
        json.insert(QStringLiteral("flightReviewDate"), flightReviewDate->toMSecsSinceEpoch());
    }
    if (medicalDate) {
        json.insert(QStringLiteral("medicalDate"), medicalDate->toMSecsSinceEpoch());
    }
    json.insert(QStringLiteral("medicalValidityMonths"), medicalValidityMonths);
    json.insert(QStringLiteral("updatedAt"), updatedAt.toMSecsSinceEpoch());
    return json;
}

UserPreferences UserPreferences::copyWith(const Changes& c) const
{
    // Fields that Changes does not offer, among them id, mapStyle and updatedAt, are carried over.
    // The update time does not move forward here.
    UserPreferences p = *this;
    p.distanceUnits = c.distanceUnits.value_or(distanceUnits);
    p.altitudeUnits = c.altitudeUnits.value_or(altitudeUnits);
    p.speedUnits = c.speedUnits.value_or(speedUnits);
    p.temperatureUnits = c.temperatureUnits.value_or(temperatureUnits);
    p.timeDisplay = c.timeDisplay.value_or(timeDisplay);
    // The field is itself optional, so value_or could not pass on an empty one. Assigning only a
    // given date keeps the present date or its absence.
    if (c.flightReviewDate) {
        p.flightReviewDate = c.flightReviewDate;
    }
    if (c.medicalDate) {
        p.medicalDate = c.medicalDate;
    }
    p.medicalValidityMonths = c.medicalValidityMonths.value_or(medicalValidityMonths);
    return p;
}

} // namespace qm
