/*
 * Checks two separate pieces of logic: ordering airports and other items by distance from a
 * position, and rating how well a suggested route suits a planned altitude and speed. Airports are
 * built due north of the origin, so their distance is simply the figure passed in.
 */
#include "domain/navigation/nearest_ranking.h"
#include "domain/procedures/route_fit.h"

#include <gtest/gtest.h>

#include <numbers>

namespace qm {
namespace {

// An airport due north of the origin at the given spherical distance.
Airport airportAt(const char* id, double nm, bool towered, bool icao)
{
    Airport a;
    a.id = QString::fromLatin1(id);
    a.location.latitude = nm / (NavigationCalculations::earthRadiusNm * std::numbers::pi / 180.0);
    a.hasControlTower = towered;
    if (icao) {
        // Otherwise icaoId stays at its default, which is what "no ICAO identifier" means to the
        // ranking.
        a.icaoId = QStringLiteral("K") + a.id;
    }
    return a;
}

QStringList ids(const std::vector<Airport>& airports)
{
    QStringList out;
    for (const auto& a : airports) {
        out << a.id;
    }
    return out;
}

} // namespace

TEST(NearestRankingTest, TowerAndIcaoCountAsNearer)
{
    // Scores: towered 10 NM → 8, ICAO 9 NM → 8.1, plain 8.5 NM → 8.5, towered 11 NM → 8.8.
    const auto ranked = NearestRanking::rankNearbyAirports(
        {airportAt("TWR11", 11, true, true), airportAt("PLN85", 8.5, false, false), airportAt("ICA9", 9, false, true),
         airportAt("TWR10", 10, true, false)},
        {0, 0});
    // A tower multiplies the distance by 0.8 and an ICAO identifier by 0.9, but the two do not
    // combine: TWR11 has both and scores 8.8, not 7.92, which would put it first.
    EXPECT_EQ(ids(ranked), (QStringList{QStringLiteral("TWR10"), QStringLiteral("ICA9"), QStringLiteral("PLN85"), QStringLiteral("TWR11")}));

    // Equal scores are ordered by id, so the result does not depend on the input order.
    const auto tied = NearestRanking::rankNearbyAirports({airportAt("BBB", 5, false, false), airportAt("AAA", 5, false, false)}, {0, 0});
    EXPECT_EQ(ids(tied), (QStringList{QStringLiteral("AAA"), QStringLiteral("BBB")}));

    const std::vector<LatLng> points{{2, 0}, {1, 0}, {1, 0}, {3, 0}};
    std::vector<int> order{0, 1, 2, 3};
    // The items are indexes, and the callback supplies their positions. Items 1 and 2 share a
    // point and keep their input order.
    const auto sorted = NearestRanking::sortByDistance<int>(order, {0, 0}, [&](const int& i) { return points[i]; });
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 0, 3}));
}

TEST(RouteFitTest, BandsAndScores)
{
    // Three digits are hundreds of feet, five digits are feet, and FL counts hundreds; a single
    // level gives a band with equal ends.
    EXPECT_EQ(parseAltitudeBandFt(QStringLiteral("050-090")), std::make_pair(5000, 9000));
    EXPECT_EQ(parseAltitudeBandFt(QStringLiteral("17000-FL230")), std::make_pair(17000, 23000));
    EXPECT_EQ(parseAltitudeBandFt(QStringLiteral("FL180")), std::make_pair(18000, 18000));
    EXPECT_FALSE(parseAltitudeBandFt(QStringLiteral("AS ASSIGNED")).has_value());
    EXPECT_FALSE(parseAltitudeBandFt(std::nullopt).has_value());

    SuggestedRoute high;
    high.type = QStringLiteral("H");
    EXPECT_EQ(rateRouteFit(high, 8000, 120), (RouteFit{RouteFitClass::mismatch, -2, QStringLiteral("Jet route")}));
    // Without an altitude or speed there is nothing to judge by, so even a jet route stays
    // neutral.
    EXPECT_EQ(rateRouteFit(high, std::nullopt, std::nullopt), (RouteFit{RouteFitClass::neutral, 0, std::nullopt}));
    EXPECT_EQ(rateRouteFit(high, 24000, std::nullopt).score, 2);

    SuggestedRoute tec;
    tec.source = SuggestedRouteSource::tec;
    tec.altitude = QStringLiteral("050-090");
    EXPECT_EQ(rateRouteFit(tec, 7000, 110), (RouteFit{RouteFitClass::good, 3, std::nullopt}));
    // The band ends at 9000 ft: 4000 ft above it still earns the full score, 5000 ft above it
    // loses a point.
    EXPECT_EQ(rateRouteFit(tec, 14000, 110).score, 2);
    EXPECT_EQ(rateRouteFit(tec, 13000, 110).score, 3);

    SuggestedRoute jets;
    jets.aircraft = QStringLiteral("turbojets only");
    EXPECT_EQ(rateRouteFit(jets, 8000, 120).reason, QStringLiteral("Jet route"));
    SuggestedRoute props;
    props.aircraft = QStringLiteral("TURBOPROPS ONLY");
    // "TURBOPROPS" must not be taken for a jet restriction; the match ignores case, as the
    // lower-case text above shows.
    EXPECT_EQ(rateRouteFit(props, 8000, 120).fitClass, RouteFitClass::neutral);
    EXPECT_EQ(rateRouteFit(props, 25000, 280), (RouteFit{RouteFitClass::mismatch, -2, QStringLiteral("Props only")}));
}

} // namespace qm
