#include "data/aviation/navaid_model.h"

#include "core/database/row.h"
#include "domain/common/json_writers.h"

namespace qm {

NavaidModel NavaidModel::fromMap(const Row& row)
{
    return NavaidModel(Navaid{
        .id = row.text(QStringLiteral("id")),
        .name = row.optText(QStringLiteral("name")).value_or(QStringLiteral("Unknown")),
        .type = navaidTypeFromString(row.optText(QStringLiteral("type"))),
        .location = {row.real(QStringLiteral("latitude")), row.real(QStringLiteral("longitude"))},
        .frequency = row.optReal(QStringLiteral("frequency")),
        .channel = row.optText(QStringLiteral("channel")),
        .elevation = row.optIntFromNumber(QStringLiteral("elevation")),
        .magneticVariation = row.optText(QStringLiteral("magnetic_variation")),
        .artccId = row.optText(QStringLiteral("artcc_id")),
        .state = row.optText(QStringLiteral("state")),
    });
}

QJsonObject NavaidModel::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("name"), name);
    json.insert(QLatin1String("type"), storedText(type));
    json.insert(QLatin1String("latitude"), location.latitude);
    json.insert(QLatin1String("longitude"), location.longitude);
    json.insert(QLatin1String("frequency"), jsonOrNull(frequency));
    json.insert(QLatin1String("channel"), jsonOrNull(channel));
    json.insert(QLatin1String("elevation"), jsonOrNull(elevation));
    json.insert(QLatin1String("magneticVariation"), jsonOrNull(magneticVariation));
    json.insert(QLatin1String("artccId"), jsonOrNull(artccId));
    json.insert(QLatin1String("state"), jsonOrNull(state));
    return json;
}

} // namespace qm
