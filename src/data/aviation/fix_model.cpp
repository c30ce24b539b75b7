#include "data/aviation/fix_model.h"

#include "core/database/row.h"
#include "domain/common/json_writers.h"

namespace qm {

namespace {

// The fix's columns resolved once per result.
struct FixRowLayout {
    explicit FixRowLayout(const RowColumns& c)
        : id(c.resolve(QLatin1StringView("id"))), name(c.resolve(QLatin1StringView("name"))),
          latitude(c.resolve(QLatin1StringView("latitude"))), longitude(c.resolve(QLatin1StringView("longitude"))),
          category(c.resolve(QLatin1StringView("category"))), fixType(c.resolve(QLatin1StringView("fix_type"))),
          type(c.resolve(QLatin1StringView("type"))), artccId(c.resolve(QLatin1StringView("artcc_id"))),
          state(c.resolve(QLatin1StringView("state")))
    {
    }
    RowColumn id, name, latitude, longitude, category, fixType, type, artccId, state;
};

} // namespace

FixModel FixModel::fromMap(const Row& row)
{
    const FixRowLayout& c = row.layout<FixRowLayout>();
    const QString id = row.text(c.id);
    const RowColumn categoryColumn = row.firstNonNull(row.firstNonNull(c.category, c.fixType), c.type);
    return FixModel(Fix{
        .id = id,
        .name = row.optText(c.name).value_or(id),
        .location = {row.real(c.latitude), row.real(c.longitude)},
        .category = fixCategoryFromString(row.optText(categoryColumn)),
        .artccId = row.optText(c.artccId),
        .state = row.optText(c.state),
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
