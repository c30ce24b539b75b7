#include "data/aviation/airport_model.h"

#include "core/database/database.h"
#include "core/database/row.h"
#include "domain/common/json_writers.h"

#include <charconv>
#include <cmath>
#include <limits>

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

// Readers for the columns as they usually come (the expected kind, or null), each writing its
// field in place; any other value goes to the row's own reader, which fails the row as it would
// have anyway. Every row read by the map goes through here, so the usual case stays inline.
class RowFields {
public:
    explicit RowFields(const Row& row) : m_row(row) {}

    QString requiredText(RowColumn column) const { return m_row.text(column); }
    double real(RowColumn column) const { return m_row.real(column); }
    RowColumn firstNonNull(RowColumn first, RowColumn second) const { return m_row.firstNonNull(first, second); }
    void variation(std::optional<QString>& field, RowColumn column) const;

    void text(std::optional<QString>& field, RowColumn column) const
    {
        const SqlValue& v = m_row.at(column.index);
        if (v.isText()) {
            field.emplace(v.text());
        } else if (!v.isNull()) {
            field = m_row.optText(column);
        }
    }
    void text(QString& field, RowColumn column, const QString& fallback) const
    {
        const SqlValue& v = m_row.at(column.index);
        if (v.isText()) {
            field = v.text();
        } else if (v.isNull()) {
            field = fallback;
        } else {
            field = m_row.optText(column).value_or(fallback);
        }
    }
    void count(std::optional<int>& field, RowColumn column) const
    {
        const SqlValue& v = m_row.at(column.index);
        if (v.isInteger() && v.integer() >= std::numeric_limits<int>::min() && v.integer() <= std::numeric_limits<int>::max()) {
            field = static_cast<int>(v.integer());
        } else if (v.isReal() && v.real() > -2147483649.0 && v.real() < 2147483648.0) {
            // Truncated toward zero, as Row::optIntFromNumber does.
            field = static_cast<int>(v.real());
        } else if (!v.isNull()) {
            field = m_row.optIntFromNumber(column);
        }
    }
    bool flag(RowColumn column) const
    {
        const SqlValue& v = m_row.at(column.index);
        if (v.isInteger()) {
            return v.integer() == 1;
        }
        if (v.isText() && v.text().size() == 1 && v.text().front().unicode() < 0x80) {
            const char16_t c = v.text().front().unicode();
            return c == u'Y' || c == u'y';
        }
        return m_row.flag(column);
    }

private:
    const Row& m_row;
};

// "12.3°": in one allocation, where the number has a single nearest one-decimal text (QString's
// own formatting, which rounds a tie away from zero, decides the rest).
QString variationDegrees(double value)
{
    const double twentieths = value * 20.0;
    const bool tie = twentieths == std::floor(twentieths) && std::fmod(twentieths, 2.0) != 0.0;
    if (std::isfinite(value) && std::abs(value) >= 0.05 && std::abs(value) < 1e15 && !tie) {
        char digits[32];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
        if (error == std::errc()) {
            const auto length = static_cast<qsizetype>(end - digits);
            QString text(length + 1, Qt::Uninitialized);
            char16_t* out = reinterpret_cast<char16_t*>(text.data());
            for (qsizetype i = 0; i < length; ++i) {
                out[i] = static_cast<char16_t>(digits[i]);
            }
            out[length] = u'\u00B0';
            return text;
        }
    }
    return QString::number(value, 'f', 1) + QChar(0x00B0);
}

// A number is shown with one decimal and a degree sign; text is taken as published; any other
// kind carries no variation.
void RowFields::variation(std::optional<QString>& field, RowColumn column) const
{
    const SqlValue& value = m_row.value(column);
    if (value.isNumber()) {
        field.emplace(variationDegrees(value.number()));
    } else if (value.isText()) {
        field.emplace(value.text());
    }
}

// The same readers on a row read in place. A value of an unusual kind (one a reader of RowFields
// hands to the row's own readers) ends the read, and the row is read again whole by fromMap, so
// that both give the same record or the same error.
class CursorFields {
public:
    struct Unusual {};
    explicit CursorFields(const RowCursor& row) : m_row(row) {}

