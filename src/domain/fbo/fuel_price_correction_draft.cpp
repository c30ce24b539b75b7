#include "domain/fbo/fuel_price_correction_draft.h"

namespace qm {

QJsonObject FuelPriceCorrectionDraft::toSubmitArgs(const QString& clientId) const
{
    QJsonObject args{
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("airportId"), airportId.trimmed().toUpper()},
        {QStringLiteral("fboName"), fboName.trimmed()},
        {QStringLiteral("fuelType"), fuelType},
        {QStringLiteral("serviceType"), serviceType},
        {QStringLiteral("kind"), unavailable ? QStringLiteral("unavailable") : QStringLiteral("price")},
    };
    if (!unavailable && price) {
        args.insert(QStringLiteral("price"), *price);
    }
    if (previousPrice) {
        args.insert(QStringLiteral("previousPrice"), *previousPrice);
    }
    return args;
}

} // namespace qm
