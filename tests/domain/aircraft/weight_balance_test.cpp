#include "domain/aircraft/weight_balance_profile.h"
#include "domain/aircraft/weight_balance_calculator.h"
#include "domain/common/lenient_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm {

namespace {

constexpr qint64 kWeightBalanceNow = 1'700'000'000'000;

WeightBalanceProfile workedExampleProfile()
{
    WeightBalanceProfile p;
    p.id = QStringLiteral("wb1");
    p.aircraftId = QStringLiteral("a1");
    p.name = QStringLiteral("Normal");
    p.emptyWeightLbs = 1500;
    p.emptyWeightArm = 38.0;
    p.maxGrossWeightLbs = 2550;
    p.stations = {
        {QStringLiteral("Front Seats"), 37.0, 0, false},
        {QStringLiteral("Rear Seats"), 73.0, 0, false},
        {QStringLiteral("Baggage"), 95.0, 120, false},
        {QStringLiteral("Fuel"), 48.0, 318, true},
    };
    // The handbook rectangle: 1500 to 2550 lb between 35 and 47 in.
    p.envelope = {{1500, 35}, {2550, 35}, {2550, 47}, {1500, 47}};
    p.createdAt = lenient_json::utcFromMs(1'600'000'000'123);
    p.updatedAt = lenient_json::utcFromMs(1'650'000'000'456);
    return p;
}

WeightBalanceProfile weightBalanceRead(const char* text)
{
    return WeightBalanceProfile::fromJson(QJsonDocument::fromJson(QByteArray(text)).object(), kWeightBalanceNow);
}

const WeightBalanceCalculator kCalculator;

} // namespace

TEST(WeightBalanceCalculatorTest, WorkedExample)
{
    const WeightBalanceResult r = kCalculator.calculate(workedExampleProfile(), {{0, 340}, {1, 0}, {3, 240}});
    EXPECT_DOUBLE_EQ(r.totalWeightLbs, 2080);
    EXPECT_NEAR(r.cgInches, 38.990, 0.0005);
    EXPECT_DOUBLE_EQ(r.cgInches, 81100.0 / 2080.0);
    EXPECT_FALSE(r.isOverweight);
    EXPECT_TRUE(r.isWithinEnvelope);
    ASSERT_EQ(r.entries.size(), 4u);
    EXPECT_EQ(r.entries[0].station.name, "Front Seats");
    EXPECT_DOUBLE_EQ(r.entries[0].moment, 37.0 * 340);
    EXPECT_DOUBLE_EQ(r.entries[2].weightLbs, 0);  // no entry for the baggage
    EXPECT_DOUBLE_EQ(r.entries[3].moment, 48.0 * 240);
}

TEST(WeightBalanceCalculatorTest, TotalsAndLimits)
{
    WeightBalanceProfile bare = workedExampleProfile();
    bare.stations.clear();
    const WeightBalanceResult emptyOnly = kCalculator.calculate(bare, {{0, 200}});
    EXPECT_DOUBLE_EQ(emptyOnly.cgInches, 38.0);
    EXPECT_DOUBLE_EQ(emptyOnly.totalWeightLbs, 1500);
    EXPECT_TRUE(emptyOnly.entries.empty());

    WeightBalanceProfile weightless = workedExampleProfile();
    weightless.emptyWeightLbs = 0;
    const WeightBalanceResult zero = kCalculator.calculate(weightless, {});
    EXPECT_DOUBLE_EQ(zero.totalWeightLbs, 0);
    EXPECT_EQ(zero.cgInches, 0.0);

    // Exactly at gross is legal; one pound more is not.
    const WeightBalanceProfile p = workedExampleProfile();
    EXPECT_FALSE(kCalculator.calculate(p, {{0, 1050}}).isOverweight);
    EXPECT_TRUE(kCalculator.calculate(p, {{0, 1051}}).isOverweight);

    // Indices without a station change nothing; negative weights count as given.
    EXPECT_EQ(kCalculator.calculate(p, {{0, 340}, {4, 500}, {-1, 500}}), kCalculator.calculate(p, {{0, 340}}));
    EXPECT_DOUBLE_EQ(kCalculator.calculate(p, {{3, -60}}).totalWeightLbs, 1440);
}

