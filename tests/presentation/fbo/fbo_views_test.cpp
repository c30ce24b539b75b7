/*
 * Exercises the FBO card, the price summary and the price report sheet as a user would, with mouse
 * and key events, and checks what they show, launch, hand back and queue. The fixture keeps one
 * visible window as the parent of cards and sheets, and the tests look up the widgets inside it by
 * object name. Taps on a card end up in the fixture's list of reported prices or in its recording
 * launcher. The sheet is driven through a task that stays pending until the sheet closes, so a
 * test clicks first and then waits for the result; a submitted price is read back from the sync
 * queue.
 */
#include "presentation/fbo/fbo_info_card.h"
#include "presentation/fbo/fuel_price_correction_sheet.h"
#include "presentation/fbo/fuel_price_summary.h"
#include "presentation/fbo/price_provenance_chip.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/fbo/fbo_test_rig.h"
#include "support/recording_url_launcher.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

// 86,400,000 ms, typed as 64 bits so that multiplying by a day count stays in 64 bits.
constexpr qint64 kFboViewsDayMs = 24LL * 3600 * 1000;

// The repository lives in the base class and is therefore destroyed after m_window, so a sheet
// that is a child of the window never outlives the repository it was given.
class FboViewsTest : public test::FboTestRig {
protected:
    FboViewsTest()
    {
        // The window must really be shown: in Qt a child reports isVisible() as true only when its
        // ancestors are visible too, and several tests rely on that.
        m_window.resize(900, 800);
        m_window.show();
    }
    ~FboViewsTest() override
    {
        // A sheet still open is dismissed, so its awaiting task completes.
        if (auto* sheet = m_window.findChild<AdaptiveSheet*>()) {
            sheet->dismiss();
        }
        // Waiting here, in the destructor's body, lets the sheet disappear while the window and
        // the repository still exist; once the body ends the members are torn down.
        test::waitUntil([this] { return m_window.findChild<AdaptiveSheet*>() == nullptr; }, 3000);
    }

    // Builds one price row dated relative to m_clock, the same clock the card gets its current
    // time from, so ages are predictable. A daysAgo of 10 gives now minus 864,000,000 ms; 0 means
    // observed right now, and an empty value leaves observedAt unset.
    FuelPrice price(const QString& fuel, std::optional<double> value, const QString& service, FuelPriceSource source, std::optional<qint64> daysAgo)
    {
        FuelPrice p;
        p.fuelType = fuel;
        p.price = value;
        p.serviceType = service;
        p.source = source;
        if (daysAgo) {
            p.observedAt = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs() - *daysAgo * kFboViewsDayMs, Qt::UTC);
        }
        return p;
    }

    // An FBO with its contacts and rating filled in. The id 3 and the position of each price make
    // up the row names the tests look for: key_fbo_price_3_0 is the pending row, _1 the pilot's
    // and _2 the one without a price, so reordering the list breaks those lookups.
    Fbo fullFbo()
    {
        Fbo fbo;
        fbo.id = 3;
        fbo.airportId = QStringLiteral("KBFI");
        fbo.name = QStringLiteral("Modern Aviation");
        fbo.website = QStringLiteral("modernaviation.com");
        fbo.phone = QStringLiteral("(206) 555-0100");
        fbo.email = QStringLiteral("ops@example.com");
        fbo.ratingScore = 4.5;
        fbo.ratingCount = 12;
        fbo.fuelPrices = {price(QStringLiteral("100LL"), 6.10, QStringLiteral("self-serve"), FuelPriceSource::pendingLocal, 0),
                          price(QStringLiteral("JET-A"), 5.00, QStringLiteral("full-serve"), FuelPriceSource::pilot, 10),
                          price(QStringLiteral("MOGAS"), std::nullopt, QStringLiteral("self-serve"), FuelPriceSource::airnav, {})};
        return fbo;
    }

    // The window owns the card, so the returned pointer needs no delete. The callback stores its
    // argument unchanged: the tapped row's price, or nullopt when the report button was used.
    FboInfoCard* card(const Fbo& fbo)
    {
        auto* card = new FboInfoCard(fbo, [this](std::optional<FuelPrice> p) { m_reported.push_back(p); }, m_launcher, m_clock.now(), &m_window);
        card->setGeometry(0, 0, 420, 600);
        card->show();
        return card;
    }

    // Searches the window's descendants at any depth and returns null when no widget has both this
    // name and this type, so a null result also serves as proof that something was not built.
    template <typename T>
    T* find(const QString& name)
    {
        return m_window.findChild<T*>(name);
    }

    // Opens the report sheet as the airport screen does and waits for its form.
    QCoro::Task<std::optional<bool>> openSheet(std::optional<FuelPrice> tapped, bool signedIn = true)
    {
        // The task is deliberately not awaited: it completes when the sheet closes, which the test
        // has yet to bring about. Awaiting it here would block before the test could click
        // anything.
        auto task = FuelPriceCorrectionSheet::show(&m_window, m_repository, QStringLiteral("KBFI"), std::move(tapped),
                                                   QStringLiteral("Modern Aviation"), signedIn);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return the task.
        EXPECT_TRUE(test::waitUntil([this] { return find<QWidget>(QStringLiteral("fuel_correction_sheet")) != nullptr; }, 3000));
        return task;
    }

    // Reads the chosen segment from the cells' dynamic properties and returns its value, or a null
    // string when no cell of the group is selected. The underscore after the group keeps out
    // buttons whose names merely begin with the same letters.
    QString selected(const QString& group)
    {
        for (auto* cell : m_window.findChildren<QPushButton*>()) {
            if (cell->objectName().startsWith(group + QLatin1Char('_')) && cell->property("qmSelected").toBool()) {
                return cell->property("qmValue").toString();
            }
        }
        return QString();
    }

    QWidget m_window;
    test::RecordingUrlLauncher m_launcher;
    std::vector<std::optional<FuelPrice>> m_reported;
};

