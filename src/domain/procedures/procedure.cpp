/*
 * Turns a row of the procedures table into a typed record, writes the record out as JSON and words
 * its name for display. Values that read as none become 0, empty text or an unset optional, and a
 * type that is not recognised becomes approach. That fallback matters later, because displayName
 * decodes the identifier only for approaches and shows it as it stands for the other types.
 */
#include "domain/procedures/procedure.h"

#include "core/database/row.h"
#include "domain/aviation/approach_type_decoder.h"
#include "domain/common/json_writers.h"

namespace qm {

ProcedureType procedureTypeFromString(const std::optional<QString>& text)
{
    if (!text) {
        return ProcedureType::approach;
    }
    // The stored codes are upper case, so "star" finds its type only after this conversion.
    return enumFromStored<ProcedureType>(text->toUpper()).value_or(ProcedureType::approach);
}

Procedure Procedure::fromMap(const Row& row)
{
    return Procedure{
        .id = row.optLenientInteger(QStringLiteral("id")).value_or(0),
        .airportId = row.optTextForm(QStringLiteral("airport_id")).value_or(QString()),
        .procedureId = row.optTextForm(QStringLiteral("procedure_id")).value_or(QString()),
        .type = procedureTypeFromString(row.optTextForm(QStringLiteral("procedure_type"))),
        .transitionId = row.optTextForm(QStringLiteral("transition_id")),
        .runway = row.optTextForm(QStringLiteral("runway")),
        .routeType = row.optTextForm(QStringLiteral("route_type")),
    };
}

QJsonObject Procedure::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("airportId"), airportId);
    json.insert(QLatin1String("procedureId"), procedureId);
    json.insert(QLatin1String("type"), storedText(type));
    jsonInsertIfPresent(json, QLatin1String("transitionId"), transitionId);
    jsonInsertIfPresent(json, QLatin1String("runway"), runway);
    jsonInsertIfPresent(json, QLatin1String("routeType"), routeType);
    return json;
}

QString Procedure::displayName() const
{
    // An empty transition counts as absent, which keeps a trailing dot or a bare pair of brackets
    // out of the name.
    const bool hasTransition = transitionId && !transitionId->isEmpty();
    if (type != ProcedureType::approach) {
        return hasTransition ? procedureId + QLatin1Char('.') + *transitionId : procedureId;
    }
    QString name;
    // An identifier of one character has no room for a runway, so the name takes it from the
    // runway column instead.
    if (procedureId.size() > 1) {
        name = ApproachTypeDecoder::decode(procedureId);
    } else if (procedureId.size() == 1) {
        name = ApproachTypeDecoder::typeOnly(procedureId);
        if (runway && !runway->isEmpty()) {
            name += QLatin1String(" RWY ") + *runway;
        }
    }
    if (hasTransition) {
        name += QLatin1String(" (") + *transitionId + QLatin1Char(')');
    }
    return name;
}

} // namespace qm
