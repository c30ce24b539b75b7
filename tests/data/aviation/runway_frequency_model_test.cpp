/*
 * Converts hand-built rows into runway and frequency models, with no database involved. The tests
 * pin down which column wins when several can supply a field, how numbers are converted, and what
 * text is derived from the result. They also fix which kinds of value are refused: fromMap then
 * throws a RowTypeError that names the offending column. The tables of cases matter most here,
 * because similar columns do not all follow the same rules.
 */
#include "core/database/row.h"
#include "data/aviation/frequency_model.h"
#include "data/aviation/runway_model.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

// Supplies the airport and designation columns, then applies the extras on top. An extra with the
// same column name replaces the default, which is how a test nulls the designation.
Row runwayRow(std::vector<std::pair<QString, SqlValue>> extra = {})
{
    Row row({{QStringLiteral("airport_id"), QStringLiteral("APA")}, {QStringLiteral("designation"), QStringLiteral("17L/35R")}});
    for (auto& [column, value] : extra) {
        row.set(column, std::move(value));
    }
    return row;
}

} // namespace

TEST(RunwayModelTest, ReadsBothEndsAndTheirAlternatives)
{
    // Integers, reals and nulls are mixed on purpose of coverage: surface is null so surface_type
    // must step in, and the base end has a plain heading but no base_true_heading.
    const RunwayModel runway = RunwayModel::fromMap(runwayRow({
        {QStringLiteral("length"), 10001.8},
        {QStringLiteral("width"), 100},
        {QStringLiteral("surface"), nullptr},
        {QStringLiteral("surface_type"), QStringLiteral("ASPH-G")},
        {QStringLiteral("edge_lights"), QStringLiteral("MED")},
        {QStringLiteral("closed"), 0},
        {QStringLiteral("base_end_id"), QStringLiteral("17L")},
        {QStringLiteral("heading"), 172},
        {QStringLiteral("base_elevation"), 5868.4},
        {QStringLiteral("ils_type"), QStringLiteral("ILS")},
        {QStringLiteral("base_rh_traffic"), 1.0},
        {QStringLiteral("reciprocal_end_id"), QStringLiteral("35R")},
        {QStringLiteral("reciprocal_true_heading"), 352.6},
        {QStringLiteral("reciprocal_elevation"), 5820},
        {QStringLiteral("reciprocal_rh_traffic"), 1},
        {QStringLiteral("base_latitude"), 39.58},
    }));
    EXPECT_EQ(runway.id, QStringLiteral("APA_17L/35R"));
    // The fraction is cut off, not rounded: 10001.8 becomes 10001, and the heading 352.6 below
    // becomes 352. Elevations keep theirs, and the integer 5820 is widened to 5820.0.
    EXPECT_EQ(runway.length, 10001);
    EXPECT_EQ(runway.dimensions(), QStringLiteral("10001 x 100ft"));
    EXPECT_EQ(runway.surface, QStringLiteral("ASPH-G"));
    // The description drops the suffix of "ASPH-G", while the surface field keeps the raw code.
    EXPECT_EQ(runway.surfaceDescription(), QStringLiteral("Asphalt"));
    EXPECT_TRUE(runway.lighted);
    EXPECT_FALSE(runway.closed);
    EXPECT_EQ(runway.baseHeading, 172);
    EXPECT_EQ(runway.baseElevation, 5868.4);
    EXPECT_EQ(runway.baseIlsType, QStringLiteral("ILS"));
    EXPECT_TRUE(runway.baseRightTraffic);
    EXPECT_EQ(runway.recipHeading, 352);
    EXPECT_EQ(runway.recipElevation, 5820.0);
    EXPECT_TRUE(runway.recipRightTraffic);

    // A null designation falls back to runway_id, and the id is then built from that value.
    EXPECT_EQ(RunwayModel::fromMap(runwayRow({{QStringLiteral("designation"), nullptr}, {QStringLiteral("runway_id"), QStringLiteral("10")}})).id,
              QStringLiteral("APA_10"));
}

TEST(RunwayModelTest, LightingAndTrafficRules)
{
    // A non-null edge_lights value decides alone, and lighted is consulted when it is null.
    // Integer 1 means lit, but 2 and the real 1.0 do not. Text such as "MED" counts as lit unless
    // it says none, in lower case too.
    const struct {
        SqlValue edgeLights;
        SqlValue lighted;
        bool expected;
    } lights[] = {
        {QStringLiteral("MED"), nullptr, true}, {QStringLiteral("none"), nullptr, false}, {QString(), nullptr, false},
        {2, nullptr, false}, {1, nullptr, true}, {1.0, nullptr, false}, {nullptr, 1, true},
        {nullptr, QStringLiteral("HIGH"), true}, {nullptr, nullptr, false},
    };
    for (const auto& c : lights) {
        EXPECT_EQ(RunwayModel::fromMap(runwayRow({{QStringLiteral("edge_lights"), c.edgeLights}, {QStringLiteral("lighted"), c.lighted}})).lighted,
                  c.expected)
            << c.edgeLights.toDisplayString().toStdString() << " / " << c.lighted.toDisplayString().toStdString();
    }

    // Fallback depends on null, not on whether the base value is usable: "Y" or 0 with a fallback
    // of 1 still gives false. The real 1.0 counts as true here, unlike for edge_lights.
    const struct {
        SqlValue base;
        SqlValue fallback;
        bool expected;
    } traffic[] = {
        {1, nullptr, true}, {1.0, nullptr, true}, {QStringLiteral("1"), nullptr, false}, {QStringLiteral("Y"), 1, false},
        {0, 1, false}, {nullptr, 1, true}, {nullptr, 0, false},
    };
    for (const auto& c : traffic) {
        EXPECT_EQ(RunwayModel::fromMap(runwayRow({{QStringLiteral("base_rh_traffic"), c.base}, {QStringLiteral("right_traffic"), c.fallback}}))
                      .baseRightTraffic,
                  c.expected)
            << c.base.toDisplayString().toStdString() << " / " << c.fallback.toDisplayString().toStdString();
    }
}

