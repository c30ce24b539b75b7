/*
 * Maps the record of an installed bundle to and from its database row, with the same seven column
 * names in both directions.
 */
#include "domain/plates/plate_state_bundle.h"

#include "core/database/row.h"
#include "core/utils/iso_date_time.h"

namespace qm {

PlateStateBundle PlateStateBundle::fromMap(const Row& row)
{
    // The byte size has a reader of its own because its field is 64 bits wide: a size above
    // 2,147,483,647 would not fit the int that holds the two counts.
    return PlateStateBundle{
        .state = row.text(QStringLiteral("state")),
        .version = row.text(QStringLiteral("version")),
        .downloadedAt = row.time(QStringLiteral("downloaded_at"), IsoDateTime::Zoneless::localTime),
        .checksum = row.text(QStringLiteral("checksum")),
        .airportCount = row.requiredInt(QStringLiteral("airport_count")),
        .plateCount = row.requiredInt(QStringLiteral("plate_count")),
        .sizeBytes = row.integer(QStringLiteral("size_bytes")),
    };
}

Row PlateStateBundle::toMap() const
{
    // The download time is a QDateTime in memory but goes into the row as ISO-8601 text.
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
