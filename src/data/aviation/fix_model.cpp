#include "data/aviation/fix_model.h"

#include "core/database/row.h"
#include "domain/common/json_writers.h"

namespace qm {

FixModel FixModel::fromMap(const Row& row)
{
    const QString id = row.text(QStringLiteral("id"));
    const QString categoryColumn =
        row.firstNonNull(row.firstNonNull(QStringLiteral("category"), QStringLiteral("fix_type")), QStringLiteral("type"));
    return FixModel(Fix{
        .id = id,
        .name = row.optText(QStringLiteral("name")).value_or(id),
        .location = {row.real(QStringLiteral("latitude")), row.real(QStringLiteral("longitude"))},
        .category = fixCategoryFromString(row.optText(categoryColumn)),
        .artccId = row.optText(QStringLiteral("artcc_id")),
        .state = row.optText(QStringLiteral("state")),
    });
}

QJsonObject FixModel::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("name"), name);
    json.insert(QLatin1String("latitude"), location.latitude);
    json.insert(QLatin1String("longitude"), location.longitude);
    json.insert(QLatin1String("category"), storedText(category));
    json.insert(QLatin1String("artccId"), jsonOrNull(artccId));
    json.insert(QLatin1String("state"), jsonOrNull(state));
    return json;
}

} // namespace qm
