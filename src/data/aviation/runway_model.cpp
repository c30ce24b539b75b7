/*
 * Turns one database row into a runway record, for tables that name some columns in either of two
 * ways. Where two names are given, firstNonNull settles which column is read, and the typed row
 * readers then convert it. The helpers reduce the lighting, closed and traffic columns to plain
 * booleans, so a null there ends up as false, the same as a plain no.
 */
#include "data/aviation/runway_model.h"

#include "core/database/row.h"

namespace qm {

namespace {

// Edge lighting comes as a flag (1) or as an intensity text ("MED", "HIGH", "NONE").
bool isLighted(const SqlValue& value)
{
    // An integer is settled here and never reaches the text test: 1 is lighted, while 0 or 2 is
    // not.
    if (value.isInteger()) {
        return value.integer() == 1;
    }
    // Null, and any other kind of value but text, counts as unlit instead of failing the row.
    // "none" in any letter case is unlit too, while "MED" is lighted.
    return value.isText() && !value.text().isEmpty() && value.text().compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0;
}

bool isOne(const std::optional<qint64>& value)
{
    // An empty optional never equals 1, so a null column gives false without a check of its own.
    return value == 1;
}

// `base_rh_traffic` is read whatever its kind: only the number 1 means right traffic. Without
// it, `right_traffic` must be an integer or null.
bool isBaseRightTraffic(const Row& row)
{
    const SqlValue base = row.value(QStringLiteral("base_rh_traffic"));
    if (!base.isNull()) {
        // A non-null base value decides alone: 0 here gives false even when `right_traffic` is 1.
        // A real 1.0 counts as 1, and a text value gives false.
        return base.isNumber() && base.number() == 1.0;
    }
    return isOne(row.optInteger(QStringLiteral("right_traffic")));
}

} // namespace

RunwayModel RunwayModel::fromMap(const Row& row)
{
    const QString airportId = row.text(QStringLiteral("airport_id"));
    const QString designation = row.text(row.firstNonNull(QStringLiteral("designation"), QStringLiteral("runway_id")));
    // The id joins airport and designation, so "KABC" with "09/27" becomes "KABC_09/27".
    // Designated initializers must keep the order in which Runway declares its fields, or this
    // stops compiling.
    return RunwayModel(Runway{
        .id = airportId + QLatin1Char('_') + designation,
        .airportId = airportId,
        .designation = designation,
        .length = row.optIntFromNumber(QStringLiteral("length")),
        .width = row.optIntFromNumber(QStringLiteral("width")),
        .surface = row.optText(row.firstNonNull(QStringLiteral("surface"), QStringLiteral("surface_type"))),
        .lighted = isLighted(row.value(row.firstNonNull(QStringLiteral("edge_lights"), QStringLiteral("lighted")))),
        .closed = isOne(row.optInteger(QStringLiteral("closed"))),
        .baseEndId = row.optText(QStringLiteral("base_end_id")),
        .baseHeading = row.optInt(row.firstNonNull(QStringLiteral("base_true_heading"), QStringLiteral("heading"))),
        .baseElevation = row.optReal(row.firstNonNull(QStringLiteral("base_elevation"), QStringLiteral("elevation"))),
        .baseIlsType = row.optText(row.firstNonNull(QStringLiteral("base_ils_type"), QStringLiteral("ils_type"))),
        .baseRightTraffic = isBaseRightTraffic(row),
        .recipEndId = row.optText(QStringLiteral("reciprocal_end_id")),
        .recipHeading = row.optIntFromNumber(QStringLiteral("reciprocal_true_heading")),
        .recipElevation = row.optReal(QStringLiteral("reciprocal_elevation")),
        .recipIlsType = row.optText(QStringLiteral("reciprocal_ils_type")),
        .recipRightTraffic = isOne(row.optInteger(QStringLiteral("reciprocal_rh_traffic"))),
    });
}

} // namespace qm
