/*
 * Checks how procedures and their waypoints are built from database rows, shown as text and
 * written as JSON. Rows go in through fromMap, which accepts numbers and text interchangeably in
 * several columns, and the results are compared field by field before toJson is checked for its
 * keys. Most cases sit in tables whose entries differ in one detail, such as an absent value
 * against an empty one. Each test builds its own data, so they can run in any order.
 */
#include "core/database/row.h"
#include "domain/procedures/procedure.h"
#include "domain/procedures/procedure_waypoint.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

// Null and empty stay distinct here: std::nullopt leaves an optional unset, while QString() sets
// it to an empty string. The display name cases rely on that difference.
Procedure procedure(ProcedureType type, const char* id, std::optional<QString> transition, std::optional<QString> runway = std::nullopt)
{
    Procedure p;
    p.type = type;
    p.procedureId = QString::fromLatin1(id);
    p.transitionId = std::move(transition);
    p.runway = std::move(runway);
    return p;
}

} // namespace

TEST(ProcedureTest, DisplayNames)
{
    // A runway can come from the id or from the runway field: "I28R" yields RWY 28R by itself,
    // while "R" needs the field's "16". An empty transition or runway must read like an absent
    // one, without stray parentheses, a trailing dot or a bare "RWY".
    const struct {
        Procedure procedure;
        const char* expected;
    } cases[] = {
        {procedure(ProcedureType::approach, "I28R", std::nullopt), "ILS RWY 28R"},
        {procedure(ProcedureType::approach, "R", std::nullopt, QStringLiteral("16")), "RNAV (GPS) RWY 16"},
        {procedure(ProcedureType::approach, "R", std::nullopt, QString()), "RNAV (GPS)"},
        {procedure(ProcedureType::approach, "R16", QStringLiteral("CEDES")), "RNAV (GPS) RWY 16 (CEDES)"},
        {procedure(ProcedureType::approach, "I28R", QString()), "ILS RWY 28R"},
        {procedure(ProcedureType::approach, "", std::nullopt), ""},
        {procedure(ProcedureType::sid, "PORTE3", QStringLiteral("SFO")), "PORTE3.SFO"},
        {procedure(ProcedureType::star, "SERFR3", std::nullopt), "SERFR3"},
        {procedure(ProcedureType::star, "SERFR3", QString()), "SERFR3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.procedure.displayName(), QString::fromUtf8(c.expected));
    }
}

TEST(ProcedureTest, RowsAreReadThroughTextFormsAndTheIntegerConverter)
{
    // The id is given as text and the runway as an integer, the reverse of the member types, so
    // "42" must become 42 and 28 must become "28".
    const Procedure sid = Procedure::fromMap(Row({
        {QStringLiteral("id"), QStringLiteral("42")},
        {QStringLiteral("airport_id"), QStringLiteral("KSFO")},
        {QStringLiteral("procedure_id"), QStringLiteral("PORTE3")},
        {QStringLiteral("procedure_type"), QStringLiteral("sid")},
        {QStringLiteral("transition_id"), QStringLiteral("SFO")},
        {QStringLiteral("runway"), 28},
    }));
    EXPECT_EQ(sid, (Procedure{42, QStringLiteral("KSFO"), QStringLiteral("PORTE3"), ProcedureType::sid, QStringLiteral("SFO"),
                              QStringLiteral("28"), std::nullopt}));

    // Text must be an integer as a whole, so "4x" gives 0 rather than 4, while the real 7.9 is cut
    // to 7. A null type falls back to approach.
    const struct {
        SqlValue id;
        SqlValue type;
        qint64 expectedId;
        ProcedureType expectedType;
    } cases[] = {
        {QStringLiteral("4x"), QStringLiteral("IAP"), 0, ProcedureType::approach},
        {7.9, nullptr, 7, ProcedureType::approach},
        {nullptr, QStringLiteral("STAR"), 0, ProcedureType::star},
    };
    for (const auto& c : cases) {
        const Procedure p = Procedure::fromMap(Row({{QStringLiteral("id"), c.id}, {QStringLiteral("procedure_type"), c.type}}));
        EXPECT_EQ(p.id, c.expectedId);
        EXPECT_EQ(p.type, c.expectedType);
        // These rows have no airport_id column, so a missing text column must read as an empty
        // string instead of failing.
        EXPECT_EQ(p.airportId, QString());
    }

    const QJsonObject json = sid.toJson();
    EXPECT_EQ(json.value(QLatin1String("type")).toString(), QStringLiteral("SID"));
    EXPECT_EQ(json.value(QLatin1String("id")).toInteger(), 42);
    EXPECT_FALSE(json.contains(QLatin1String("routeType"))) << "absent optional members are left out";
    // Seven members less the unset routeType leave six keys.
    EXPECT_EQ(json.keys().size(), 6);
}

TEST(ProcedureWaypointTest, DescriptorCodesAreExact)
{
    // Matching is case-sensitive and covers the whole text: "A" means at or above, but "a" and
    // "AA" give none.
    const struct {
        std::optional<QString> text;
        AltitudeDescriptor expected;
    } cases[] = {
        {QStringLiteral("@"), AltitudeDescriptor::at}, {QStringLiteral("G"), AltitudeDescriptor::at},
        {QStringLiteral("V"), AltitudeDescriptor::at}, {QStringLiteral("+"), AltitudeDescriptor::atOrAbove},
        {QStringLiteral("A"), AltitudeDescriptor::atOrAbove}, {QStringLiteral("a"), AltitudeDescriptor::none},
        {QStringLiteral("-"), AltitudeDescriptor::atOrBelow}, {QStringLiteral("B"), AltitudeDescriptor::atOrBelow},
        {QStringLiteral("C"), AltitudeDescriptor::between}, {QStringLiteral("AA"), AltitudeDescriptor::none},
        {QString(), AltitudeDescriptor::none}, {std::nullopt, AltitudeDescriptor::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(altitudeDescriptorFromString(c.text), c.expected) << c.text.value_or(QStringLiteral("null")).toStdString();
    }
    EXPECT_EQ(storedText(AltitudeDescriptor::none), QString());
    EXPECT_EQ(enumLabel(AltitudeDescriptor::atOrAbove), QStringLiteral("At or Above"));
}

TEST(ProcedureWaypointTest, RowMappingAndJson)
{
    // Column types are mixed on purpose: latitude and speed limit are text, altitude1 is a real
    // and the course an integer. Each must still arrive in its member's own type.
    const Row full({
        {QStringLiteral("id"), 900},
        {QStringLiteral("procedure_id"), 42},
        {QStringLiteral("sequence"), 30},
        {QStringLiteral("fix_id"), QStringLiteral("CEDES")},
        {QStringLiteral("latitude"), QStringLiteral("37.5")},
        {QStringLiteral("longitude"), -122.25},
        {QStringLiteral("path_term"), QStringLiteral("TF")},
        {QStringLiteral("altitude_desc"), QStringLiteral("+")},
        {QStringLiteral("altitude1"), 4000.0},
        {QStringLiteral("speed_limit"), QStringLiteral("210")},
        {QStringLiteral("waypoint_desc"), QStringLiteral("E  A")},
        {QStringLiteral("inbound_course"), 284},
    });
    const ProcedureWaypoint leg = ProcedureWaypoint::fromMap(full);
    EXPECT_EQ(leg.location, (LatLng{37.5, -122.25})) << "a latitude written as text is read";
    EXPECT_EQ(leg.altitudeDesc, AltitudeDescriptor::atOrAbove);
    EXPECT_EQ(leg.altitude1, 4000);
    EXPECT_EQ(leg.altitude2, std::nullopt);
    EXPECT_EQ(leg.speedLimit, 210);
    EXPECT_EQ(leg.inboundCourse, 284.0);

    const QJsonObject json = leg.toJson();
    EXPECT_EQ(json.value(QLatin1String("latitude")).toDouble(), 37.5);
    // The row held "+", but JSON carries "A": both codes map to atOrAbove, and writing uses one
    // code per value, so the original spelling is not kept.
    EXPECT_EQ(json.value(QLatin1String("altitudeDesc")).toString(), QStringLiteral("A"));
    EXPECT_EQ(json.value(QLatin1String("procedureDbId")).toInteger(), 42);
    EXPECT_FALSE(json.contains(QLatin1String("turnDirection")));
    EXPECT_FALSE(json.contains(QLatin1String("outboundCourse")));
    EXPECT_EQ(json.keys().size(), 12);

    // A latitude without a longitude is no position.
    Row half = full;
    // Only longitude is cleared, yet latitude must vanish from the JSON too, because the two are
    // kept as one optional location.
    half.set(QStringLiteral("longitude"), nullptr);
    EXPECT_EQ(ProcedureWaypoint::fromMap(half).location, std::nullopt);
    EXPECT_FALSE(ProcedureWaypoint::fromMap(half).toJson().contains(QLatin1String("latitude")));

    // Text that is no number in a coordinate or course fails the row, even with the other
    // coordinate missing.
    for (const char* column : {"latitude", "longitude", "outbound_course"}) {
        // A fresh copy per pass keeps one column's bad text from causing the next column's error.
        // Longitude is null in the copy, so the latitude pass shows that bad text is reported
        // before the pair is dismissed as incomplete.
        Row bad = half;
        bad.set(QString::fromLatin1(column), QStringLiteral("37.5x"));
        try {
            ProcedureWaypoint::fromMap(bad);
            // Reached only when fromMap does not throw; without it, silently accepted text would
            // let the test pass.
            ADD_FAILURE() << column << " accepted text that is no number";
        } catch (const RowTypeError& e) {
            EXPECT_EQ(e.column(), QString::fromLatin1(column));
        }
    }
}

} // namespace qm
