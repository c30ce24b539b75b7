#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// A pilot's report of one fuel's price (or that it is unavailable) at one FBO, before it is
// stored and queued.
struct FuelPriceCorrectionDraft {
    QString airportId;
    QString fboName;
    QString fuelType;
    QString serviceType;
    std::optional<double> price;
    bool unavailable = false;
    std::optional<double> previousPrice;

    // The arguments of "corrections:submit": "clientId", "airportId" (trimmed, upper case),
    // "fboName" (trimmed), "fuelType", "serviceType", "kind" ("unavailable" or "price"), "price"
    // only for a price, "previousPrice" only when there was one.
    QJsonObject toSubmitArgs(const QString& clientId) const;

    bool operator==(const FuelPriceCorrectionDraft& other) const = default;
};

} // namespace qm
