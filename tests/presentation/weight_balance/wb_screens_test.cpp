#include "presentation/weight_balance/wb_calculator_screen.h"
#include "presentation/weight_balance/wb_profile_screen.h"

#include "data/share/share_service.h"
#include "data/sync/sync_test_fixture.h"
#include "support/recording_share_sink.h"
#include "presentation/aircraft/form_field.h"
#include "presentation/common/message_area.h"
#include "presentation/weight_balance/weight_balance_bloc.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace qm {
namespace {

using test::waitUntil;

Aircraft wbAircraft()
{
    Aircraft a;
    a.id = QStringLiteral("a1");
    a.tailNumber = QStringLiteral("N734XY");
    a.type = QStringLiteral("C172");
    a.emptyWeightLbs = 1500;
    a.maxGrossWeightLbs = 2550;
    return a;
}

WeightBalanceProfile wbStoredProfile()
{
    WeightBalanceProfile p;
    p.id = QStringLiteral("wb1");
    p.aircraftId = QStringLiteral("a1");
    p.name = QStringLiteral("Normal");
    p.emptyWeightLbs = 1500;
    p.emptyWeightArm = 38;
    p.maxGrossWeightLbs = 2550;
    p.stations = {WBStation{QStringLiteral("Front Seats"), 37, 400, false}, WBStation{QStringLiteral("Fuel"), 48, 0, true}};
    p.envelope = {{1400, 35}, {2600, 35}, {2600, 47}, {1400, 47}};
    return p;
}

// Weight-and-balance screens offline (every read and write through the cache) in a window with a
// message area.
class WBScreensTest : public test::SyncTestFixture {
protected:
    WBScreensTest()
    {
        m_monitor->interfaces = {};
        EXPECT_FALSE(run(m_connectivity->checkConnectivity()));
        m_bloc = std::make_unique<WeightBalanceBloc>(*m_convex, *m_cache, *m_connectivity, m_clock);
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 1400);
        new QVBoxLayout(m_window.get());
        m_messages = new MessageArea(m_window.get());
    }
    ~WBScreensTest() override
    {
        m_window.reset();
        m_bloc->close();
    }
    void show(QWidget* screen)
    {
        m_window->layout()->addWidget(screen);
        m_window->show();
        QCoreApplication::processEvents();
    }
    void waitLoaded(WBStatus status = WBStatus::loaded)
    {
        ASSERT_TRUE(waitUntil([&] { return m_bloc->state().status == status; }));
        QCoreApplication::processEvents();
    }
    template <typename W = QWidget>
    W* child(const QString& name) const
    {
        return m_window->findChild<W*>(name);
    }
    QString text(const QString& name) const
    {
        const QLabel* label = child<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    void type(const QString& key, const QString& value)
    {
        QLineEdit* edit = child<QLineEdit>(key);
        edit->selectAll();
        if (value.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(edit, value);
        }
    }

    std::unique_ptr<WeightBalanceBloc> m_bloc;
    std::unique_ptr<QWidget> m_window;
    MessageArea* m_messages = nullptr;
};

TEST_F(WBScreensTest, ProfileScreenStartsFromTheAircraft)
{
    show(new WBProfileScreen(*m_bloc, wbAircraft()));
    waitLoaded();
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("wb_profile_name"))->text(), QStringLiteral("Normal"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("wb_profile_empty_weight"))->text(), QStringLiteral("1500"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("wb_profile_empty_arm"))->text(), QString());
    EXPECT_TRUE(child(QStringLiteral("wb_no_stations")));
    EXPECT_TRUE(child(QStringLiteral("wb_no_points")));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("wb_open_calculator"))->isEnabled());
}

TEST_F(WBScreensTest, SavingWithoutAnArmIsRefused)
{
    auto* screen = new WBProfileScreen(*m_bloc, wbAircraft());
    show(screen);
    waitLoaded();
    EXPECT_FALSE(screen->saveProfile());
    EXPECT_EQ(m_messages->text(), QStringLiteral("Please fill in all required weight/arm fields"));
    EXPECT_EQ(m_messages->kind(), MessageArea::Kind::error);
    EXPECT_TRUE(queue().empty());
}

