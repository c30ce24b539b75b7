/*
 * Tests the price report form's logic without any widgets. Each test builds a cubit over the rig's
 * repository, submits price text and compares the resulting state with what reached the sync queue
 * and the local table. A submit can end back in editing with an error, in a question about a large
 * change, in done or in failed; a second argument of true answers that question in advance.
 */
#include "presentation/fbo/fuel_correction_form_cubit.h"

#include "presentation/fbo/fbo_test_rig.h"

namespace qm {
namespace {

using FuelFormStatus = FuelCorrectionFormStatus;

class FuelCorrectionFormTest : public test::FboTestRig {
protected:
    // The lower-case airport and the padded name are deliberate: the unavailable report test
    // checks that they are stored as "KSEA" and "Clay Lacy". Fuel and service are not given, so
    // the cubit starts on 100LL and self-serve.
    std::unique_ptr<FuelCorrectionFormCubit> form(std::optional<double> current = std::nullopt, bool signedIn = true)
    {
        return std::make_unique<FuelCorrectionFormCubit>(m_repository, QStringLiteral("ksea"), QStringLiteral(" Clay Lacy "), current,
                                                         QString(), QString(), signedIn);
    }
};

// A case sets either stored or error, never both: the test dereferences stored whenever error is
// empty.
struct FuelPriceTextCase {
    const char* text;
    std::optional<double> stored;
    std::optional<const char*> error;
};

void PrintTo(const FuelPriceTextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// WithParamInterface is used instead of TestWithParam because the fixture already derives from
// GoogleTest's Test class, and TestWithParam would bring in a second copy of it.
class FuelCorrectionPriceTest : public FuelCorrectionFormTest, public ::testing::WithParamInterface<FuelPriceTextCase> {};

// The price text is trimmed, loses its "$", must lie within $1.00 to $20.00 and is kept in cents.
TEST_P(FuelCorrectionPriceTest, ThePriceIsValidatedAndRoundedToCents)
{
    const FuelPriceTextCase& c = GetParam();
    auto cubit = form();
    run(cubit->submit(QString::fromUtf8(c.text)));
    if (c.error) {
        EXPECT_EQ(cubit->state().status, FuelFormStatus::editing);
        EXPECT_EQ(cubit->state().validationError, QString::fromUtf8(*c.error));
        EXPECT_TRUE(queue().empty());
    } else {
        EXPECT_EQ(cubit->state().status, FuelFormStatus::done);
        EXPECT_EQ(queuedArgs().value(QStringLiteral("price")).toDouble(), *c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FuelCorrectionPriceTest,
                         ::testing::Values(FuelPriceTextCase{"20", 20.00, {}}, FuelPriceTextCase{"1", 1.00, {}}, FuelPriceTextCase{" $6.45 ", 6.45, {}},
                                           FuelPriceTextCase{"6.456", 6.46, {}},
                                           FuelPriceTextCase{"20.01", {}, "Enter a price between $1.00 and $20.00"},
                                           FuelPriceTextCase{"0.99", {}, "Enter a price between $1.00 and $20.00"},
                                           FuelPriceTextCase{"abc", {}, "Enter a price like 6.45"}, FuelPriceTextCase{"", {}, "Enter a price like 6.45"}));

// An empty current means that no price is known. An empty asksWithPercent means the report is
// stored at once; otherwise it is the whole percentage the question must show.
struct FuelDeltaCase {
    std::optional<double> current;
    const char* text;
    std::optional<int> asksWithPercent;
};

// Prints -1 when there is no current price, which no case uses as a real one.
void PrintTo(const FuelDeltaCase& c, std::ostream* os) { *os << (c.current ? *c.current : -1) << " -> " << c.text; }

class FuelCorrectionDeltaTest : public FuelCorrectionFormTest, public ::testing::WithParamInterface<FuelDeltaCase> {};

// A change of more than 40 % from the current price asks first; 40 % itself does not.
TEST_P(FuelCorrectionDeltaTest, ALargeChangeAsksToConfirm)
{
    const FuelDeltaCase& c = GetParam();
    auto cubit = form(c.current);
    run(cubit->submit(QString::fromUtf8(c.text)));
    if (c.asksWithPercent) {
        EXPECT_EQ(cubit->state().status, FuelFormStatus::confirmingLargeDelta);
        EXPECT_EQ(cubit->state().deltaPercent, *c.asksWithPercent);
        EXPECT_TRUE(queue().empty());
        // The same text is submitted again, now confirmed. The queue was still empty before this,
        // so the single entry checked below comes from this second call and not from the first.
        run(cubit->submit(QString::fromUtf8(c.text), true));
    }
    EXPECT_EQ(cubit->state().status, FuelFormStatus::done);
    EXPECT_EQ(queue().size(), 1u);
}

// From 5.00, a price of 7.00 is exactly 40 % and passes; 7.01 is 2.01 / 5.00 = 40.2 %, which asks
// and shows 40. A drop counts the same and without a sign: 2.99 is also 2.01 away. 12 gives 7.00 /
// 5.00 = 140 %. With no current price, or one of zero, there is nothing to divide by, so even
// 19.99 goes straight through.
INSTANTIATE_TEST_SUITE_P(Cases, FuelCorrectionDeltaTest,
                         ::testing::Values(FuelDeltaCase{5.00, "7.00", {}}, FuelDeltaCase{5.00, "7.01", 40}, FuelDeltaCase{5.00, "5.00", {}},
                                           FuelDeltaCase{5.00, "2.99", 40}, FuelDeltaCase{5.00, "12", 140}, FuelDeltaCase{{}, "19.99", {}},
                                           FuelDeltaCase{0.0, "19.99", {}}));

TEST_F(FuelCorrectionFormTest, GoingBackFromTheConfirmationReturnsToTheForm)
{
    auto cubit = form(5.00);
    // 9 against 5.00 is a change of 80 %, so the question is certain to come up.
    run(cubit->submit(QStringLiteral("9")));
    ASSERT_EQ(cubit->state().status, FuelFormStatus::confirmingLargeDelta);
    cubit->backToEditing();
    EXPECT_EQ(cubit->state().status, FuelFormStatus::editing);
    EXPECT_TRUE(queue().empty());
}

TEST_F(FuelCorrectionFormTest, AnUnavailableReportCarriesNoPriceButKeepsThePreviousOne)
{
    auto cubit = form(5.00);
    cubit->setUnavailable(true);
    // The text is not parsed once the fuel is marked unavailable; otherwise this would end in a
    // format error.
    run(cubit->submit(QStringLiteral("garbage")));
    EXPECT_EQ(cubit->state().status, FuelFormStatus::done);
    const QJsonObject args = queuedArgs();
    EXPECT_EQ(args.value(QStringLiteral("kind")), QStringLiteral("unavailable"));
    // The queued arguments omit the price key entirely, while the local row below has the column
    // as null with its unavailable flag set.
    EXPECT_FALSE(args.contains(QStringLiteral("price")));
    EXPECT_EQ(args.value(QStringLiteral("previousPrice")).toDouble(), 5.00);
    EXPECT_EQ(args.value(QStringLiteral("airportId")), QStringLiteral("KSEA"));
    EXPECT_EQ(args.value(QStringLiteral("fboName")), QStringLiteral("Clay Lacy"));
    EXPECT_EQ(args.value(QStringLiteral("fuelType")), QStringLiteral("100LL"));
    EXPECT_EQ(args.value(QStringLiteral("serviceType")), QStringLiteral("self-serve"));
    const auto stored = rows(QStringLiteral("fuel_price_corrections_cache"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].isNull(QStringLiteral("price")));
    EXPECT_EQ(stored[0].integer(QStringLiteral("unavailable")), 1);
}

// A storage failure shows its message, stores and queues nothing, and a new submit of a large
// change asks again.
TEST_F(FuelCorrectionFormTest, AStorageFailureIsShownAndNothingIsKept)
{
    auto cubit = form(5.00);
    refuseSaves();
    // 8 against 5.00 is a change of 60 %, so the confirmation is passed along to get as far as the
    // save. The refusal hits the insert into the queue, yet the local table must be empty as well:
    // both writes stand or fall together.
    run(cubit->submit(QStringLiteral("8"), true));
    EXPECT_EQ(cubit->state().status, FuelFormStatus::failed);
    EXPECT_EQ(cubit->state().failureMessage, QStringLiteral("Couldn't save your report. Please try again."));
    EXPECT_TRUE(rows(QStringLiteral("fuel_price_corrections_cache")).empty());
    EXPECT_TRUE(queue().empty());

    // The trigger stays in place but fires only while its table has rows, so emptying the table
    // lets inserts through again.
    allowSaves();
    run(cubit->submit(QStringLiteral("8")));
    EXPECT_EQ(cubit->state().status, FuelFormStatus::confirmingLargeDelta);
    run(cubit->submit(QStringLiteral("8"), true));
    EXPECT_EQ(cubit->state().status, FuelFormStatus::done);
}

// The status is set from construction on, and a submit does not move it: 6.45 would be a valid
// price, but neither the table nor the queue receives it.
TEST_F(FuelCorrectionFormTest, APilotWhoIsNotSignedInGetsOnlyThePrompt)
{
    auto cubit = form(std::nullopt, false);
    EXPECT_EQ(cubit->state().status, FuelFormStatus::signInRequired);
    run(cubit->submit(QStringLiteral("6.45")));
    EXPECT_EQ(cubit->state().status, FuelFormStatus::signInRequired);
    EXPECT_TRUE(rows(QStringLiteral("fuel_price_corrections_cache")).empty());
    EXPECT_TRUE(queue().empty());
}

TEST_F(FuelCorrectionFormTest, ChoosingASegmentClearsAShownErrorEvenWhenAlreadyChosen)
{
    auto cubit = form();
    EXPECT_EQ(cubit->state().fuelType, QStringLiteral("100LL"));
    EXPECT_EQ(cubit->state().serviceType, QStringLiteral("self-serve"));
    // Each round first provokes an error, so that its clearing can be seen. The first and third
    // choices set a value that is already in force; a setter that returned early on an unchanged
    // value would leave the error standing.
    for (const auto& choose : std::vector<std::function<void()>>{[&] { cubit->setFuelType(QStringLiteral("100LL")); },
                                                                 [&] { cubit->setServiceType(QStringLiteral("full-serve")); },
                                                                 [&] { cubit->setUnavailable(false); }}) {
        run(cubit->submit(QStringLiteral("x")));
        ASSERT_TRUE(cubit->state().validationError.has_value());
        choose();
        EXPECT_EQ(cubit->state().validationError, std::nullopt);
        EXPECT_EQ(cubit->state().status, FuelFormStatus::editing);
    }
    // The service chosen in the second round must survive the submit and the choice of the third.
    EXPECT_EQ(cubit->state().serviceType, QStringLiteral("full-serve"));
}

} // namespace
} // namespace qm
