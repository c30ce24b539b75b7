#include "domain/plates/plate_state_bundle.h"

#include "core/database/row.h"
#include "core/utils/iso_date_time.h"
#include "domain/common/row_fields.h"

namespace qm {

PlateStateBundle PlateStateBundle::fromMap(const Row& row)
{
    const RowFields fields(row);
    return PlateStateBundle{
        .state = row.text(QStringLiteral("state")),
        .version = row.text(QStringLiteral("version")),
        .downloadedAt = fields.time(QStringLiteral("downloaded_at"), IsoDateTime::Zoneless::localTime),
        .checksum = row.text(QStringLiteral("checksum")),
        .airportCount = fields.requiredInt(QStringLiteral("airport_count")),
        .plateCount = fields.requiredInt(QStringLiteral("plate_count")),
        .sizeBytes = row.integer(QStringLiteral("size_bytes")),
    };
}

Row PlateStateBundle::toMap() const
{
    return Row({
        {QStringLiteral("state"), state},
        {QStringLiteral("version"), version},
        {QStringLiteral("downloaded_at"), IsoDateTime::format(downloadedAt)},
        {QStringLiteral("checksum"), checksum},
        {QStringLiteral("airport_count"), airportCount},
        {QStringLiteral("plate_count"), plateCount},
        {QStringLiteral("size_bytes"), static_cast<long long>(sizeBytes)},
    });
}

} // namespace qm
