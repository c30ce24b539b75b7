#pragma once

#include "domain/fbo/fuel_price.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

// A fixed-base operator of an airport as the FBO directory lists it, with its prices merged with
// the pilots' corrections. Equal when all twelve fields are equal.
struct Fbo {
    qint64 id = 0;
    QString airportId;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> website;
    std::optional<QString> email;
    std::optional<QString> fuelBrand;
    std::optional<double> ratingScore;
    std::optional<int> ratingCount;
    QStringList services;
    QStringList certifications;
    std::vector<FuelPrice> fuelPrices;

    Fbo withFuelPrices(std::vector<FuelPrice> prices) const;
    // At least one price has a value or is marked unavailable.
    bool hasFuelPrices() const;
    // "4.5 (12)", "4.0", or none without a score.
    std::optional<QString> ratingDisplay() const;

    bool operator==(const Fbo& other) const = default;
};

} // namespace qm
