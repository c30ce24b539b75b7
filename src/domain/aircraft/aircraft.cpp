/*
 * Converts an aircraft record to and from JSON and derives changed copies from it. Three tables
 * pair JSON keys with member pointers, and fromJson and toJson both walk them, so those keys are
 * spelt once for both directions; the other fields are handled one by one in each. Profiles
 * convert themselves, and the lookups return copies of them or nothing.
 */
#include "domain/aircraft/aircraft.h"

#include "domain/common/lenient_json.h"

#include <QJsonArray>

#include <limits>

namespace qm {
namespace {

using namespace lenient_json;

// A figure that reads as 0.0 when it is missing or malformed and is written even when it is 0.
struct RealKey {
    const char* key;
    double Aircraft::*field;
};
// Absence stays distinct from zero here: an unreadable value leaves the field empty, and its key
// is then left out on writing.
struct OptionalRealKey {
    const char* key;
    std::optional<double> Aircraft::*field;
};
struct FlagKey {
    const char* key;
    bool Aircraft::*field;
};

// A figure added to a table is both read and written with no further code.
constexpr RealKey kRealKeys[] = {
    {"cruiseSpeedKts", &Aircraft::cruiseSpeedKts},
    {"fuelBurnGph", &Aircraft::fuelBurnGph},
    {"usableFuelGal", &Aircraft::usableFuelGal},
    {"emptyWeightLbs", &Aircraft::emptyWeightLbs},
    {"maxGrossWeightLbs", &Aircraft::maxGrossWeightLbs},
};

constexpr OptionalRealKey kOptionalRealKeys[] = {
    {"climbRateFpm", &Aircraft::climbRateFpm},
    {"climbSpeedKias", &Aircraft::climbSpeedKias},
    {"climbFuelBurnGph", &Aircraft::climbFuelBurnGph},
    {"descentRateFpm", &Aircraft::descentRateFpm},
    {"descentSpeedKias", &Aircraft::descentSpeedKias},
    {"descentFuelBurnGph", &Aircraft::descentFuelBurnGph},
    {"taxiFuelGal", &Aircraft::taxiFuelGal},
    {"bestGlideSpeedKias", &Aircraft::bestGlideSpeedKias},
    {"vr", &Aircraft::vr},
    {"vx", &Aircraft::vx},
    {"vy", &Aircraft::vy},
    {"va", &Aircraft::va},
    {"vfe", &Aircraft::vfe},
    {"vno", &Aircraft::vno},
    {"vne", &Aircraft::vne},
};

constexpr FlagKey kFlagKeys[] = {
    {"hasGps", &Aircraft::hasGps},
    {"hasAutopilot", &Aircraft::hasAutopilot},
    {"hasAdsb", &Aircraft::hasAdsb},
};

// The range is tested on the wider number, because the cast to int could change its value. 1978
// passes, while 3000000000 gives nothing.
std::optional<int> readYear(const QJsonValue& value)
{
    const auto year = asWholeNumber(value);
    if (!year || *year < std::numeric_limits<int>::min() || *year > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*year);
}

// An unreadable or unrepresentable time stands in as the time of reading.
QDateTime readTime(const QJsonValue& value, qint64 nowMs)
{
    const EpochMs read = readEpochMs(value);
    return utcFromMs(read.ms.value_or(nowMs));
}

} // namespace

Aircraft Aircraft::fromJson(const QJsonObject& json, qint64 nowMs)
{
    Aircraft a;
    // A record without an id is still read, with an empty id, so callers that need one must check.
    a.id = recordId(json).value_or(QString());
    a.tailNumber = asText(json.value(QStringLiteral("tailNumber"))).value_or(QString());
    a.type = asText(json.value(QStringLiteral("type"))).value_or(QString());
    a.year = readYear(json.value(QStringLiteral("year")));
    for (const RealKey& k : kRealKeys) {
        a.*k.field = asReal(json.value(QLatin1String(k.key))).value_or(0.0);
    }
    for (const OptionalRealKey& k : kOptionalRealKeys) {
        a.*k.field = asReal(json.value(QLatin1String(k.key)));
    }
    const QString profilesKey = QStringLiteral("performanceProfiles");
    for (const QJsonObject& profile : objectList(json.value(profilesKey), profilesKey)) {
        a.performanceProfiles.push_back(PerformanceProfile::fromJson(profile));
    }
    for (const FlagKey& k : kFlagKeys) {
        a.*k.field = isTrue(json.value(QLatin1String(k.key)));
    }
    // The same fallback as the field's own initializer, so a missing key and a default-built
    // aircraft agree.
    a.equipmentSuffix = asText(json.value(QStringLiteral("equipmentSuffix"))).value_or(QStringLiteral("/U"));
    a.isDefault = isTrue(json.value(QStringLiteral("isDefault")));
    // Both times fall back to the same nowMs, so a record with neither gets equal stamps.
    a.createdAt = readTime(json.value(QStringLiteral("createdAt")), nowMs);
    a.updatedAt = readTime(json.value(QStringLiteral("updatedAt")), nowMs);
    return a;
}

QJsonObject Aircraft::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("tailNumber"), tailNumber);
    json.insert(QStringLiteral("type"), type);
    if (year) {
        json.insert(QStringLiteral("year"), *year);
    }
    for (const RealKey& k : kRealKeys) {
        json.insert(QLatin1String(k.key), this->*k.field);
    }
    for (const OptionalRealKey& k : kOptionalRealKeys) {
        // Tests for presence, not for zero: a stored 0.0 is still written.
        if (const auto& value = this->*k.field) {
            json.insert(QLatin1String(k.key), *value);
        }
    }
    if (!performanceProfiles.empty()) {
        QJsonArray profiles;
        for (const PerformanceProfile& profile : performanceProfiles) {
            profiles.append(profile.toJson());
        }
        json.insert(QStringLiteral("performanceProfiles"), profiles);
    }
    for (const FlagKey& k : kFlagKeys) {
        json.insert(QLatin1String(k.key), this->*k.field);
    }
    json.insert(QStringLiteral("equipmentSuffix"), equipmentSuffix);
    json.insert(QStringLiteral("isDefault"), isDefault);
    json.insert(QStringLiteral("createdAt"), createdAt.toMSecsSinceEpoch());
    json.insert(QStringLiteral("updatedAt"), updatedAt.toMSecsSinceEpoch());
    return json;
}

