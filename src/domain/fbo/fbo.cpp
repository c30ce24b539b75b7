#include "domain/fbo/fbo.h"

#include <algorithm>

namespace qm {

Fbo Fbo::withFuelPrices(std::vector<FuelPrice> prices) const
{
    Fbo copy = *this;
    copy.fuelPrices = std::move(prices);
    return copy;
}

bool Fbo::hasFuelPrices() const
{
    return std::any_of(fuelPrices.begin(), fuelPrices.end(), [](const FuelPrice& p) { return p.price.has_value() || p.unavailable; });
}

std::optional<QString> Fbo::ratingDisplay() const
{
    if (!ratingScore) {
        return std::nullopt;
    }
    QString text = QString::number(*ratingScore, 'f', 1);
    if (ratingCount) {
        text += QStringLiteral(" (%1)").arg(*ratingCount);
    }
    return text;
}

} // namespace qm