TEST(RunwayModelTest, WrongKindFailsTheRow)
{
    // Related columns differ in strictness, so merging their readers would break cases. A
    // base_true_heading of 172.5 is refused although reciprocal_true_heading takes 352.6, and
    // reciprocal_rh_traffic refuses the 1.0 that base_rh_traffic accepts.
    const struct {
        const char* column;
        SqlValue value;
    } cases[] = {
        {"airport_id", nullptr}, {"designation", 17}, {"length", QStringLiteral("5000")}, {"closed", QStringLiteral("Y")},
        {"base_true_heading", 172.5}, {"right_traffic", QStringLiteral("Y")}, {"reciprocal_rh_traffic", 1.0},
        {"surface", 3}, {"reciprocal_elevation", QStringLiteral("high")},
    };
    for (const auto& c : cases) {
        Row row = runwayRow();
        row.set(QString::fromLatin1(c.column), c.value);
        try {
            RunwayModel::fromMap(row);
            // Reached when fromMap returns instead of throwing. It records the failure without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.column << " accepted " << c.value.toDisplayString().toStdString();
        } catch (const RowTypeError& e) {
            EXPECT_EQ(e.column(), QString::fromLatin1(c.column));
        }
    }
    // With both designation columns null the row has no designation.
    EXPECT_THROW(RunwayModel::fromMap(Row({{QStringLiteral("airport_id"), QStringLiteral("APA")}})), RowTypeError);
}

TEST(FrequencyModelTest, IdTypeAndNames)
{
    // Without an id column the id is made from airport and frequency, 121.9 giving "KXYZ_121.9".
    // The display text is padded to three decimals, and "GND/P" is still recognised as ground.
    const FrequencyModel noId = FrequencyModel::fromMap(Row({
        {QStringLiteral("airport_id"), QStringLiteral("KXYZ")},
        {QStringLiteral("frequency"), 121.9},
        {QStringLiteral("frequency_type"), QStringLiteral("GND/P")},
        {QStringLiteral("frequency_name"), QStringLiteral("KXYZ GROUND")},
    }));
    EXPECT_EQ(noId.id, QStringLiteral("KXYZ_121.9"));
    EXPECT_EQ(noId.type, FrequencyType::ground);
    EXPECT_EQ(noId.name, QStringLiteral("KXYZ GROUND"));
    EXPECT_EQ(noId.formattedFrequency(), QStringLiteral("121.900"));

    // When both type columns are filled, type wins: "APP/DEP" gives approach even though
    // frequency_type says "TWR". The numeric id is joined to the airport, and the integer
    // frequency becomes a real.
    const FrequencyModel withId = FrequencyModel::fromMap(Row({
        {QStringLiteral("id"), 3141},
        {QStringLiteral("airport_id"), QStringLiteral("KDEN")},
        {QStringLiteral("frequency"), 124},
        {QStringLiteral("type"), QStringLiteral("APP/DEP")},
        {QStringLiteral("frequency_type"), QStringLiteral("TWR")},
        {QStringLiteral("sectorization"), QStringLiteral("090-269")},
    }));
    EXPECT_EQ(withId.id, QStringLiteral("KDEN_3141"));
    EXPECT_EQ(withId.type, FrequencyType::approach);
    EXPECT_EQ(withId.frequency, 124.0);
    EXPECT_EQ(withId.sectorization, QStringLiteral("090-269"));

    // Airport and frequency are enough for a valid row, and a missing type is not an error.
    EXPECT_EQ(FrequencyModel::fromMap(Row({{QStringLiteral("airport_id"), QStringLiteral("A")}, {QStringLiteral("frequency"), 122.8}})).type,
              FrequencyType::other);

    // Numeric text is not parsed into a frequency, and null is refused as well. Optional columns
    // such as type and name may be absent, but a number in them fails the row.
    const struct {
        const char* column;
        SqlValue value;
    } bad[] = {{"frequency", QStringLiteral("121.9")}, {"frequency", nullptr}, {"airport_id", 7}, {"type", 5}, {"name", 1.5}};
    for (const auto& c : bad) {
        Row row({{QStringLiteral("airport_id"), QStringLiteral("A")}, {QStringLiteral("frequency"), 122.8}});
        row.set(QString::fromLatin1(c.column), c.value);
        try {
            FrequencyModel::fromMap(row);
            ADD_FAILURE() << c.column << " accepted " << c.value.toDisplayString().toStdString();
        } catch (const RowTypeError& e) {
            EXPECT_EQ(e.column(), QString::fromLatin1(c.column));
        }
    }
}

} // namespace qm
