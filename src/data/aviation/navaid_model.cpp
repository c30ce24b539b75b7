/*
 * Reads a navaid from a whole Row and writes it out as JSON. The layout finds the columns by name,
 * fromMap picks the values by those positions, and toJson emits the resulting fields. A new field
 * therefore needs a layout member, an initialiser in fromMap and a key in toJson.
 */
#include "data/aviation/navaid_model.h"

#include "core/database/row.h"
#include "domain/common/json_writers.h"

namespace qm {

namespace {

// The navaid's columns resolved once per result.
struct NavaidRowLayout {
    explicit NavaidRowLayout(const RowColumns& c)
        : id(c.resolve(QLatin1StringView("id"))), name(c.resolve(QLatin1StringView("name"))),
          type(c.resolve(QLatin1StringView("type"))), latitude(c.resolve(QLatin1StringView("latitude"))),
          longitude(c.resolve(QLatin1StringView("longitude"))), frequency(c.resolve(QLatin1StringView("frequency"))),
          channel(c.resolve(QLatin1StringView("channel"))), elevation(c.resolve(QLatin1StringView("elevation"))),
          magneticVariation(c.resolve(QLatin1StringView("magnetic_variation"))),
          artccId(c.resolve(QLatin1StringView("artcc_id"))), state(c.resolve(QLatin1StringView("state")))
    {
    }
    RowColumn id, name, type, latitude, longitude, frequency, channel, elevation, magneticVariation, artccId, state;
};

} // namespace

NavaidModel NavaidModel::fromMap(const Row& row)
{
    const NavaidRowLayout& c = row.layout<NavaidRowLayout>();
    // The initialisers run from top to bottom, so when several columns are bad, the error comes
    // from the first in this order, starting with the id. A null name becomes "Unknown", not the
    // id as for a fix.
    return NavaidModel(Navaid{
        .id = row.text(c.id),
        .name = row.optText(c.name).value_or(QStringLiteral("Unknown")),
        .type = navaidTypeFromString(row.optText(c.type)),
        .location = {row.real(c.latitude), row.real(c.longitude)},
        .frequency = row.optReal(c.frequency),
        .channel = row.optText(c.channel),
        .elevation = row.optIntFromNumber(c.elevation),
        .magneticVariation = row.optText(c.magneticVariation),
        .artccId = row.optText(c.artccId),
        .state = row.optText(c.state),
    });
}

QJsonObject NavaidModel::toJson() const
{
    // Keys are the field names, not the column names: magnetic_variation is written as
    // "magneticVariation". Optional fields keep their key even when absent.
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