TEST_F(WBScreensTest, BlankNameStoresNormalAndShowsSavedWhenDone)
{
    auto* screen = new WBProfileScreen(*m_bloc, wbAircraft());
    show(screen);
    waitLoaded();
    type(QStringLiteral("wb_profile_name"), QString());
    type(QStringLiteral("wb_profile_empty_arm"), QStringLiteral("38"));
    ASSERT_TRUE(screen->saveProfile());
    waitLoaded();
    EXPECT_EQ(m_messages->text(), QStringLiteral("Profile saved"));
    ASSERT_TRUE(m_bloc->state().profile);
    EXPECT_EQ(m_bloc->state().profile->name, QStringLiteral("Normal"));
    EXPECT_EQ(run(m_cache->getCachedWeightBalanceByAircraftId(QStringLiteral("a1")))->name, QStringLiteral("Normal"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("wb_profile_empty_arm"))->text(), QStringLiteral("38.0"));
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("wb_open_calculator"))->isEnabled());
}

TEST_F(WBScreensTest, FailedSaveNeverSaysSaved)
{
    auto* screen = new WBProfileScreen(*m_bloc, wbAircraft());
    show(screen);
    waitLoaded();
    type(QStringLiteral("wb_profile_empty_arm"), QStringLiteral("38"));
    m_cache->setCurrentUser(std::nullopt);
    ASSERT_TRUE(screen->saveProfile());
    waitLoaded(WBStatus::error);
    EXPECT_TRUE(m_messages->text().startsWith(QStringLiteral("Failed to save W&B profile: "))) << m_messages->text().toStdString();
    EXPECT_EQ(m_messages->kind(), MessageArea::Kind::error);
}

TEST_F(WBScreensTest, LoadedStateGivesItsIdAlsoWithEditsPending)
{
    auto* screen = new WBProfileScreen(*m_bloc, wbAircraft());
    show(screen);
    waitLoaded();
    type(QStringLiteral("wb_profile_empty_arm"), QStringLiteral("38"));
    type(QStringLiteral("wb_profile_name"), QStringLiteral("Utility"));
    // A save's answer arriving while the pilot edits: the form keeps the edits, the id is taken.
    WeightBalanceProfile saved = wbStoredProfile();
    m_bloc->emit(m_bloc->state().copyWith({.status = WBStatus::loaded, .profile = saved}));
    EXPECT_EQ(screen->existingId(), QStringLiteral("wb1"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("wb_profile_name"))->text(), QStringLiteral("Utility"));
    ASSERT_TRUE(screen->saveProfile());
    waitLoaded();
    const auto ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].operation, QStringLiteral("update"));
    EXPECT_EQ(ops[0].entityId, QStringLiteral("wb1"));
    EXPECT_EQ(ops[0].data().value(QStringLiteral("name")), QStringLiteral("Utility"));
}

class WBCalculatorTest : public WBScreensTest {
protected:
    void openWithProfile(WBCalculatorScreen::PdfSharer sharer = {})
    {
        run(m_cache->cacheWeightBalance({wbStoredProfile()}));
        show(new WBCalculatorScreen(*m_bloc, wbAircraft(), std::move(sharer)));
        ASSERT_TRUE(waitUntil([&] { return m_bloc->state().status == WBStatus::calculated; }));
        QCoreApplication::processEvents();
    }
};

TEST_F(WBCalculatorTest, NoProfileShowsTheNoticeWithSharingDisabled)
{
    show(new WBCalculatorScreen(*m_bloc, wbAircraft(), {}));
    waitLoaded();
    EXPECT_TRUE(child(QStringLiteral("wb_calculator_no_profile"))->isVisible());
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("key_share_wb_pdf"))->isEnabled());
    EXPECT_EQ(child<QToolButton>(QStringLiteral("key_share_wb_pdf"))->toolTip(), QStringLiteral("Share W&B PDF"));
}

TEST_F(WBCalculatorTest, VerdictFollowsTheLoading)
{
    openWithProfile();
    EXPECT_EQ(text(QStringLiteral("key_wb_result_status")), QStringLiteral("WITHIN LIMITS"));
    EXPECT_EQ(text(QStringLiteral("key_wb_result_weight")), QStringLiteral("1500 lbs"));
    EXPECT_EQ(text(QStringLiteral("key_wb_result_cg")), QStringLiteral("38.00\""));
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("key_share_wb_pdf"))->isEnabled());

    type(QStringLiteral("key_wb_station_0"), QStringLiteral("300"));
    type(QStringLiteral("key_wb_station_1"), QStringLiteral("750"));
    EXPECT_EQ(text(QStringLiteral("key_wb_result_weight")), QStringLiteral("2550 lbs"));
    EXPECT_EQ(text(QStringLiteral("key_wb_result_status")), QStringLiteral("WITHIN LIMITS"));
    EXPECT_FALSE(child(QStringLiteral("wb_over_by")));

    type(QStringLiteral("key_wb_station_1"), QStringLiteral("751"));
    EXPECT_EQ(text(QStringLiteral("key_wb_result_status")), QStringLiteral("OVERWEIGHT"));
    EXPECT_EQ(text(QStringLiteral("wb_over_by")), QStringLiteral("Over by 1 lbs"));
}

