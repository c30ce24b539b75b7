#include "data/aviation/airport_model.h"

#include "core/database/row.h"
#include "domain/common/json_writers.h"

namespace qm {

namespace {

// A number is shown with one decimal and a degree sign; text is taken as published; any other
// kind carries no variation.
std::optional<QString> magneticVariationText(const Row& row)
{
    const SqlValue value = row.value(QStringLiteral("magnetic_variation"));
    if (value.isNumber()) {
        return QString::number(value.number(), 'f', 1) + QChar(0x00B0);
    }
    if (value.isText()) {
        return value.text();
    }
    return std::nullopt;
}

} // namespace

AirportModel AirportModel::fromMap(const Row& row)
{
    const auto text = [&row](const char* column) { return row.optText(QLatin1String(column)); };
    const auto count = [&row](const char* column) { return row.optIntFromNumber(QLatin1String(column)); };
    return AirportModel(Airport{
        .id = row.text(QStringLiteral("id")),
        .icaoId = text("icao_id"),
        .name = text("name").value_or(QStringLiteral("Unknown")),
        .city = text("city").value_or(QString()),
        .state = text("state").value_or(QString()),
        .country = text("country").value_or(QStringLiteral("US")),
        .location = {row.real(QStringLiteral("latitude")), row.real(QStringLiteral("longitude"))},
        .elevation = count("elevation").value_or(0),
        .type = row.optText(row.firstNonNull(QStringLiteral("facility_type"), QStringLiteral("type"))),
        .ownership = row.optText(row.firstNonNull(QStringLiteral("ownership_type"), QStringLiteral("ownership"))),
        .hasControlTower = row.flag(row.firstNonNull(QStringLiteral("control_tower"), QStringLiteral("has_control_tower"))),
        .artccId = text("artcc_id"),
        .fssId = text("fss_id"),
        .magneticVariation = magneticVariationText(row),
        .trafficPatternAltitude = count("traffic_pattern_alt"),
        .unicom = text("unicom"),
        .ctaf = text("ctaf"),
        .managerPhone = text("manager_phone"),
        .ownerPhone = text("owner_phone"),
        .fuelTypes = text("fuel_types"),
        .airframeRepair = text("airframe_repair"),
        .powerplantRepair = text("powerplant_repair"),
        .bottledOxygen = text("bottled_oxygen"),
        .bulkOxygen = text("bulk_oxygen"),
        .hasLandingFee = row.flag(QStringLiteral("landing_fee")),
        .isInternationalEntry = row.flag(QStringLiteral("intl_entry")),
        .hasCustomsRights = row.flag(QStringLiteral("customs_landing_rights")),
        .basedSingleEngine = count("based_single_engine"),
        .basedMultiEngine = count("based_multi_engine"),
        .basedJet = count("based_jet"),
        .basedHelicopter = count("based_helicopter"),
        .basedGlider = count("based_glider"),
        .basedMilitary = count("based_military"),
        .basedUltralight = count("based_ultralight"),
        .transientStorage = text("transient_storage"),
        .otherServices = text("other_services"),
    });
}

QJsonObject AirportModel::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("icaoId"), jsonOrNull(icaoId));
    json.insert(QLatin1String("name"), name);
    json.insert(QLatin1String("city"), city);
    json.insert(QLatin1String("state"), state);
    json.insert(QLatin1String("country"), country);
    json.insert(QLatin1String("latitude"), location.latitude);
    json.insert(QLatin1String("longitude"), location.longitude);
    json.insert(QLatin1String("elevation"), elevation);
    json.insert(QLatin1String("type"), jsonOrNull(type));
    json.insert(QLatin1String("ownership"), jsonOrNull(ownership));
    json.insert(QLatin1String("hasControlTower"), hasControlTower);
    json.insert(QLatin1String("artccId"), jsonOrNull(artccId));
    json.insert(QLatin1String("fssId"), jsonOrNull(fssId));
    json.insert(QLatin1String("magneticVariation"), jsonOrNull(magneticVariation));
    json.insert(QLatin1String("trafficPatternAltitude"), jsonOrNull(trafficPatternAltitude));
    json.insert(QLatin1String("unicom"), jsonOrNull(unicom));
    json.insert(QLatin1String("ctaf"), jsonOrNull(ctaf));
    json.insert(QLatin1String("managerPhone"), jsonOrNull(managerPhone));
    json.insert(QLatin1String("ownerPhone"), jsonOrNull(ownerPhone));
    json.insert(QLatin1String("fuelTypes"), jsonOrNull(fuelTypes));
    json.insert(QLatin1String("airframeRepair"), jsonOrNull(airframeRepair));
    json.insert(QLatin1String("powerplantRepair"), jsonOrNull(powerplantRepair));
    json.insert(QLatin1String("bottledOxygen"), jsonOrNull(bottledOxygen));
    json.insert(QLatin1String("bulkOxygen"), jsonOrNull(bulkOxygen));
    json.insert(QLatin1String("hasLandingFee"), hasLandingFee);
    json.insert(QLatin1String("isInternationalEntry"), isInternationalEntry);
    json.insert(QLatin1String("hasCustomsRights"), hasCustomsRights);
    json.insert(QLatin1String("basedSingleEngine"), jsonOrNull(basedSingleEngine));
    json.insert(QLatin1String("basedMultiEngine"), jsonOrNull(basedMultiEngine));
    json.insert(QLatin1String("basedJet"), jsonOrNull(basedJet));
    json.insert(QLatin1String("basedHelicopter"), jsonOrNull(basedHelicopter));
    json.insert(QLatin1String("basedGlider"), jsonOrNull(basedGlider));
    json.insert(QLatin1String("basedMilitary"), jsonOrNull(basedMilitary));
    json.insert(QLatin1String("basedUltralight"), jsonOrNull(basedUltralight));
    json.insert(QLatin1String("transientStorage"), jsonOrNull(transientStorage));
    json.insert(QLatin1String("otherServices"), jsonOrNull(otherServices));
    return json;
}

} // namespace qm
