#pragma once

#include "domain/aircraft/performance_profile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One aircraft of the signed-in pilot, as the backend and the local read cache hold it.
// Speeds in knots, rates in feet per minute, fuel in gallons and gallons per hour, weights in
// pounds.
struct Aircraft {
    QString id;
    QString tailNumber;
    QString type;
    std::optional<int> year;
    double cruiseSpeedKts = 0;
    double fuelBurnGph = 0;
    double usableFuelGal = 0;
    double emptyWeightLbs = 0;
    double maxGrossWeightLbs = 0;
    std::optional<double> climbRateFpm;
    std::optional<double> climbSpeedKias;
    std::optional<double> climbFuelBurnGph;
    std::optional<double> descentRateFpm;
    std::optional<double> descentSpeedKias;
    std::optional<double> descentFuelBurnGph;
    std::optional<double> taxiFuelGal;
    std::optional<double> bestGlideSpeedKias;
    std::optional<double> vr;
    std::optional<double> vx;
    std::optional<double> vy;
    std::optional<double> va;
    std::optional<double> vfe;
    std::optional<double> vno;
    std::optional<double> vne;
    std::vector<PerformanceProfile> performanceProfiles;
    bool hasGps = false;
    bool hasAutopilot = false;
    bool hasAdsb = false;
    // One of EquipmentSuffix's codes by intent; any text is kept as it is.
    QString equipmentSuffix = QStringLiteral("/U");
    bool isDefault = false;
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);

    // Lenient: a malformed value falls back to its default (times to nowMs). Throws
    // JsonFormatError only when "performanceProfiles" is not a list, holds a non-object, or a
    // profile's speed or burn is not a number.
    static Aircraft fromJson(const QJsonObject& json, qint64 nowMs);
    // The id always goes under "id" (never "_id"); optional figures only when present; the
    // profile list only when not empty; times as whole milliseconds.
    QJsonObject toJson() const;

    // A copy with the cruise speed and fuel burn replaced; everything else, times included, kept.
    Aircraft copyWith(std::optional<double> cruiseSpeedKts, std::optional<double> fuelBurnGph) const;
    // The aircraft flying at the profile's speed and burn.
    Aircraft applyProfile(const PerformanceProfile& profile) const;
    // The first profile with exactly this name (case counts).
    std::optional<PerformanceProfile> profileByName(const QString& name) const;
    // The first flagged profile, else the first profile; none without profiles.
    std::optional<PerformanceProfile> defaultProfile() const;
    // "N123AB (C172)".
    QString displayName() const;

    bool operator==(const Aircraft&) const = default;
};

} // namespace qm
