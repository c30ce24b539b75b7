/*
 * Tests how the ATC clearance pad is found or created for a filed plan and how its rows are
 * filled. An in-memory airport source answers the frequency lookups, while the pads go through a
 * real repository over the sync fixture's cache. Repositories are made afresh on demand, so a pad
 * written through one is read back through another, which shows that it was stored. Small tests of
 * the altitude, departure frequency and number formatting rules complete the set.
 */
#include "data/aviation/airport_local_data_source.h"
#include "data/pads/clearance_pad.h"
#include "data/sync/sync_test_fixture.h"

namespace qm {
namespace {

// Airports by id with their frequencies; ICAO lookups match the ICAO id only.
class FakeClearanceAirports : public AirportLocalDataSource {
public:
    struct Entry {
        QString id;
        std::optional<QString> icao;
        QList<FrequencyModel> frequencies;
    };
    std::vector<Entry> airports;

    // Matches either the id or the ICAO id. An entry without an ICAO id can be found by its id
    // alone, because an empty optional never equals a string.
    QCoro::Task<std::optional<AirportModel>> getAirportById(QString id) override
    {
        for (const Entry& e : airports) {
            if (e.id == id || e.icao == id) {
                co_return model(e);
            }
        }
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<AirportModel>> getAirportByIcao(QString icaoId) override
    {
        for (const Entry& e : airports) {
            if (e.icao == icaoId) {
                co_return model(e);
            }
        }
        co_return std::nullopt;
    }
    // Only the id matches here: "KBFI" gives an empty list, so a caller has to resolve the airport
    // first and ask with "BFI".
    QCoro::Task<QList<FrequencyModel>> getFrequenciesForAirport(QString airportId) override
    {
        for (const Entry& e : airports) {
            if (e.id == airportId) {
                co_return e.frequencies;
            }
        }
        co_return {};
    }
    // The remaining lookups answer with nothing, so code that came to depend on them would find no
    // airports, runways or nearby frequencies in these tests.
    QCoro::Task<QList<AirportModel>> searchAirports(QString) override { co_return {}; }
    QCoro::Task<QList<AirportModel>> getAirportsNearby(LatLng, double, std::optional<int>) override { co_return {}; }
    QCoro::Task<QList<AirportModel>> getIcaoAirportsInBounds(LatLngBounds) override { co_return {}; }
    QCoro::Task<QHash<QString, LatLng>> getAirportLocations(QSet<QString>) override { co_return {}; }
    QCoro::Task<QList<RunwayModel>> getRunwaysForAirport(QString) override { co_return {}; }
    QCoro::Task<QList<NearbyAtcFrequency>> getAtcFrequenciesNearby(LatLng, double) override { co_return {}; }
    QCoro::Task<QList<NearbyAtcFrequency>> getCenterFrequenciesNearby(LatLng) override { co_return {}; }
    QCoro::Task<int> getAirportCount() override { co_return static_cast<int>(airports.size()); }

    static FrequencyModel frequency(FrequencyType type, double mhz)
    {
        FrequencyModel f;
        f.type = type;
        f.frequency = mhz;
        return f;
    }

private:
    static AirportModel model(const Entry& e)
    {
        AirportModel airport;
        airport.id = e.id;
        airport.icaoId = e.icao;
        return airport;
    }
};

// The values are untidy on purpose: a lower-case departure, a padded destination and an expected
// route of blanks. The pad is expected to clean the first two and to fall back to routeString for
// the third. Passing {} as the fields replaces the default altitude with none.
FiledPlan planOf(const QString& fid, QMap<QString, QString> fields = {{QStringLiteral("altitudeTypeA"), QStringLiteral("085")}})
{
    FiledPlan plan;
    plan.flightIdentifier = fid;
    plan.departure = QStringLiteral("kbfi");
    plan.destination = QStringLiteral(" KSEA ");
    plan.routeString = QStringLiteral("V23 SEA");
    plan.expectedRoute = QStringLiteral("   ");
    plan.filedFields = fields;
    return plan;
}

// The three airports stand for the cases of the frequency choice: BFI has one departure frequency
// beside a tower, S50 has two departure frequencies and an approach, and PAE has an approach only.
// The last two have no ICAO id.
class ClearancePadTest : public test::SyncTestFixture {
protected:
    ClearancePadTest()
    {
        m_airports.airports = {
            {QStringLiteral("BFI"), QStringLiteral("KBFI"),
             {FakeClearanceAirports::frequency(FrequencyType::departure, 120.40), FakeClearanceAirports::frequency(FrequencyType::tower, 118.3)}},
            {QStringLiteral("S50"), std::nullopt,
             {FakeClearanceAirports::frequency(FrequencyType::departure, 119.2), FakeClearanceAirports::frequency(FrequencyType::departure, 125.1),
              FakeClearanceAirports::frequency(FrequencyType::approach, 126.5)}},
            {QStringLiteral("PAE"), std::nullopt, {FakeClearanceAirports::frequency(FrequencyType::approach, 119.125)}},
        };
    }
    ScratchpadPadsRepository repository() { return ScratchpadPadsRepository(*m_convex, *m_cache, *m_sync, m_clock); }
    ClearancePad pad() { return ClearancePad(repository(), m_airports); }
    // Reads through a new repository, so the result comes from the storage the fixture shares and
    // not from the pad object under test.
    std::vector<ScratchpadPad> pads()
    {
        ScratchpadPadsRepository repo = repository();
        return run(repo.listPads()).value();
    }

