/*
 * Maps a plate to and from its database row, using the same nine column names in both directions,
 * so a renamed column has to change in both.
 */
#include "domain/plates/plate.h"

#include "core/database/row.h"

namespace qm {

Plate Plate::fromMap(const Row& row)
{
    // The type passes through fromCode, so a row's original code is not kept: an unknown code
    // reads as other, and toMap then writes the code of other in its place.
    return Plate{
        .id = row.text(QStringLiteral("id")),
        .airportId = row.text(QStringLiteral("airport_id")),
        .state = row.text(QStringLiteral("state")),
        .name = row.text(QStringLiteral("name")),
        .type = PlateTypeExtension::fromCode(row.text(QStringLiteral("type"))),
        .pdfName = row.text(QStringLiteral("pdf_name")),
        .pdfPath = row.optText(QStringLiteral("pdf_path")),
        .runway = row.optText(QStringLiteral("runway")),
        .amendment = row.optText(QStringLiteral("amendment")),
    };
}

Row Plate::toMap() const
{
    return Row({
        {QStringLiteral("id"), id},
        {QStringLiteral("airport_id"), airportId},
        {QStringLiteral("state"), state},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), storedText(type)},
        {QStringLiteral("pdf_name"), pdfName},
        {QStringLiteral("pdf_path"), pdfPath},
        {QStringLiteral("runway"), runway},
        {QStringLiteral("amendment"), amendment},
    });
}

} // namespace qm
