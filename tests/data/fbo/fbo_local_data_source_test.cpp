#include "data/fbo/fbo_local_data_source_impl.h"

#include "core/database/database.h"

#include "support/fbo_fixture.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FboFixture;

class FboLocalDataSourceTest : public ::testing::Test {
protected:
    FboLocalDataSourceImpl::CheapestPrices cheapest(FboLocalDataSourceImpl& source, const QString& fuel)
    {
        return test::runTask(source.getCheapestPricesByAirport(fuel));
    }
    test::TempDir m_dir;
};

TEST_F(FboLocalDataSourceTest, WithoutTheFileEverythingIsEmptyAndNothingIsLogged)
{
    test::LogCapture log;
    FboLocalDataSourceImpl source(m_dir.path());
    EXPECT_TRUE(source.getFbosForAirport(QStringLiteral("KSEA")).empty());
    EXPECT_TRUE(cheapest(source, QStringLiteral("100LL")).isEmpty());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();

    // A directory installed afterwards is found by the next call.
    FboFixture fixture(FboFixture::pathIn(m_dir.path()), false);
    fixture.addFbo(1, QStringLiteral("KSEA"), QStringLiteral("Clay Lacy"));
    fixture.addPrice(1, QStringLiteral("100LL"), 6.5, QStringLiteral("self-serve"));
    fixture.close();
    EXPECT_EQ(source.getFbosForAirport(QStringLiteral("ksea")).size(), 1u);
}

TEST_F(FboLocalDataSourceTest, ReadsAnFboWithItsFieldsAndKeepsOnlyJsonListsOfTexts)
{
    FboFixture fixture(FboFixture::pathIn(m_dir.path()), false);
    FboFixture::FboRow full{7, QStringLiteral("KBFI"), QStringLiteral("Modern Aviation"), QStringLiteral("(206) 555-0100"),
                            QStringLiteral("modernaviation.com"), QStringLiteral("ops@example.com"), QStringLiteral("Phillips 66"), 4.5, 12,
                            QStringLiteral(R"(["Hangar","Catering"])"), QStringLiteral("not json")};
    fixture.addFbo(full);
    FboFixture::FboRow objectServices{8, QStringLiteral("KBFI"), QStringLiteral("Kenmore"), {}, {}, {}, {}, {}, {},
                                      QStringLiteral(R"({"a":"b"})"), {}};
    fixture.addFbo(objectServices);
    fixture.addPrice(7, QStringLiteral("JET-A"), std::nullopt, QStringLiteral("full-serve"), std::nullopt, QStringLiteral("2024-03-01"));
    fixture.close();

    FboLocalDataSourceImpl source(m_dir.path());
    const auto fbos = source.getFbosForAirport(QStringLiteral("kbfi"));
    ASSERT_EQ(fbos.size(), 2u);
    EXPECT_EQ(fbos[0].name, QStringLiteral("Modern Aviation"));
    EXPECT_EQ(fbos[0].phone, QStringLiteral("(206) 555-0100"));
    EXPECT_EQ(fbos[0].ratingScore, 4.5);
    EXPECT_EQ(fbos[0].ratingCount, 12);
    EXPECT_EQ(fbos[0].services, (QStringList{QStringLiteral("Hangar"), QStringLiteral("Catering")}));
    EXPECT_TRUE(fbos[0].certifications.isEmpty());
    // A row without a price is read too (the card leaves it out).
    ASSERT_EQ(fbos[0].fuelPrices.size(), 1u);
    EXPECT_EQ(fbos[0].fuelPrices[0].price, std::nullopt);
    EXPECT_EQ(fbos[0].fuelPrices[0].lastUpdated, QStringLiteral("2024-03-01"));
    EXPECT_EQ(fbos[0].fuelPrices[0].source, FuelPriceSource::airnav);
    EXPECT_TRUE(fbos[1].services.isEmpty());
    EXPECT_EQ(fbos[1].email, std::nullopt);
}

struct FboOverrideCase {
    const char* name;
    std::optional<const char*> baselineAt;
    std::optional<const char*> overrideAt;
    double expected;
    FuelPriceSource source;
};

