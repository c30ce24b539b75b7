/*
 * Checks how navaid and fix models are made from database rows and written back out as text and
 * JSON. Rows are built in memory column by column, passed to fromMap, and the resulting fields,
 * fallbacks and RowTypeError cases are compared with expected values. The last test crosses every
 * fix column with a list of awkward values to hold the two ways of reading a row to the same
 * result.
 */
#include "core/database/database.h"
#include "support/row_read_outcome.h"
#include "core/database/row.h"
#include "data/aviation/fix_model.h"
#include "data/aviation/navaid_model.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace qm {

TEST(NavaidModelTest, TypeParserAndJsonText)
{
    // Case does not matter, and a space or a hyphen may separate the two halves of a type, but a
    // slash may not: VOR/DME is unknown. A null text is unknown as well, not an error.
    const struct {
        std::optional<QString> text;
        NavaidType expected;
        const char* json;
    } cases[] = {
        {QStringLiteral("vor-dme"), NavaidType::vorDme, "VOR-DME"},
        {QStringLiteral("VOR DME"), NavaidType::vorDme, "VOR-DME"},
        {QStringLiteral("VOR/DME"), NavaidType::unknown, "UNKNOWN"},
        {QStringLiteral("VORTAC"), NavaidType::vortac, "VORTAC"},
        {QStringLiteral("ndb-dme"), NavaidType::ndbDme, "NDB-DME"},
        {QStringLiteral("TACAN"), NavaidType::tacan, "TACAN"},
        {QStringLiteral("DME"), NavaidType::dme, "DME"},
        {std::nullopt, NavaidType::unknown, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navaidTypeFromString(c.text), c.expected) << c.text.value_or(QStringLiteral("null")).toStdString();
        // The stored text depends on the enum value alone, so an input of VOR DME is written back
        // as VOR-DME.
        EXPECT_EQ(storedText(c.expected), QString::fromLatin1(c.json));
    }
}

TEST(NavaidModelTest, RowMappingAndJson)
{
    // The frequency is an integer and the elevation has a fraction on purpose: 117 must widen to
    // 117.0, and 5440.7 must be cut to 5440, where rounding would give 5441.
    const NavaidModel den = NavaidModel::fromMap(Row({
        {QStringLiteral("id"), QStringLiteral("DEN")},
        {QStringLiteral("name"), QStringLiteral("Denver")},
        {QStringLiteral("type"), QStringLiteral("VOR-DME")},
        {QStringLiteral("latitude"), 39.812},
        {QStringLiteral("longitude"), -104.66},
        {QStringLiteral("frequency"), 117},
        {QStringLiteral("elevation"), 5440.7},
        {QStringLiteral("magnetic_variation"), QStringLiteral("11E")},
    }));
    EXPECT_EQ(den.frequency, 117.0);
    EXPECT_EQ(den.elevation, 5440);
    // The display text uses the enum's own spelling, vorDme, while the JSON below uses the stored
    // form, VOR-DME.
    EXPECT_EQ(den.toString(), QStringLiteral("Navaid(DEN: Denver - vorDme)"));

    const QJsonObject json = den.toJson();
    // The row has eight columns but the JSON has eleven keys: a field without a value, such as
    // channel, is still written, as null.
    EXPECT_EQ(json.keys().size(), 11);
    EXPECT_EQ(json.value(QLatin1String("type")).toString(), QStringLiteral("VOR-DME"));
    EXPECT_EQ(json.value(QLatin1String("frequency")).toDouble(), 117.0);
    EXPECT_EQ(json.value(QLatin1String("latitude")).toDouble(), 39.812);
    EXPECT_TRUE(json.value(QLatin1String("channel")).isNull());
    EXPECT_EQ(json.value(QLatin1String("magneticVariation")).toString(), QStringLiteral("11E"));

    // The least a navaid row can hold here: whole-number coordinates are accepted, and a missing
    // name or type falls back instead of throwing.
    const Row bare({{QStringLiteral("id"), QStringLiteral("X")}, {QStringLiteral("latitude"), 1}, {QStringLiteral("longitude"), 2}});
    EXPECT_EQ(NavaidModel::fromMap(bare).name, QStringLiteral("Unknown"));
    EXPECT_EQ(NavaidModel::fromMap(bare).type, NavaidType::unknown);

    // Unlike an airport's, a navaid's magnetic variation must be text.
    for (const auto& [column, value] : std::vector<std::pair<QString, SqlValue>>{
             {QStringLiteral("magnetic_variation"), 11.0}, {QStringLiteral("frequency"), QStringLiteral("117.0")},
             {QStringLiteral("type"), 3}, {QStringLiteral("latitude"), QStringLiteral("39.8")}}) {
        // Each pass starts from a fresh copy of the good row, so exactly one column is wrong and
        // the column named by the error can be checked. Text that looks like a number, such as
        // 117.0, is not converted.
        Row row = bare;
        row.set(column, value);
        try {
            NavaidModel::fromMap(row);
            ADD_FAILURE() << column.toStdString() << " accepted";
        } catch (const RowTypeError& e) {
            EXPECT_EQ(e.column(), column);
        }
    }
}