TEST(WeightBalanceCalculatorTest, NonFiniteWeightsNeverReachTheResult)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const WeightBalanceResult r = kCalculator.calculate(workedExampleProfile(), {{0, 340}, {1, nan}, {2, inf}});
    EXPECT_DOUBLE_EQ(r.totalWeightLbs, 1840);
    EXPECT_TRUE(std::isfinite(r.cgInches));
    EXPECT_EQ(r.entries[1].weightLbs, 0.0);
    EXPECT_EQ(r.entries[2].moment, 0.0);
}

TEST(WeightBalanceCalculatorTest, EnvelopeEdges)
{
    const WeightBalanceProfile p = workedExampleProfile();
    struct Case {
        double arm;
        double weight;
        bool inside;
    };
    const Case cases[] = {
        {40, 1500, true},    // lower edge
        {40, 2550, false},   // upper edge
        {35, 2000, true},    // forward edge
        {47, 2000, false},   // aft edge
        {34.9, 2000, false},
        {47.1, 2000, false},
        {40, 2000, true},
        {40, 1499, false},
    };
    // Edge membership must not depend on the direction the vertices run.
    const std::vector<CGEnvelopePoint> reversed(p.envelope.rbegin(), p.envelope.rend());
    for (const Case& c : cases) {
        EXPECT_EQ(WeightBalanceCalculator::pointInPolygon(p.envelope, c.arm, c.weight), c.inside)
            << c.arm << " in, " << c.weight << " lb";
        EXPECT_EQ(WeightBalanceCalculator::pointInPolygon(reversed, c.arm, c.weight), c.inside)
            << c.arm << " in, " << c.weight << " lb (reversed)";
    }

    // The calculator tests the loaded point: forward of 35 in is outside.
    WeightBalanceProfile noseHeavy = p;
    noseHeavy.emptyWeightArm = 30;
    EXPECT_FALSE(kCalculator.calculate(noseHeavy, {{0, 340}}).isWithinEnvelope);
}

TEST(WeightBalanceCalculatorTest, DegenerateEnvelopeCountsAsWithin)
{
    WeightBalanceProfile p = workedExampleProfile();
    p.emptyWeightArm = 10;  // far outside any real envelope
    for (std::size_t n = 0; n < 3; ++n) {
        p.envelope.resize(n, CGEnvelopePoint{2000, 40});
        EXPECT_TRUE(kCalculator.calculate(p, {{0, 340}}).isWithinEnvelope) << n << " vertices";
    }
    p.envelope = {{1500, 35}, {2550, 35}, {2550, 47}};
    EXPECT_FALSE(kCalculator.calculate(p, {{0, 340}}).isWithinEnvelope);
    // A flat polygon (every vertex at one weight) has no inside and no division by zero.
    EXPECT_FALSE(WeightBalanceCalculator::pointInPolygon(std::vector<CGEnvelopePoint>{{2000, 35}, {2000, 40}, {2000, 47}}, 38, 2000));
}

