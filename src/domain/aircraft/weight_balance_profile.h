#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace qm {

// A loading station (seats, baggage, fuel). Arms in inches aft of the datum, weights in pounds.
struct WBStation {
    // Fuel stations also show their weight in gallons at this density.
    static constexpr double fuelPoundsPerGallon = 6.0;

    QString name;
    double armInches = 0;
    // 0 or less means no limit.
    double maxWeightLbs = 0;
    bool isFuelStation = false;

    bool hasWeightLimit() const { return maxWeightLbs > 0; }

    static WBStation fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const WBStation&) const = default;
};

// A vertex of the centre-of-gravity envelope.
struct CGEnvelopePoint {
    double weightLbs = 0;
    double armInches = 0;

    static CGEnvelopePoint fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const CGEnvelopePoint&) const = default;
};

// One aircraft's loading geometry: empty weight and arm, maximum gross weight, the stations
// (identified by their index) and the envelope polygon, closed from the last vertex to the first.
struct WeightBalanceProfile {
    // Empty when the backend has not given one; "local_" plus a UUID while only on this machine.
    QString id;
    QString aircraftId;
    QString name;
    double emptyWeightLbs = 0;
    double emptyWeightArm = 0;
    double maxGrossWeightLbs = 0;
    std::vector<WBStation> stations;
    std::vector<CGEnvelopePoint> envelope;
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);

    // Lenient: a malformed value falls back to its default (numbers to 0, times to nowMs).
    // Throws JsonFormatError when "stations" or "envelope" is not a list of objects or a time
    // lies beyond what a date can hold.
    static WeightBalanceProfile fromJson(const QJsonObject& json, qint64 nowMs);
    // "stations" and "envelope" only when not empty; times as whole milliseconds.
    QJsonObject toJson() const;

    WeightBalanceProfile copyWith(const QString& id) const;

    bool operator==(const WeightBalanceProfile&) const = default;
};

} // namespace qm