    FakeClearanceAirports m_airports;
};

TEST_F(ClearancePadTest, FirstUseCreatesThePadWithThePlansRows)
{
    ClearancePad clearance = pad();
    const std::optional<ScratchpadPad> made = run(clearance.ensure(planOf(QStringLiteral("FP1"))));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->name, QStringLiteral("ATC Clearance"));
    EXPECT_EQ(made->padTemplate, PadTemplate::craft);
    // The C row holds the trimmed destination, and R comes from routeString because the expected
    // route is blank. A turns 085, in hundreds of feet, into 8500 ft, and F is the single
    // departure frequency of KBFI, found from "kbfi".
    const std::vector<PadFill> expected = {{"C", "KSEA"}, {"R", "V23 SEA"}, {"A", "8500 ft"}, {"F", "120.4"}};
    EXPECT_EQ(decodePadFills(made->content), expected);
    EXPECT_EQ(decodePadPlanFid(made->content), QStringLiteral("FP1"));
    ASSERT_EQ(pads().size(), 1u);
    EXPECT_EQ(pads()[0].content, made->content);
}

TEST_F(ClearancePadTest, TheSamePlanKeepsTheInkAndAnotherReplacesIt)
{
    ClearancePad clearance = pad();
    const ScratchpadPad first = *run(clearance.ensure(planOf(QStringLiteral("FP1"))));
    ScratchpadPadsRepository repo = repository();
    // The content string carries strokes, fills and plan id together, so the fills and FP1 are
    // encoded again with the new stroke; leaving them out would change more than the ink.
    const QString inked = encodeStrokes({{{{0.5, 0.5}}, 2.5, 1}}, decodePadFills(first.content), QStringLiteral("FP1"));
    ASSERT_TRUE(run(repo.updatePad(first.id, inked)).isSuccess());
    // Comparing the whole content shows that nothing is rewritten for the same plan, not just that
    // the stroke survives.
    EXPECT_EQ(run(clearance.ensure(planOf(QStringLiteral("FP1"))))->content, inked);
    const ScratchpadPad next = *run(clearance.ensure(planOf(QStringLiteral("FP2"))));
    // The same id means that the new plan takes over the existing pad instead of adding a second
    // one.
    EXPECT_EQ(next.id, first.id);
    EXPECT_TRUE(decodeStrokes(next.content).empty());
    EXPECT_EQ(decodePadPlanFid(next.content), QStringLiteral("FP2"));
}

// The two decoys each miss by one property: the first differs in letter case, the second in
// template. Neither may be taken, so a third pad has to appear.
TEST_F(ClearancePadTest, OnlyAnExactCraftPadNamedATCClearanceIsReused)
{
    ScratchpadPadsRepository repo = repository();
    run(repo.createPad(QStringLiteral("atc clearance"), PadTemplate::craft));
    run(repo.createPad(QStringLiteral("ATC Clearance"), PadTemplate::blank));
    ClearancePad clearance = pad();
    const std::optional<ScratchpadPad> made = run(clearance.ensure(planOf(QStringLiteral("FP1"))));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(pads().size(), 3u);
}

TEST_F(ClearancePadTest, AltitudeLabels)
{
    EXPECT_EQ(ClearancePad::altitudeLabel(QMap<QString, QString>{{"altitudeTypeF", "180"}}), QStringLiteral("FL180"));
    EXPECT_EQ(ClearancePad::altitudeLabel(QMap<QString, QString>{{"altitudeTypeA", "085"}}), QStringLiteral("8500 ft"));
    EXPECT_EQ(ClearancePad::altitudeLabel(QMap<QString, QString>{}), std::nullopt);
    EXPECT_EQ(ClearancePad::altitudeLabel(std::nullopt), std::nullopt);
    // With no altitude fields and no second argument value, just the C and R rows remain: a row
    // without a value is left out, not written empty.
    const auto fills = ClearancePad::craftFillsForPlan(planOf("X", {}), std::nullopt);
    EXPECT_EQ(fills.size(), 2u);
}

TEST_F(ClearancePadTest, DepartureFrequencies)
{
    ClearancePad clearance = pad();
    // The padded lower-case code still finds KBFI, and its tower frequency is not considered.
    EXPECT_EQ(run(clearance.likelyDepartureFrequency(QStringLiteral(" kbfi "))), QStringLiteral("120.4"));
    // Two departure frequencies: the pilot chooses; approach is not tried.
    EXPECT_EQ(run(clearance.likelyDepartureFrequency(QStringLiteral("S50"))), std::nullopt);
    // The fake knows neither an id nor an ICAO id "KPAE", so this answer depends on trying the
    // code without its leading K. PAE has no departure frequency, which is when its single
    // approach frequency is used.
    EXPECT_EQ(run(clearance.likelyDepartureFrequency(QStringLiteral("KPAE"))), QStringLiteral("119.125"));
    EXPECT_EQ(run(clearance.likelyDepartureFrequency(QStringLiteral("KXYZ"))), std::nullopt);
    EXPECT_EQ(run(clearance.likelyDepartureFrequency(QString())), std::nullopt);
}

// Up to three decimals are kept and trailing zeros go, but a whole number such as 121 still reads
// 121.0.
TEST_F(ClearancePadTest, FrequenciesLoseTrailingZerosButKeepOne)
{
    EXPECT_EQ(ClearancePad::trimFrequency(124.35), QStringLiteral("124.35"));
    EXPECT_EQ(ClearancePad::trimFrequency(121.0), QStringLiteral("121.0"));
    EXPECT_EQ(ClearancePad::trimFrequency(119.125), QStringLiteral("119.125"));
    EXPECT_EQ(ClearancePad::trimFrequency(118.1), QStringLiteral("118.1"));
}

} // namespace
} // namespace qm