    QString requiredText(RowColumn column) const
    {
        if (kind(column) != StorageClass::text) {
            throw Unusual();
        }
        return decode(column);
    }
    double real(RowColumn column) const
    {
        const StorageClass k = kind(column);
        if (k != StorageClass::integer && k != StorageClass::real) {
            throw Unusual();
        }
        return m_row.number(column.index);
    }
    RowColumn firstNonNull(RowColumn first, RowColumn second) const { return kind(first) == StorageClass::null ? second : first; }
    void text(std::optional<QString>& field, RowColumn column) const
    {
        const StorageClass k = kind(column);
        if (k == StorageClass::text) {
            field.emplace(decode(column));
        } else if (k != StorageClass::null) {
            throw Unusual();
        }
    }
    void text(QString& field, RowColumn column, const QString& fallback) const
    {
        const StorageClass k = kind(column);
        if (k == StorageClass::text) {
            field = decode(column);
        } else if (k == StorageClass::null) {
            field = fallback;
        } else {
            throw Unusual();
        }
    }
    void count(std::optional<int>& field, RowColumn column) const
    {
        const StorageClass k = kind(column);
        if (k == StorageClass::integer) {
            const qint64 v = m_row.integer(column.index);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                throw Unusual();
            }
            field = static_cast<int>(v);
        } else if (k == StorageClass::real) {
            const double v = m_row.number(column.index);
            if (!(v > -2147483649.0 && v < 2147483648.0)) {
                throw Unusual();
            }
            field = static_cast<int>(v);
        } else if (k != StorageClass::null) {
            throw Unusual();
        }
    }
    // As Row::flag: never fails.
    bool flag(RowColumn column) const
    {
        const StorageClass k = kind(column);
        if (k == StorageClass::integer) {
            return m_row.integer(column.index) == 1;
        }
        if (k != StorageClass::text) {
            return false;
        }
        const QByteArrayView bytes = m_row.utf8(column.index);
        if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) {
            return bytes[0] == 'Y' || bytes[0] == 'y';
        }
        return decode(column).compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
    }
    void variation(std::optional<QString>& field, RowColumn column) const
    {
        const StorageClass k = kind(column);
        if (k == StorageClass::integer || k == StorageClass::real) {
            field.emplace(variationDegrees(m_row.number(column.index)));
        } else if (k == StorageClass::text) {
            field.emplace(decode(column));
        }
    }

private:
    StorageClass kind(RowColumn column) const
    {
        return column.index < 0 || column.index >= m_row.columnCount() ? StorageClass::null : m_row.storageClass(column.index);
    }
    QString decode(RowColumn column) const { return m_row.text(column.index); }
    const RowCursor& m_row;
};

// Every field of the airport from its row, read by RowFields or CursorFields.
template <typename Fields>
void fill(Airport& a, const Fields& read, const AirportRowLayout& c)
{
    static const QString unknown = QStringLiteral("Unknown");
    static const QString us = QStringLiteral("US");
    static const QString none;
    a.id = read.requiredText(c.id);
    read.text(a.icaoId, c.icaoId);
    read.text(a.name, c.name, unknown);
    read.text(a.city, c.city, none);
    read.text(a.state, c.state, none);
    read.text(a.country, c.country, us);
    a.location = {read.real(c.latitude), read.real(c.longitude)};
    std::optional<int> elevation;
    read.count(elevation, c.elevation);
    a.elevation = elevation.value_or(0);
    read.text(a.type, read.firstNonNull(c.facilityType, c.type));
    read.text(a.ownership, read.firstNonNull(c.ownershipType, c.ownership));
    a.hasControlTower = read.flag(read.firstNonNull(c.controlTower, c.hasControlTower));
    read.text(a.artccId, c.artccId);
    read.text(a.fssId, c.fssId);
    read.variation(a.magneticVariation, c.magneticVariation);
    read.count(a.trafficPatternAltitude, c.trafficPatternAlt);
    read.text(a.unicom, c.unicom);
    read.text(a.ctaf, c.ctaf);
    read.text(a.managerPhone, c.managerPhone);
    read.text(a.ownerPhone, c.ownerPhone);
    read.text(a.fuelTypes, c.fuelTypes);
    read.text(a.airframeRepair, c.airframeRepair);
    read.text(a.powerplantRepair, c.powerplantRepair);
    read.text(a.bottledOxygen, c.bottledOxygen);
    read.text(a.bulkOxygen, c.bulkOxygen);
    a.hasLandingFee = read.flag(c.landingFee);
    a.isInternationalEntry = read.flag(c.intlEntry);
    a.hasCustomsRights = read.flag(c.customsLandingRights);
    read.count(a.basedSingleEngine, c.basedSingleEngine);
    read.count(a.basedMultiEngine, c.basedMultiEngine);
    read.count(a.basedJet, c.basedJet);
    read.count(a.basedHelicopter, c.basedHelicopter);
    read.count(a.basedGlider, c.basedGlider);
    read.count(a.basedMilitary, c.basedMilitary);
    read.count(a.basedUltralight, c.basedUltralight);
    read.text(a.transientStorage, c.transientStorage);
    read.text(a.otherServices, c.otherServices);
}

} // namespace

QString AirportModel::magneticVariationText(double degrees) { return variationDegrees(degrees); }

AirportModel AirportModel::fromMap(const Row& row)
{
    // Filled in place: the record is large, and building it apart and moving it in costs as much
    // as reading it.
    AirportModel model;
    fill(model, RowFields(row), row.layout<AirportRowLayout>());
    return model;
}

AirportModel AirportModel::fromCursor(const RowCursor& row)
{
    AirportModel model;
    try {
        fill(model, CursorFields(row), row.columnTable()->layout<AirportRowLayout>());
    } catch (const CursorFields::Unusual&) {
        return fromMap(row.row());
    }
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