TEST(FixModelTest, CategoryColumnsAndNames)
{
    // Builds a fix from three required columns plus the extras. An extra named like a required
    // column takes its place, which is how the null id at the end of the test gets in.
    const auto fixFrom = [](std::vector<std::pair<QString, SqlValue>> extra) {
        Row row({{QStringLiteral("id"), QStringLiteral("CEDES")}, {QStringLiteral("latitude"), 37.5}, {QStringLiteral("longitude"), -122.2}});
        for (auto& [column, value] : extra) {
            row.set(column, std::move(value));
        }
        return FixModel::fromMap(row);
    };
    // The category comes from the first of category, fix_type and type that is not null, read in
    // that order. Case is ignored but spaces are not trimmed, so a leading space makes RNAV
    // unknown.
    const struct {
        SqlValue category;
        SqlValue fixType;
        SqlValue type;
        FixCategory expected;
    } cases[] = {
        {QStringLiteral("rnav"), nullptr, nullptr, FixCategory::rnav},
        {QStringLiteral(" RNAV"), nullptr, nullptr, FixCategory::unknown},
        {nullptr, QStringLiteral("TERMINAL"), nullptr, FixCategory::terminal},
        {QString(), QStringLiteral("TERMINAL"), nullptr, FixCategory::unknown}, // empty is not null
        {nullptr, nullptr, QStringLiteral("enroute"), FixCategory::enroute},
        {nullptr, nullptr, nullptr, FixCategory::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixFrom({{QStringLiteral("category"), c.category}, {QStringLiteral("fix_type"), c.fixType}, {QStringLiteral("type"), c.type}})
                      .category,
                  c.expected)
            << c.category.toDisplayString().toStdString() << " / " << c.fixType.toDisplayString().toStdString();
    }

    const FixModel unnamed = fixFrom({});
    // Without a name the fix is named after its id, which is why CEDES shows twice in the display
    // text.
    EXPECT_EQ(unnamed.name, QStringLiteral("CEDES"));
    EXPECT_EQ(unnamed.toString(), QStringLiteral("Fix(CEDES: CEDES)"));
    const QJsonObject json = fixFrom({{QStringLiteral("category"), QStringLiteral("RNAV")}, {QStringLiteral("state"), QStringLiteral("CA")}}).toJson();
    EXPECT_EQ(json.keys().size(), 7);
    EXPECT_EQ(json.value(QLatin1String("category")).toString(), QStringLiteral("RNAV"));
    EXPECT_EQ(json.value(QLatin1String("state")).toString(), QStringLiteral("CA"));
    EXPECT_TRUE(json.value(QLatin1String("artccId")).isNull());

    // A category of the wrong type throws, while an unrecognised text only gives unknown. A null
    // id throws too, since nothing can stand in for it.
    EXPECT_THROW(fixFrom({{QStringLiteral("category"), 1}}), RowTypeError);
    EXPECT_THROW(fixFrom({{QStringLiteral("name"), 1}}), RowTypeError);
    EXPECT_THROW(fixFrom({{QStringLiteral("id"), nullptr}}), RowTypeError);
}

// Read in place (fromCursor) or from the whole row (fromMap), every column holding every kind of
// value, category codes of every case and alphabet among them, gives the same record or error.
TEST(FixModelTest, ReadInPlaceAsFromTheWholeRow)
{
    const QStringList columns = {"id", "name", "latitude", "longitude", "category", "fix_type", "type", "artcc_id", "state"};
    // Besides each kind of value, the list holds near misses for a category code: a trailing
    // space, a code repeated three times, RNAV as bytes, and TERMINAL spelt with a dotless i,
    // which Unicode upper-casing turns into a plain I.
    const std::vector<SqlValue> values = {nullptr, 0, 7, 39.5, QStringLiteral("RNAV"), QStringLiteral("rnav"), QStringLiteral("Terminal"),
        QStringLiteral("ENROUTE "), QString(), QString::fromUtf8("TERM\xc4\xb1NAL"), QStringLiteral("UNKNOWN"),
        QStringLiteral("ENROUTEENROUTEENROUTE"), QString::fromUtf8("\xc3\xa9"), QByteArray("RNAV")};
    test::expectReadInPlaceAsFromTheWholeRow<FixModel>(QStringLiteral("fixes"), columns, values, QStringLiteral("BRAVO"), -12.25);
}

} // namespace qm
