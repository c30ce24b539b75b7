#include "data/aviation/airport_model.h"

#include "core/database/row.h"
#include "domain/common/json_writers.h"

namespace qm {

namespace {

// The airport's columns resolved once per result: the model reads every one of them.
struct AirportRowLayout {
    explicit AirportRowLayout(const RowColumns& c)
        : id(c.resolve(QLatin1StringView("id"))), icaoId(c.resolve(QLatin1StringView("icao_id"))),
          name(c.resolve(QLatin1StringView("name"))), city(c.resolve(QLatin1StringView("city"))),
          state(c.resolve(QLatin1StringView("state"))), country(c.resolve(QLatin1StringView("country"))),
          latitude(c.resolve(QLatin1StringView("latitude"))), longitude(c.resolve(QLatin1StringView("longitude"))),
          elevation(c.resolve(QLatin1StringView("elevation"))), facilityType(c.resolve(QLatin1StringView("facility_type"))),
          type(c.resolve(QLatin1StringView("type"))), ownershipType(c.resolve(QLatin1StringView("ownership_type"))),
          ownership(c.resolve(QLatin1StringView("ownership"))), controlTower(c.resolve(QLatin1StringView("control_tower"))),
          hasControlTower(c.resolve(QLatin1StringView("has_control_tower"))), artccId(c.resolve(QLatin1StringView("artcc_id"))),
          fssId(c.resolve(QLatin1StringView("fss_id"))), magneticVariation(c.resolve(QLatin1StringView("magnetic_variation"))),
          trafficPatternAlt(c.resolve(QLatin1StringView("traffic_pattern_alt"))), unicom(c.resolve(QLatin1StringView("unicom"))),
          ctaf(c.resolve(QLatin1StringView("ctaf"))), managerPhone(c.resolve(QLatin1StringView("manager_phone"))),
          ownerPhone(c.resolve(QLatin1StringView("owner_phone"))), fuelTypes(c.resolve(QLatin1StringView("fuel_types"))),
          airframeRepair(c.resolve(QLatin1StringView("airframe_repair"))),
          powerplantRepair(c.resolve(QLatin1StringView("powerplant_repair"))),
          bottledOxygen(c.resolve(QLatin1StringView("bottled_oxygen"))), bulkOxygen(c.resolve(QLatin1StringView("bulk_oxygen"))),
          landingFee(c.resolve(QLatin1StringView("landing_fee"))), intlEntry(c.resolve(QLatin1StringView("intl_entry"))),
          customsLandingRights(c.resolve(QLatin1StringView("customs_landing_rights"))),
          basedSingleEngine(c.resolve(QLatin1StringView("based_single_engine"))),
          basedMultiEngine(c.resolve(QLatin1StringView("based_multi_engine"))), basedJet(c.resolve(QLatin1StringView("based_jet"))),
          basedHelicopter(c.resolve(QLatin1StringView("based_helicopter"))),
          basedGlider(c.resolve(QLatin1StringView("based_glider"))), basedMilitary(c.resolve(QLatin1StringView("based_military"))),
          basedUltralight(c.resolve(QLatin1StringView("based_ultralight"))),
          transientStorage(c.resolve(QLatin1StringView("transient_storage"))),
          otherServices(c.resolve(QLatin1StringView("other_services")))
    {
    }
    RowColumn id, icaoId, name, city, state, country, latitude, longitude, elevation, facilityType, type, ownershipType,
        ownership, controlTower, hasControlTower, artccId, fssId, magneticVariation, trafficPatternAlt, unicom, ctaf,
        managerPhone, ownerPhone, fuelTypes, airframeRepair, powerplantRepair, bottledOxygen, bulkOxygen, landingFee,
        intlEntry, customsLandingRights, basedSingleEngine, basedMultiEngine, basedJet, basedHelicopter, basedGlider,
        basedMilitary, basedUltralight, transientStorage, otherServices;
};

// A number is shown with one decimal and a degree sign; text is taken as published; any other
// kind carries no variation.
std::optional<QString> magneticVariationText(const Row& row, RowColumn column)
{
    const SqlValue& value = row.value(column);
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
    const AirportRowLayout& c = row.layout<AirportRowLayout>();
    const auto text = [&row](RowColumn column) { return row.optText(column); };
    const auto count = [&row](RowColumn column) { return row.optIntFromNumber(column); };
    // Filled in place: the record is large, and building it apart and moving it in costs as much
    // as reading it.
    AirportModel model;
    Airport& a = model;
    a.id = row.text(c.id);
    a.icaoId = text(c.icaoId);
    a.name = text(c.name).value_or(QStringLiteral("Unknown"));
    a.city = text(c.city).value_or(QString());
    a.state = text(c.state).value_or(QString());
    a.country = text(c.country).value_or(QStringLiteral("US"));
    a.location = {row.real(c.latitude), row.real(c.longitude)};
    a.elevation = count(c.elevation).value_or(0);
    a.type = row.optText(row.firstNonNull(c.facilityType, c.type));
    a.ownership = row.optText(row.firstNonNull(c.ownershipType, c.ownership));
    a.hasControlTower = row.flag(row.firstNonNull(c.controlTower, c.hasControlTower));
    a.artccId = text(c.artccId);
    a.fssId = text(c.fssId);
    a.magneticVariation = magneticVariationText(row, c.magneticVariation);
    a.trafficPatternAltitude = count(c.trafficPatternAlt);
    a.unicom = text(c.unicom);
    a.ctaf = text(c.ctaf);
    a.managerPhone = text(c.managerPhone);
    a.ownerPhone = text(c.ownerPhone);
    a.fuelTypes = text(c.fuelTypes);
    a.airframeRepair = text(c.airframeRepair);
    a.powerplantRepair = text(c.powerplantRepair);
    a.bottledOxygen = text(c.bottledOxygen);
    a.bulkOxygen = text(c.bulkOxygen);
    a.hasLandingFee = row.flag(c.landingFee);
    a.isInternationalEntry = row.flag(c.intlEntry);
    a.hasCustomsRights = row.flag(c.customsLandingRights);
    a.basedSingleEngine = count(c.basedSingleEngine);
    a.basedMultiEngine = count(c.basedMultiEngine);
    a.basedJet = count(c.basedJet);
    a.basedHelicopter = count(c.basedHelicopter);
    a.basedGlider = count(c.basedGlider);
    a.basedMilitary = count(c.basedMilitary);
    a.basedUltralight = count(c.basedUltralight);
    a.transientStorage = text(c.transientStorage);
    a.otherServices = text(c.otherServices);
    return model;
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