void PrintTo(const FboOverrideCase& c, std::ostream* os) { *os << c.name; }

class FboOverrideTest : public FboLocalDataSourceTest, public ::testing::WithParamInterface<FboOverrideCase> {};

// A newer or equally recent override replaces the baseline; an older or undated one loses to a
// dated baseline; a dateless baseline always loses. The list and the cheapest map agree.
TEST_P(FboOverrideTest, TheNewerObservationWins)
{
    const FboOverrideCase& c = GetParam();
    const auto text = [](std::optional<const char*> t) { return t ? std::optional<QString>(QString::fromLatin1(*t)) : std::nullopt; };
    FboFixture fixture(FboFixture::pathIn(m_dir.path()), true);
    fixture.addFbo(1, QStringLiteral("KPAE"), QStringLiteral("Castle & Cooke"));
    fixture.addPrice(1, QStringLiteral("100LL"), 6.00, QStringLiteral("self-serve"), text(c.baselineAt));
    fixture.addOverride(1, QStringLiteral("100LL"), QStringLiteral("self-serve"), 6.40, true, text(c.overrideAt));
    fixture.close();

    FboLocalDataSourceImpl source(m_dir.path());
    const auto fbos = source.getFbosForAirport(QStringLiteral("KPAE"));
    ASSERT_EQ(fbos.size(), 1u);
    ASSERT_EQ(fbos[0].fuelPrices.size(), 1u);
    EXPECT_EQ(fbos[0].fuelPrices[0].price, c.expected);
    EXPECT_EQ(fbos[0].fuelPrices[0].source, c.source);
    EXPECT_EQ(cheapest(source, QStringLiteral("100LL")).value(QStringLiteral("KPAE")), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FboOverrideTest,
    ::testing::Values(FboOverrideCase{"newer", "2024-05-01T00:00:00Z", "2024-05-02T00:00:00Z", 6.40, FuelPriceSource::pilot},
                      FboOverrideCase{"same_moment", "2024-05-01T00:00:00Z", "2024-05-01T00:00:00Z", 6.40, FuelPriceSource::pilot},
                      FboOverrideCase{"older", "2024-05-02T00:00:00Z", "2024-05-01T00:00:00Z", 6.00, FuelPriceSource::airnav},
                      FboOverrideCase{"undated_override", "2024-05-01T00:00:00Z", std::nullopt, 6.00, FuelPriceSource::airnav},
                      FboOverrideCase{"undated_baseline", std::nullopt, "2020-01-01T00:00:00Z", 6.40, FuelPriceSource::pilot},
                      FboOverrideCase{"both_undated", std::nullopt, std::nullopt, 6.40, FuelPriceSource::pilot}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FboLocalDataSourceTest, AnUnavailableOverrideIsListedButLeavesTheCheapestMap)
{
    FboFixture fixture(FboFixture::pathIn(m_dir.path()), true);
    fixture.addFbo(1, QStringLiteral("KAWO"), QStringLiteral("Arlington Aero"));
    fixture.addPrice(1, QStringLiteral("100LL"), 5.20, QStringLiteral("self-serve"), QStringLiteral("2024-05-01T00:00:00Z"));
    fixture.addPrice(1, QStringLiteral("JET-A"), 6.20, QStringLiteral("full-serve"), QStringLiteral("2024-05-01T00:00:00Z"));
    fixture.addOverride(1, QStringLiteral("100LL"), QStringLiteral("self-serve"), std::nullopt, false, QStringLiteral("2024-06-01T00:00:00Z"));
    fixture.close();

    FboLocalDataSourceImpl source(m_dir.path());
    const auto fbos = source.getFbosForAirport(QStringLiteral("KAWO"));
    ASSERT_EQ(fbos.size(), 1u);
    ASSERT_EQ(fbos[0].fuelPrices.size(), 2u);
    EXPECT_EQ(fbos[0].fuelPrices[0].fuelType, QStringLiteral("100LL"));
    EXPECT_TRUE(fbos[0].fuelPrices[0].unavailable);
    EXPECT_EQ(fbos[0].fuelPrices[0].source, FuelPriceSource::pilot);
    EXPECT_TRUE(fbos[0].hasFuelPrices());
    EXPECT_FALSE(cheapest(source, QStringLiteral("100LL")).contains(QStringLiteral("KAWO")));
    EXPECT_EQ(cheapest(source, QStringLiteral("JET-A")).value(QStringLiteral("KAWO")), 6.20);
}

TEST_F(FboLocalDataSourceTest, TheCheapestPriceOfAnAirportIgnoresAnOlderLowerOverride)
{
    FboFixture fixture(FboFixture::pathIn(m_dir.path()), true);
    fixture.addFbo(1, QStringLiteral("KOLM"), QStringLiteral("North"));
    fixture.addFbo(2, QStringLiteral("KOLM"), QStringLiteral("South"));
    fixture.addFbo(3, QStringLiteral("KOLM"), QStringLiteral("West"));
    fixture.addFbo(4, QStringLiteral("KSHN"), QStringLiteral("Sanderson"));
    fixture.addPrice(1, QStringLiteral("100LL"), 6.10, QStringLiteral("self-serve"), QStringLiteral("2024-05-01T00:00:00Z"));
    fixture.addPrice(2, QStringLiteral("100LL"), 5.95, QStringLiteral("full-serve"), QStringLiteral("2024-05-01T00:00:00Z"));
    fixture.addPrice(3, QStringLiteral("100LL"), 6.30, QStringLiteral("self-serve"), QStringLiteral("2024-05-10T00:00:00Z"));
    fixture.addOverride(3, QStringLiteral("100LL"), QStringLiteral("self-serve"), 5.80, true, QStringLiteral("2024-05-09T00:00:00Z"));
    fixture.addPrice(4, QStringLiteral("JET-A"), 7.00, QStringLiteral("full-serve"), QStringLiteral("2024-05-01T00:00:00Z"));
    fixture.close();

    FboLocalDataSourceImpl source(m_dir.path());
    const auto prices = cheapest(source, QStringLiteral("100LL"));
    EXPECT_EQ(prices.size(), 1);
    EXPECT_EQ(prices.value(QStringLiteral("KOLM")), 5.95);
}

// Loosely typed columns (no declared types) hold a later duplicate baseline row, a service type
// stored once as a number and once as text, older and newer unavailable overrides and, in the
// second case, an override whose FBO id is text: the cheapest map keys prices by the texts of
// the id and service type, and a later baseline row replaces an earlier one of the same key.
TEST_F(FboLocalDataSourceTest, LooselyTypedRowsAreKeyedByTheirTexts)
{
    struct Case {
        const char* name;
        bool textIdOverride;
        FboLocalDataSourceImpl::CheapestPrices expected;
    };
    const Case cases[] = {
        {"integer ids", false, {{QStringLiteral("KAAA"), 6.00}, {QStringLiteral("KBBB"), 4.90}, {QStringLiteral("KCCC"), 6.10}}},
        {"a text id", true, {{QStringLiteral("KAAA"), 4.00}, {QStringLiteral("KBBB"), 4.90}, {QStringLiteral("KCCC"), 6.10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        {
            QDir().mkpath(QFileInfo(FboFixture::pathIn(dir.path())).absolutePath());
            auto db = Database::open(FboFixture::pathIn(dir.path()));
            db->executeScript(QStringLiteral(
                "CREATE TABLE fbos (id INTEGER PRIMARY KEY, airport_id, name);"
                "CREATE TABLE fuel_prices (fbo_id, fuel_type, price, service_type, last_updated, observed_at);"
                "CREATE TABLE fuel_price_overrides (fbo_id, fuel_type, service_type, price, available, observed_at);"
                "INSERT INTO fbos VALUES (1, 'KAAA', 'A'), (2, 'KBBB', 'B'), (3, 'KCCC', 'C'), (4, 'KDDD', 'D');"
                "INSERT INTO fuel_prices VALUES (1, '100LL', 5.00, 'self-serve', NULL, '2024-05-01'),"
                " (1, '100LL', 6.00, 'self-serve', NULL, '2024-05-01'), (1, '100LL', 7.00, 'full-serve', NULL, NULL),"
                " (2, '100LL', 5.50, 1, NULL, '2024-05-01'), (3, '100LL', 6.10, 'self-serve', NULL, '2024-05-01'),"
                " (4, '100LL', 6.20, 'self-serve', NULL, '2024-05-01'), (4, 'JET-A', 3.00, 'self-serve', NULL, NULL);"
                "INSERT INTO fuel_price_overrides VALUES (2, '100LL', '1', 4.90, 1, '2024-06-01'),"
                " (3, '100LL', 'self-serve', NULL, 0, '2024-04-01'), (4, '100LL', 'self-serve', NULL, 0, '2024-06-01');"));
            if (c.textIdOverride) {
                db->execute(QStringLiteral("INSERT INTO fuel_price_overrides VALUES ('1', '100LL', 'self-serve', 4.00, 1, '2024-07-01')"));
            }
        }
        FboLocalDataSourceImpl source(dir.path());
        EXPECT_EQ(cheapest(source, QStringLiteral("100LL")), c.expected);
    }
}

TEST_F(FboLocalDataSourceTest, AFileWithoutOverridesGivesItsBaselinePrices)
{
    FboFixture fixture(FboFixture::pathIn(m_dir.path()), false);
    fixture.addFbo(1, QStringLiteral("KRNT"), QStringLiteral("Boeing Field Jet"));
    fixture.addPrice(1, QStringLiteral("100LL"), 6.75, QStringLiteral("self-serve"));
    fixture.addPrice(1, QStringLiteral("100LL"), 7.25, QStringLiteral("full-serve"));
    fixture.close();

    test::LogCapture log;
    FboLocalDataSourceImpl source(m_dir.path());
    // The baseline query of such a file has no observed_at to select.
    EXPECT_EQ(cheapest(source, QStringLiteral("100LL")).value(QStringLiteral("KRNT")), 6.75);
    const auto fbos = source.getFbosForAirport(QStringLiteral("KRNT"));
    ASSERT_EQ(fbos.size(), 1u);
    EXPECT_EQ(fbos[0].fuelPrices.size(), 2u);
    EXPECT_EQ(fbos[0].fuelPrices[1].observedAt, std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FboLocalDataSourceTest, AnUnreadableFileGivesEmptyAnswersAndOneLineEach)
{
    QDir().mkpath(QFileInfo(FboFixture::pathIn(m_dir.path())).absolutePath());
    QFile file(FboFixture::pathIn(m_dir.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();

    test::LogCapture log;
    FboLocalDataSourceImpl source(m_dir.path());
    EXPECT_TRUE(source.getFbosForAirport(QStringLiteral("KSEA")).empty());
    EXPECT_TRUE(cheapest(source, QStringLiteral("100LL")).isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("FboLocalDataSource: Error")), 2) << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FboLocalDataSourceTest, TheMergedThroughWatermarkIsAWholeNumberAboveZeroOrNothing)
{
    const QString path = FboFixture::pathIn(m_dir.path());
    const std::pair<std::optional<const char*>, std::optional<qint64>> cases[] = {
        {"1714521600000", 1'714'521'600'000}, {" 42 ", 42}, {"0", std::nullopt}, {"-5", std::nullopt},
        {"soon", std::nullopt}, {"1.5", std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& [stored, expected] : cases) {
        FboFixture fixture(path, false);
        if (stored) {
            fixture.setMetadata(QStringLiteral("corrections_merged_through"), QString::fromLatin1(*stored));
        }
        fixture.close();
        EXPECT_EQ(FboLocalDataSourceImpl::readCorrectionsMergedThrough(path), expected) << (stored ? *stored : "missing");
    }
    EXPECT_THROW(FboLocalDataSourceImpl::readCorrectionsMergedThrough(m_dir.filePath(QStringLiteral("none.db"))), DatabaseError);
}

} // namespace
} // namespace qm
