/*
 * Pins how airspace text and database rows become an Airspace, and how that Airspace goes out
 * again as altitude texts and JSON. The two text parsers answer with a default for input they
 * cannot place, while Airspace::fromMap throws RowTypeError for a column holding the wrong kind of
 * value. Altitude texts are checked on objects filled in by hand, the rest on objects read from a
 * Row. Each test builds its own data, so they can run in any order.
 */
#include "core/database/row.h"
#include "domain/aviation/airspace.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace qm {

// Both parsers take an optional text and must return a value for whatever they get: an absent
// class reads as other, an absent reference as msl.
TEST(AirspaceTest, ClassAndReferenceParsersNeverFail)
{
    // Letter case, outer blanks and a leading "class" make no difference, and "class e2" still
    // gives classE despite its trailing digit. Whole words have to be known ones: "WARNING" ends
    // up as other.
    const struct {
        std::optional<QString> text;
        AirspaceClass expected;
    } classes[] = {
        {QStringLiteral("class e2"), AirspaceClass::classE}, {QStringLiteral("C"), AirspaceClass::classC},
        {QStringLiteral("CLASS C"), AirspaceClass::classC}, {QStringLiteral(" b "), AirspaceClass::classB},
        {QStringLiteral("D"), AirspaceClass::classD}, {QStringLiteral("TRACON"), AirspaceClass::other},
        {QStringLiteral("MOA "), AirspaceClass::moa}, {QStringLiteral("ARTCC"), AirspaceClass::artcc},
        {QStringLiteral("R"), AirspaceClass::restricted}, {QStringLiteral("Prohibited"), AirspaceClass::prohibited},
        {QStringLiteral("WARNING"), AirspaceClass::other}, {std::nullopt, AirspaceClass::other},
    };
    for (const auto& c : classes) {
        EXPECT_EQ(airspaceClassFromString(c.text), c.expected) << c.text.value_or(QStringLiteral("null")).toStdString();
    }

    // "ft AGL" shows that the reference is recognised even with a unit written in front of it.
    const struct {
        std::optional<QString> text;
        AltitudeReference expected;
    } references[] = {
        {QStringLiteral("ft AGL"), AltitudeReference::agl}, {QStringLiteral("SURFACE"), AltitudeReference::sfc},
        {QStringLiteral("sfc"), AltitudeReference::sfc}, {QStringLiteral("UNL"), AltitudeReference::unlimited},
        {QStringLiteral("STD"), AltitudeReference::msl}, {std::nullopt, AltitudeReference::msl},
    };
    for (const auto& c : references) {
        EXPECT_EQ(altitudeReferenceFromString(c.text), c.expected) << c.text.value_or(QStringLiteral("null")).toStdString();
    }
}

TEST(AirspaceTest, AltitudeTexts)
{
    // Only the lower pair is set and the rest of the Airspace keeps its defaults, so a wrong text
    // can come only from the floor's own two fields.
    const auto floorOf = [](std::optional<int> feet, AltitudeReference ref) {
        Airspace a;
        a.lowerAltitudeFt = feet;
        a.lowerAltitudeRef = ref;
        return a.lowerAltitudeString();
    };
    const auto ceilingOf = [](std::optional<int> feet, AltitudeReference ref) {
        Airspace a;
        a.upperAltitudeFt = feet;
        a.upperAltitudeRef = ref;
        return a.upperAltitudeString();
    };
    EXPECT_EQ(floorOf(0, AltitudeReference::msl), QStringLiteral("SFC"));
    EXPECT_EQ(floorOf(std::nullopt, AltitudeReference::msl), QStringLiteral("SFC"));
    // The reference wins over the number: a floor referred to the surface reads SFC even with 3000
    // feet stored.
    EXPECT_EQ(floorOf(3000, AltitudeReference::sfc), QStringLiteral("SFC"));
    EXPECT_EQ(floorOf(1200, AltitudeReference::agl), QStringLiteral("1200' AGL"));
    EXPECT_EQ(floorOf(4500, AltitudeReference::msl), QStringLiteral("4500'"));
    // One foot below 18000 the text stays in feet, although 17999 would round to 180 hundreds.
    EXPECT_EQ(ceilingOf(17999, AltitudeReference::msl), QStringLiteral("17999'"));
    EXPECT_EQ(ceilingOf(18000, AltitudeReference::msl), QStringLiteral("FL180"));
    // Flight levels are rounded to the nearest hundred feet, not cut off: 18050 / 100 = 180.5
    // gives FL181, while 18049 / 100 = 180.49 gives FL180.
    EXPECT_EQ(ceilingOf(18050, AltitudeReference::msl), QStringLiteral("FL181"));
    EXPECT_EQ(ceilingOf(18049, AltitudeReference::msl), QStringLiteral("FL180"));
    // An absent limit means opposite things at the two ends: SFC for a floor, UNL for a ceiling.
    EXPECT_EQ(ceilingOf(std::nullopt, AltitudeReference::msl), QStringLiteral("UNL"));
    EXPECT_EQ(ceilingOf(60000, AltitudeReference::unlimited), QStringLiteral("UNL"));
    EXPECT_EQ(ceilingOf(0, AltitudeReference::msl), QStringLiteral("0'")) << "only the floor reads 0 as the surface";
}

