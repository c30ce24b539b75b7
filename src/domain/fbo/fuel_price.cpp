#include "domain/fbo/fuel_price.h"

namespace qm {

QString FuelPrice::formattedPrice() const
{
    if (!price) {
        return QStringLiteral("--");
    }
    return QStringLiteral("$") + QString::number(*price, 'f', 2);
}

} // namespace qm
