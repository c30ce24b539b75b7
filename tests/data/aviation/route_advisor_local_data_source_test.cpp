/*
 * Checks route suggestions between two airports against small SQLite databases that each test
 * assembles from SQL fragments. The airports script comes first, then the route table definitions
 * a test needs, then their rows. The source gets the identifiers as typed plus the coordinates of
 * both ends, so it can match stored routes by identifier and widen to airports near those points.
 * Results are flattened to text lines, which lets one comparison cover content, count and order.
 */
#include "data/aviation/route_advisor_local_data_source.h"

#include "data/aviation/aviation_database_test.h"

namespace qm {
namespace {

using test::runTask;

class RouteAdvisorLocalDataSourceTest : public test::AviationDatabaseTest {};

// These equal the stored positions of APA and SLC, so distances from the search point are
// distances from the airport. A degree of latitude is 60 NM, which makes 20/60 of a degree north
// of APA 20 NM.
const LatLng kApa{40.0, -105.0};
const LatLng kSlc{40.78, -111.97};

// APA with BJC 20 NM and FNL 45 NM north of it, and SLC far to the west.
const QString kRouteAdvisorLocalDataSourceAirports = QStringLiteral(
    "CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, latitude REAL, longitude REAL);"
    "INSERT INTO airports VALUES ('APA', 'KAPA', 40.0, -105.0), ('BJC', 'KBJC', %1, -105.0), "
    "('FNL', 'KFNL', %2, -105.0), ('SLC', 'KSLC', 40.78, -111.97), ('1V6', NULL, 40.1, -105.1);")
                                  .arg(40.0 + 20.0 / 60.0)
                                  .arg(40.0 + 45.0 / 60.0);
// Creates the table without rows, so it has to stand before any preferred() text in the
// concatenated script.
const QString kPreferred = QStringLiteral(
    "CREATE TABLE preferred_routes (origin TEXT, destination TEXT, type TEXT, route_no INTEGER, route_string TEXT, "
    "altitude TEXT, aircraft TEXT, hours TEXT, direction TEXT, designator TEXT);");
const QString kCoded = QStringLiteral(
    "CREATE TABLE coded_departure_routes (origin TEXT, destination TEXT, rcode TEXT, route_string TEXT, coord_required TEXT);");

QString preferred(const QString& origin, const QString& destination, const QString& type, int number = 1)
{
    // The three-string arg() fills %1 to %3 in one pass and the number then takes %4. Since %1 and
    // %2 recur in the route string, APA and SLC give 'APA J10 SLC'.
    return QStringLiteral("INSERT INTO preferred_routes VALUES ('%1', '%2', '%3', %4, '%1 J10 %2', '170-190', NULL, "
                          "NULL, NULL, NULL);")
        .arg(origin, destination, type)
        .arg(number);
}

QStringList summary(const QList<SuggestedRoute>& routes)
{
    QStringList lines;
    for (const SuggestedRoute& route : routes) {
        lines.append(route.origin + QLatin1Char('-') + route.destination + QLatin1Char(' ') + route.type);
    }
    return lines;
}

TEST(RouteAdvisorIdFormsTest, FormsOfAnIdentifier)
{
    struct Case {
        QString id;
        QStringList forms;
    };
    // The typed form comes first, trimmed and upper-cased. Four letters starting with K also give
    // the form without it, and three letters also give the form with it. A digit ("1CO"), another
    // first letter ("EGLL") or a lone "K" adds no second form.
    const Case cases[] = {
        {"KAPA", {"KAPA", "APA"}},
        {" apa ", {"APA", "KAPA"}},
        {"kap", {"KAP", "KKAP"}},
        {"1CO", {"1CO"}},
        {"EGLL", {"EGLL"}},
        {"K", {"K"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteAdvisorLocalDataSourceImpl::idForms(c.id), c.forms) << c.id.toStdString();
    }
}

TEST_F(RouteAdvisorLocalDataSourceTest, WithoutRouteTablesThereIsNothing)
{
    RouteAdvisorLocalDataSourceImpl source(useDatabase(kRouteAdvisorLocalDataSourceAirports));
    EXPECT_FALSE(runTask(source.hasRouteData()));
    EXPECT_TRUE(runTask(source.getSuggestedRoutes("KAPA", "KSLC", kApa, kSlc)).isEmpty());
}

TEST_F(RouteAdvisorLocalDataSourceTest, ExactRoutesComeFirstThenByType)
{
    // BJC is inserted first but expected last, so insertion order cannot satisfy the test. The APA
    // to DEN row must be left out because its destination does not match.
    RouteAdvisorLocalDataSourceImpl source(useDatabase(kRouteAdvisorLocalDataSourceAirports + kPreferred + kCoded + preferred("BJC", "SLC", "H") +
        preferred("APA", "SLC", "TEC") + preferred("APA", "SLC", "L", 2) + preferred("APA", "DEN", "L") +
        "INSERT INTO coded_departure_routes VALUES ('KAPA', 'KSLC', 'APASLCN1', 'KAPA J10 KSLC', 'Y'), "
        "('KAPA', 'KSLC', 'APASLCN2', NULL, 'y');"));
    EXPECT_TRUE(runTask(source.hasRouteData()));
    const QList<SuggestedRoute> routes = runTask(source.getSuggestedRoutes("kapa", "SLC", kApa, kSlc));
    // Type L precedes TEC although its route number is higher (2 against 1). The H route comes
    // last despite its letter, because it leaves from nearby BJC and not from APA itself.
    EXPECT_EQ(summary(routes), (QStringList{"KAPA-KSLC CDR", "KAPA-KSLC CDR", "APA-SLC L", "APA-SLC TEC", "BJC-SLC H"}));

    const SuggestedRoute& cdr = routes.at(0);
    EXPECT_EQ(cdr.source, SuggestedRouteSource::cdr);
    EXPECT_EQ(cdr.rcode, QStringLiteral("APASLCN1"));
    EXPECT_TRUE(cdr.coordRequired);
    EXPECT_FALSE(routes.at(1).coordRequired); // only "Y" itself
    // A NULL route string reads as empty text, while a NULL aircraft below stays an absent value.
    EXPECT_EQ(routes.at(1).route, QString());
    EXPECT_EQ(routes.at(3).source, SuggestedRouteSource::tec);
    EXPECT_EQ(routes.at(2).source, SuggestedRouteSource::preferred);
    EXPECT_EQ(routes.at(2).altitude, QStringLiteral("170-190"));
    EXPECT_EQ(routes.at(2).aircraft, std::nullopt);
    EXPECT_EQ(routes.at(2).route, QStringLiteral("APA J10 SLC"));
}

TEST_F(RouteAdvisorLocalDataSourceTest, NearbyAirportsWidenOnlyWhenNothingIsFound)
{
    // BJC (20 NM out) is found in the 30 NM pass, so the 60 NM pass that would add FNL never runs.
    RouteAdvisorLocalDataSourceImpl both(
        useDatabase(kRouteAdvisorLocalDataSourceAirports + kPreferred + preferred("FNL", "SLC", "L") + preferred("BJC", "SLC", "H")));
    EXPECT_EQ(summary(runTask(both.getSuggestedRoutes("KAPA", "KSLC", kApa, kSlc))), (QStringList{"BJC-SLC H"}));
}

TEST_F(RouteAdvisorLocalDataSourceTest, AnAirportFortyFiveMilesOutIsFoundInTheSixtyMilePass)
{
    // Without a preferred_routes table, the coded routes alone must still be searched. Neither APA
    // nor BJC has a route here, so the 30 NM pass comes up empty and FNL at 45 NM needs the wider
    // one.
    RouteAdvisorLocalDataSourceImpl source(useDatabase(kRouteAdvisorLocalDataSourceAirports + kCoded +
        "INSERT INTO coded_departure_routes VALUES ('KFNL', 'KSLC', 'FNLSLCN1', 'KFNL J10 KSLC', 'N');"));
    EXPECT_EQ(summary(runTask(source.getSuggestedRoutes("KAPA", "KSLC", kApa, kSlc))), (QStringList{"KFNL-KSLC CDR"}));
    // A destination without routes near it: nothing at all.
    EXPECT_TRUE(runTask(source.getSuggestedRoutes("KAPA", "KMSY", kApa, {29.99, -90.26})).isEmpty());
}

} // namespace
} // namespace qm