// Row names keep the index from the unfiltered price list, so leaving out row 2 does not renumber
// the others.
TEST_F(FboViewsTest, TheCardShowsPricesWithTheirProvenanceAndHandsTheTappedRowOn)
{
    card(fullFbo());
    EXPECT_EQ(find<QLabel>(QStringLiteral("fbo_rating"))->text(), QStringLiteral("4.5 (12)"));
    // The row without a price is left out.
    EXPECT_EQ(find<QWidget>(QStringLiteral("key_fbo_price_3_2")), nullptr);
    auto* pending = find<QWidget>(QStringLiteral("key_fbo_price_3_0"));
    auto* pilot = find<QWidget>(QStringLiteral("key_fbo_price_3_1"));
    ASSERT_TRUE(pending && pilot);
    auto* pendingChip = pending->findChild<PriceProvenanceChip*>();
    auto* pilotChip = pilot->findChild<PriceProvenanceChip*>();
    ASSERT_TRUE(pendingChip && pilotChip);
    EXPECT_EQ(pendingChip->chipText(), QStringLiteral("Pending"));
    EXPECT_EQ(pendingChip->ageText(), QString());
    EXPECT_EQ(pilotChip->chipText(), QStringLiteral("Pilot"));
    // Ages are given in whole weeks here: ten days hold one full week.
    EXPECT_EQ(pilotChip->ageText(), QStringLiteral("1w ago"));
    // The card turns the stored code JET-A into a display name, whereas the sheet's fixed fuel
    // label shows the code as it is.
    EXPECT_EQ(pilot->findChild<QLabel*>(QStringLiteral("fbo_price_type"))->text(), QStringLiteral("Jet-A"));
    EXPECT_EQ(pilot->findChild<QLabel*>(QStringLiteral("fbo_price_service"))->text(), QStringLiteral("Full-Serve"));
    EXPECT_EQ(pilot->findChild<QLabel*>(QStringLiteral("fbo_price_value"))->text(), QStringLiteral("$5.00"));

    // The two clicks are recorded in order: the row passes on its own price, the report button
    // passes nullopt, which opens a new report.
    QTest::mouseClick(pilot, Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_fbo_report_3")), Qt::LeftButton);
    ASSERT_EQ(m_reported.size(), 2u);
    EXPECT_EQ(m_reported[0], fullFbo().fuelPrices[1]);
    EXPECT_EQ(m_reported[1], std::nullopt);
}

// The one price has no value, so the whole fuel table goes, not just its row, and the report
// button with it. The count is left unset, which drops the bracketed part: 4 reads "4.0" where the
// full FBO reads "4.5 (12)".
TEST_F(FboViewsTest, AMinimalFboShowsOnlyItsHeaderAndARatingWithoutCountHasOneDecimal)
{
    Fbo fbo;
    fbo.id = 9;
    fbo.name = QStringLiteral("Harvey Field");
    fbo.ratingScore = 4;
    fbo.fuelPrices = {price(QStringLiteral("100LL"), std::nullopt, QStringLiteral("self-serve"), FuelPriceSource::airnav, {})};
    card(fbo);
    EXPECT_EQ(find<QLabel>(QStringLiteral("fbo_rating"))->text(), QStringLiteral("4.0"));
    for (const char* absent : {"fbo_fuel_table", "fbo_contacts", "fbo_services", "fbo_certifications", "fbo_brand", "key_fbo_report_9"}) {
        EXPECT_EQ(find<QWidget>(QString::fromLatin1(absent)), nullptr) << absent;
    }
}

TEST_F(FboViewsTest, ContactChipsOpenTheirLinksAWebsiteWithoutSchemeOverHttps)
{
    card(fullFbo());
    QTest::mouseClick(find<QWidget>(QStringLiteral("key_fbo_website_3")), Qt::LeftButton);
    QTest::mouseClick(find<QWidget>(QStringLiteral("key_fbo_phone_3")), Qt::LeftButton);
    QTest::mouseClick(find<QWidget>(QStringLiteral("key_fbo_email_3")), Qt::LeftButton);
    // The phone number goes into the link exactly as stored, with its brackets and spaces; the
    // website gains a scheme.
    EXPECT_EQ(m_launcher.launched, (QStringList{QStringLiteral("https://modernaviation.com"), QStringLiteral("tel:(206) 555-0100"),
                                                QStringLiteral("mailto:ops@example.com")}));
}

// One link and whether it should open. The flag is checked twice, against the return value and
// against the number of links the launcher received.
struct FboLinkCase {
    const char* link;
    bool opens;
};

// GoogleTest finds this by argument-dependent lookup and prints the link in failure messages
// instead of the struct's raw bytes.
void PrintTo(const FboLinkCase& c, std::ostream* os) { *os << c.link; }

// launchContact is static and takes its launcher as an argument, so these cases need neither the
// window nor the repository.
class FboContactLinkTest : public ::testing::TestWithParam<FboLinkCase> {};

// Directory text opens only web, phone and mail links.
TEST_P(FboContactLinkTest, OnlyWebPhoneAndMailLinksOpen)
{
    test::RecordingUrlLauncher launcher;
    EXPECT_EQ(FboInfoCard::launchContact(launcher, QString::fromUtf8(GetParam().link)), GetParam().opens);
    EXPECT_EQ(launcher.launched.size(), GetParam().opens ? 1 : 0);
}

// The upper-case HTTP case pins down that the scheme is compared without regard to case.
INSTANTIATE_TEST_SUITE_P(Cases, FboContactLinkTest,
                         ::testing::Values(FboLinkCase{"https://example.com/fuel", true}, FboLinkCase{"HTTP://example.com", true},
                                           FboLinkCase{"tel:+1 206 555 0100", true}, FboLinkCase{"mailto:ops@example.com", true},
                                           FboLinkCase{"file:///C:/Windows/System32/calc.exe", false}, FboLinkCase{"javascript:alert(1)", false},
                                           FboLinkCase{"smb://server/share", false}, FboLinkCase{"ms-settings:privacy", false},
                                           FboLinkCase{"", false}));

// A phone link has an accepted scheme, so the false result here comes from the launcher's refusal
// and not from the scheme check.
TEST_F(FboViewsTest, ARefusingLauncherOpensNothing)
{
    m_launcher.refuse = true;
    EXPECT_FALSE(FboInfoCard::launchContact(m_launcher, FboInfoCard::phoneLink(QStringLiteral("206 555 0100"))));
    EXPECT_TRUE(m_launcher.launched.isEmpty());
}

// The first argument is the 100LL price and the second the Jet A price. A missing one creates no
// widget at all, and 6.5 is padded to two decimals.
TEST_F(FboViewsTest, TheSummaryShowsOnlyThePricesItHas)
{
    FuelPriceSummary none(std::nullopt, std::nullopt);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.findChild<QWidget*>(QStringLiteral("fuel_price_summary_100ll")), nullptr);
    FuelPriceSummary jetOnly(std::nullopt, 6.5);
    EXPECT_EQ(jetOnly.findChild<QWidget*>(QStringLiteral("fuel_price_summary_100ll")), nullptr);
    EXPECT_EQ(jetOnly.findChild<QLabel*>(QStringLiteral("fuel_price_summary_jet_a_price"))->text(), QStringLiteral("$6.50"));
}

