#include "data/aviation/frequency_model.h"

#include "core/database/row.h"

namespace qm {

FrequencyModel FrequencyModel::fromMap(const Row& row)
{
    const QString airportId = row.text(QStringLiteral("airport_id"));
    const double megahertz = row.real(QStringLiteral("frequency"));
    // The frequency column is known to be a number here, so the text form always exists.
    const QString key = row.optTextForm(row.firstNonNull(QStringLiteral("id"), QStringLiteral("frequency"))).value_or(QString());
    return FrequencyModel(Frequency{
        .id = airportId + QLatin1Char('_') + key,
        .airportId = airportId,
        .type = Frequency::parseType(row.optText(row.firstNonNull(QStringLiteral("type"), QStringLiteral("frequency_type")))),
        .frequency = megahertz,
        .name = row.optText(row.firstNonNull(QStringLiteral("name"), QStringLiteral("frequency_name"))),
        .sectorization = row.optText(QStringLiteral("sectorization")),
    });
}

} // namespace qm