TEST(WeightBalanceCalculatorTest, AnEnvelopeCanCheckACgOnlyWhenItEnclosesAnArea)
{
    const struct {
        const char* name;
        std::vector<CGEnvelopePoint> envelope;
        bool hasArea;
    } cases[] = {
        {"none", {}, false},
        {"two points", {{1500, 35}, {2550, 47}}, false},
        {"one weight", {{2000, 35}, {2000, 40}, {2000, 47}}, false},
        {"one arm", {{1500, 40}, {2000, 40}, {2550, 40}}, false},
        {"a sloping line", {{1500, 35}, {2025, 41}, {2550, 47}}, false},
        {"a triangle", {{1500, 35}, {2550, 35}, {2550, 47}}, true},
        {"a rectangle, clockwise", {{1500, 35}, {2550, 35}, {2550, 47}, {1500, 47}}, true},
        {"a rectangle, anticlockwise", {{1500, 47}, {2550, 47}, {2550, 35}, {1500, 35}}, true},
        {"not a number", {{1500, 35}, {2550, std::nan("")}, {2550, 47}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WeightBalanceCalculator::envelopeHasArea(c.envelope), c.hasArea) << c.name;
    }
}

TEST(WeightBalanceProfileJsonTest, LenientReading)
{
    EXPECT_EQ(weightBalanceRead(R"({"_id": 42, "id": "other"})").id, "42");
    EXPECT_EQ(weightBalanceRead(R"({"id": "only"})").id, "only");
    EXPECT_EQ(weightBalanceRead(R"({})").id, "");
    EXPECT_DOUBLE_EQ(weightBalanceRead(R"({"emptyWeightLbs": "1510.5"})").emptyWeightLbs, 1510.5);
    EXPECT_DOUBLE_EQ(weightBalanceRead(R"({"emptyWeightLbs": true})").emptyWeightLbs, 0);
    EXPECT_DOUBLE_EQ(weightBalanceRead(R"({"emptyWeightLbs": "heavy"})").emptyWeightLbs, 0);
    EXPECT_EQ(weightBalanceRead(R"({"aircraftId": 7, "name": null})").aircraftId, "7");

    const WeightBalanceProfile withLists = weightBalanceRead(R"({
        "stations": [{"name": "Fuel", "armInches": "48", "maxWeightLbs": 318, "isFuelStation": true},
                     {"name": 2, "isFuelStation": "true"}],
        "envelope": [{"weightLbs": 1500, "armInches": 35.5}]})");
    ASSERT_EQ(withLists.stations.size(), 2u);
    EXPECT_EQ(withLists.stations[0], (WBStation{QStringLiteral("Fuel"), 48, 318, true}));
    EXPECT_EQ(withLists.stations[1], (WBStation{QStringLiteral("2"), 0, 0, false}));
    EXPECT_FALSE(withLists.stations[1].hasWeightLimit());
    EXPECT_EQ(withLists.envelope, (std::vector<CGEnvelopePoint>{{1500, 35.5}}));

    const char* unreadable[] = {
        R"({"stations": {}})",
        R"({"stations": [3]})",
        R"({"envelope": "none"})",
        R"({"envelope": [[1500, 35]]})",
        R"({"createdAt": 1e300})",
        R"({"updatedAt": "-9000000000000000"})",
    };
    for (const char* text : unreadable) {
        EXPECT_THROW(weightBalanceRead(text), JsonFormatError) << text;
    }
}

TEST(WeightBalanceProfileJsonTest, TimesReadLeniently)
{
    EXPECT_EQ(weightBalanceRead(R"({"createdAt": 1600000000123.7})").createdAt.toMSecsSinceEpoch(), 1'600'000'000'123);
    EXPECT_EQ(weightBalanceRead(R"({"createdAt": "1600000000123"})").createdAt.toMSecsSinceEpoch(), 1'600'000'000'123);
    EXPECT_EQ(weightBalanceRead(R"({"createdAt": "yesterday"})").createdAt.toMSecsSinceEpoch(), kWeightBalanceNow);
    EXPECT_EQ(weightBalanceRead(R"({})").updatedAt.toMSecsSinceEpoch(), kWeightBalanceNow);
}

TEST(WeightBalanceProfileJsonTest, WritingAndRoundTrip)
{
    WeightBalanceProfile bare = workedExampleProfile();
    bare.stations.clear();
    bare.envelope.clear();
    const QJsonObject json = bare.toJson();
    EXPECT_FALSE(json.contains("stations"));
    EXPECT_FALSE(json.contains("envelope"));
    EXPECT_EQ(json.value("id").toString(), "wb1");
    EXPECT_EQ(json.value("createdAt").toInteger(), 1'600'000'000'123);
    EXPECT_EQ(WeightBalanceProfile::fromJson(json, kWeightBalanceNow), bare);

    const WeightBalanceProfile full = workedExampleProfile();
    const QByteArray text = QJsonDocument(full.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(WeightBalanceProfile::fromJson(QJsonDocument::fromJson(text).object(), kWeightBalanceNow), full);
    EXPECT_EQ(full.toJson().value("stations").toArray().at(0).toObject().keys().size(), 4);

    const WeightBalanceProfile local = full.copyWith(QStringLiteral("local_x"));
    EXPECT_EQ(local.id, "local_x");
    EXPECT_EQ(local.copyWith(full.id), full);
}

} // namespace qm