// The sheet is left open on purpose; the fixture's destructor dismisses it.
TEST_F(FboViewsTest, ReportAPriceOpensANewReportOn100llSelfServeWithAnEmptyField)
{
    auto closed = openSheet(std::nullopt);
    EXPECT_EQ(selected(QStringLiteral("key_fuel_correction_fuel")), QStringLiteral("100LL"));
    EXPECT_EQ(selected(QStringLiteral("key_fuel_correction_service")), QStringLiteral("self-serve"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("key_fuel_correction_price"))->text(), QString());
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_fuel_correction_fuel_fixed")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_fuel_correction_current")), nullptr);
}

TEST_F(FboViewsTest, ATappedRowFixesItsFuelFillsItsPriceAndClosesWithTrueOnceStored)
{
    // Eight days old, which the sheet words as "1w ago", since eight days hold one full week.
    auto closed = openSheet(price(QStringLiteral("JET-A"), 5.0, QStringLiteral("full-serve"), FuelPriceSource::airnav, 8));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_fuel_correction_fuel_fixed"))->text(), QStringLiteral("JET-A"));
    EXPECT_EQ(selected(QStringLiteral("key_fuel_correction_service")), QStringLiteral("full-serve"));
    auto* field = find<QLineEdit>(QStringLiteral("key_fuel_correction_price"));
    EXPECT_EQ(field->text(), QStringLiteral("5.00"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_fuel_correction_current"))->text(), QStringLiteral("Currently $5.00 · updated 1w ago"));

    // Typed letters and signs are dropped.
    field->clear();
    // Sends one key event per character: of the seven keys "$", "a" and "x" are refused, which
    // leaves 5.25.
    QTest::keyClicks(field, QStringLiteral("$5a.2x5"));
    EXPECT_EQ(field->text(), QStringLiteral("5.25"));
    // 5.25 is 5 % above the current 5.00, well under the 40 % limit, so the submit stores at once
    // without a confirmation step.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_fuel_correction_submit")), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&closed] { return closed.isReady(); }, 5000));
    EXPECT_EQ(QCoro::waitFor(std::move(closed)), std::optional<bool>(true));
    EXPECT_EQ(queuedArgs().value(QStringLiteral("price")).toDouble(), 5.25);
    EXPECT_EQ(queuedArgs().value(QStringLiteral("fuelType")), QStringLiteral("JET-A"));
}

TEST_F(FboViewsTest, TheFormShowsErrorsTheConfirmationAndHidesThePriceWhenUnavailable)
{
    auto closed = openSheet(price(QStringLiteral("100LL"), 5.0, QStringLiteral("self-serve"), FuelPriceSource::airnav, 1));
    auto* field = find<QLineEdit>(QStringLiteral("key_fuel_correction_price"));
    // 25 parses as a number but lies above the $20.00 limit, so the range message is expected.
    // Return submits just as the button does.
    field->setText(QStringLiteral("25"));
    QTest::keyClick(field, Qt::Key_Return);
    auto* error = find<QLabel>(QStringLiteral("key_fuel_correction_price_error"));
    EXPECT_TRUE(test::waitUntil([error] { return error->isVisible(); }, 3000));
    EXPECT_EQ(error->text(), QStringLiteral("Enter a price between $1.00 and $20.00"));

    // The change is 2.01 / 5.00 = 40.2 %, just over the limit, and the text shows it as 40 %.
    field->setText(QStringLiteral("7.01"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_fuel_correction_submit")), Qt::LeftButton);
    auto* confirm = find<QLabel>(QStringLiteral("key_fuel_correction_confirm_text"));
    EXPECT_TRUE(test::waitUntil([confirm] { return confirm->isVisible(); }, 3000));
    EXPECT_EQ(confirm->text(), QStringLiteral("That's 40% different from the current price. Double-check the pump or sign and confirm."));
    // Going back and ticking the box take effect within the click itself, so unlike the submits
    // above they need no wait.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_fuel_correction_go_back")), Qt::LeftButton);
    EXPECT_TRUE(field->isVisible());

    QTest::mouseClick(find<QCheckBox>(QStringLiteral("key_fuel_correction_unavailable")), Qt::LeftButton);
    EXPECT_FALSE(field->isVisible());
}

// The form's fields are built even for a signed-out pilot and merely hidden, so the price field is
// found and can be asked for its visibility. The sheet closes with an explicit false, as opposed
// to the true of a stored report.
TEST_F(FboViewsTest, APilotWhoIsNotSignedInSeesThePromptWhoseSignInClosesWithFalse)
{
    auto closed = openSheet(std::nullopt, false);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("key_fuel_correction_sign_in_text"))->isVisible());
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("key_fuel_correction_price"))->isVisible());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_fuel_correction_sign_in")), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&closed] { return closed.isReady(); }, 5000));
    EXPECT_EQ(QCoro::waitFor(std::move(closed)), std::optional<bool>(false));
    EXPECT_TRUE(queue().empty());
}

} // namespace
} // namespace qm