TEST_F(WBCalculatorTest, AnEnvelopeWithoutAreaLeavesTheCgUnchecked)
{
    // Three points at one weight: no loading can be inside, so the banner neither passes nor
    // fails the CG; the weight alone still fails.
    WeightBalanceProfile profile = wbStoredProfile();
    profile.envelope = {{2000, 35}, {2000, 40}, {2000, 47}};
    run(m_cache->cacheWeightBalance({profile}));
    show(new WBCalculatorScreen(*m_bloc, wbAircraft(), {}));
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().status == WBStatus::calculated; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(text(QStringLiteral("key_wb_result_status")), QStringLiteral("CG NOT CHECKED"));
    type(QStringLiteral("key_wb_station_1"), QStringLiteral("1200"));
    EXPECT_EQ(text(QStringLiteral("key_wb_result_status")), QStringLiteral("OVERWEIGHT"));
}

TEST_F(WBCalculatorTest, StationFiguresAndLimits)
{
    openWithProfile();
    type(QStringLiteral("key_wb_station_1"), QStringLiteral("240"));
    EXPECT_EQ(text(QStringLiteral("wb_station_gallons_1")), QStringLiteral("40.0 gallons @ 6 lbs/gal"));
    EXPECT_EQ(text(QStringLiteral("wb_station_moment_1")), QStringLiteral("11520"));
    auto* seats = qobject_cast<FormField*>(child<QLineEdit>(QStringLiteral("key_wb_station_0"))->parentWidget());
    ASSERT_TRUE(seats);
    EXPECT_EQ(seats->suffix(), QStringLiteral("max 400"));
    type(QStringLiteral("key_wb_station_0"), QStringLiteral("401"));
    EXPECT_EQ(seats->error(), QStringLiteral("Exceeds max weight"));
    type(QStringLiteral("key_wb_station_0"), QString());
    EXPECT_EQ(m_bloc->state().stationWeights.at(0), 0);
    EXPECT_EQ(seats->error(), QString());
}

TEST_F(WBCalculatorTest, FailedShareShowsTheReason)
{
    int shares = 0;
    openWithProfile([&shares](Aircraft, WeightBalanceProfile, WeightBalanceResult) -> QCoro::Task<void> {
        ++shares;
        throw std::runtime_error("disk full");
        co_return;
    });
    QTest::mouseClick(child<QToolButton>(QStringLiteral("key_share_wb_pdf")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_messages->text().startsWith(QStringLiteral("Could not share the PDF: ")); }));
    EXPECT_EQ(m_messages->text(), QStringLiteral("Could not share the PDF: disk full"));
    EXPECT_EQ(shares, 1);
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("key_share_wb_pdf"))->isEnabled());
}

TEST_F(WBCalculatorTest, ShareButtonHandsThePdfToTheShareSheet)
{
    test::TempDir temp;
    auto sink = std::make_unique<test::RecordingShareSink>();
    test::RecordingShareSink* recorded = sink.get();
    ShareService share(temp.path(), std::move(sink));
    openWithProfile([&share](Aircraft a, WeightBalanceProfile p, WeightBalanceResult r) {
        return WBCalculatorScreen::sharePdfThrough(&share, std::move(a), std::move(p), std::move(r));
    });
    QTest::mouseClick(child<QToolButton>(QStringLiteral("key_share_wb_pdf")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !recorded->shares.empty(); }));
    const ShareContent& content = recorded->shares[0].content;
    EXPECT_EQ(content.subject, QStringLiteral("Weight & Balance N734XY"));
    ASSERT_TRUE(content.file);
    EXPECT_TRUE(content.file->path.endsWith(QStringLiteral("/quillmarsh_wb_N734XY.pdf")));
    EXPECT_EQ(content.file->mimeType, QStringLiteral("application/pdf"));
    EXPECT_TRUE(recorded->shares[0].fileBytes.startsWith("%PDF"));
}

} // namespace
} // namespace qm