TEST(AirspaceTest, RowMappingAndJson)
{
    // Every column is filled except the one for the local type, which is left out to follow an
    // absent value through reading and writing.
    const Row row({
        {QStringLiteral("id"), QStringLiteral("R-2508")},
        {QStringLiteral("name"), QStringLiteral("R-2508 Complex")},
        {QStringLiteral("airspace_class"), QStringLiteral("R")},
        {QStringLiteral("lower_altitude_ft"), 0},
        {QStringLiteral("upper_altitude_ft"), 20000},
        {QStringLiteral("lower_altitude_ref"), QStringLiteral("SFC")},
        {QStringLiteral("upper_altitude_ref"), QStringLiteral("MSL")},
        {QStringLiteral("controlling_agency"), QStringLiteral("Joshua Control")},
        {QStringLiteral("timesofuse"), QStringLiteral("CONT")},
        {QStringLiteral("geometry_json"), QStringLiteral(R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})")},
    });
    const Airspace airspace = Airspace::fromMap(row);
    EXPECT_EQ(airspace.airspaceClass, AirspaceClass::restricted);
    EXPECT_TRUE(airspace.isSua());
    EXPECT_EQ(airspace.localType, std::nullopt);
    // ASSERT stops the test here, since the lines below dereference the optional and must not run
    // on an empty one.
    ASSERT_TRUE(airspace.geometry);
    EXPECT_EQ(airspace.geometry->value(QLatin1String("type")).toString(), QStringLiteral("Polygon"));

    const QJsonObject json = airspace.toJson();
    // Ten columns were set, yet eleven keys come out: the absent local type is still written, as
    // null, so readers of the JSON find the same keys for this row.
    EXPECT_EQ(json.keys().size(), 11);
    // The column held "R", but the JSON carries the readable label.
    EXPECT_EQ(json.value(QLatin1String("airspaceClass")).toString(), QStringLiteral("Restricted"));
    EXPECT_EQ(json.value(QLatin1String("lowerAltitudeRef")).toString(), QStringLiteral("SFC"));
    EXPECT_EQ(json.value(QLatin1String("upperAltitudeFt")).toInt(), 20000);
    EXPECT_TRUE(json.value(QLatin1String("localType")).isNull());
    EXPECT_EQ(json.value(QLatin1String("geometry")).toObject(), *airspace.geometry);

    // Without a geometry column the airspace simply has no outline.
    Row bare({{QStringLiteral("id"), QStringLiteral("X")}});
    EXPECT_EQ(Airspace::fromMap(bare).geometry, std::nullopt);
    EXPECT_EQ(Airspace::fromMap(bare).name, QString());
}

// The exception has to name the offending column, so that a bad row can be traced to its cause
// from the error alone.
TEST(AirspaceTest, BadRowsFailNamingTheColumn)
{
    // The geometry must be text holding a JSON object: broken JSON, a JSON array and a plain
    // number all fail. An altitude of 18000.5 is refused rather than cut to 18000, and the number
    // 7 is not turned into a name. A null id fails too.
    const struct {
        const char* column;
        SqlValue value;
    } cases[] = {
        {"geometry_json", QStringLiteral("{not json")},
        {"geometry_json", QStringLiteral("[1, 2]")},
        {"geometry_json", 5},
        {"lower_altitude_ft", QStringLiteral("SFC")},
        {"upper_altitude_ft", 18000.5},
        {"id", nullptr},
        {"name", 7},
    };
    for (const auto& c : cases) {
        // The row starts out valid with just an id, then one column is set to the bad value, so
        // that column is the only possible reason for the failure.
        Row row({{QStringLiteral("id"), QStringLiteral("A1")}});
        row.set(QString::fromLatin1(c.column), c.value);
        // EXPECT_THROW would check only the exception's type; catching it by hand lets the test
        // read which column it names.
        try {
            Airspace::fromMap(row);
            ADD_FAILURE() << c.column << " accepted " << c.value.toDisplayString().toStdString();
        } catch (const RowTypeError& e) {
            EXPECT_EQ(e.column(), QString::fromLatin1(c.column));
        }
    }
}

} // namespace qm
