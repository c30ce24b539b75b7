#pragma once

#include "domain/fbo/fuel_price_source.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// One fuel's price at one FBO for one service type, with where it comes from and when it was
// observed. Within an FBO a price is identified by its fuel type and service type together.
struct FuelPrice {
    QString fuelType;             // "100LL", "JET-A", … as stored
    std::optional<double> price;  // dollars per US gallon
    QString serviceType;          // "self-serve", "full-serve", … as stored
    std::optional<QString> lastUpdated;
    FuelPriceSource source = FuelPriceSource::airnav;
    std::optional<QDateTime> observedAt;
    bool unavailable = false;

    // "--" without a price, else "$" and the price with two decimals.
    QString formattedPrice() const;

    bool operator==(const FuelPrice& other) const = default;
};

} // namespace qm