// An empty argument keeps the current figure, while one holding 0 replaces it.
Aircraft Aircraft::copyWith(std::optional<double> cruiseSpeedKts, std::optional<double> fuelBurnGph) const
{
    Aircraft copy = *this;
    if (cruiseSpeedKts) {
        copy.cruiseSpeedKts = *cruiseSpeedKts;
    }
    if (fuelBurnGph) {
        copy.fuelBurnGph = *fuelBurnGph;
    }
    return copy;
}

// Takes just these two figures from the profile. An aircraft at 120 kt and 9 gph with a profile of
// 105 and 7 gives a copy at 105 and 7, and the original stays unchanged.
Aircraft Aircraft::applyProfile(const PerformanceProfile& profile) const
{
    return copyWith(profile.cruiseSpeedKts, profile.fuelBurnGph);
}

// Returns a copy, which stays valid when the aircraft is changed or destroyed.
std::optional<PerformanceProfile> Aircraft::profileByName(const QString& name) const
{
    for (const PerformanceProfile& profile : performanceProfiles) {
        if (profile.name == name) {
            return profile;
        }
    }
    return std::nullopt;
}

std::optional<PerformanceProfile> Aircraft::defaultProfile() const
{
    // Checked first because front() below needs at least one profile.
    if (performanceProfiles.empty()) {
        return std::nullopt;
    }
    // List order settles several flags: with the second and third profiles flagged, the second is
    // returned.
    for (const PerformanceProfile& profile : performanceProfiles) {
        if (profile.isDefault) {
            return profile;
        }
    }
    return performanceProfiles.front();
}

QString Aircraft::displayName() const
{
    // Passing both texts in one arg call fills the places in a single pass, so a "%2" inside the
    // tail number is not replaced by the type.
    return QStringLiteral("%1 (%2)").arg(tailNumber, type);
}

} // namespace qm
