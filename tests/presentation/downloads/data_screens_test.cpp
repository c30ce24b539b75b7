/*
 * Checks what the download screens show for a given DataState, from stale plate states and banner
 * choice to button heights at several window widths. Most tests build a DataState by hand and pass
 * it with a fixed time to a static helper or to render(), then look widgets up by object name and
 * read their text or geometry. The tests with a live bloc take it from DataBlocRig, add events and
 * wait with settle() before they look. Tests that measure shown widgets run the event loop first,
 * because layouts are settled there and not inside render().
 */
#include "presentation/common/message_area.h"
#include "presentation/downloads/background_download_indicator.h"
#include "presentation/downloads/data_management_screen.h"
#include "presentation/downloads/data_set_cards.h"
#include "presentation/downloads/data_status_card.h"
#include "presentation/downloads/data_update_banner.h"
#include "presentation/downloads/map_aviation_data_cta.h"
#include "presentation/settings/us_state_picker_map.h"

#include "data_bloc_rig.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace qm {
namespace {

// One instant in UTC that the rig's clock constant also supplies. Dates below are offsets from it
// and it is passed in as "now", so no expectation depends on the day the tests run.
const QDateTime kScreensNow = QDateTime::fromMSecsSinceEpoch(test::kDataRigNowMs, Qt::UTC);

// Publishes CA, NV and TX under version 2502, each with its own digest. The tests rely on WY and
// ME being absent: they stand for an installed state no longer listed and for a state without
// plates.
PlatesManifest screensPlatesManifest()
{
    PlatesManifest m;
    m.version = QStringLiteral("2502");
    const auto bundle = [](const QString& code, int plates, const QString& sha) {
        PlatesBundleInfo info;
        info.state = code;
        info.filename = code + QStringLiteral("_plates.zip");
        // 5 * 1024 * 1024 is 5,242,880 bytes, which the plates tap test expects to read as "5.0
        // MB". Change the two together.
        info.sizeBytes = 5 * 1024 * 1024;
        info.sha256 = sha;
        // Integer division: 10, 20 and 30 plates give 2, 5 and 7 airports.
        info.airportCount = plates / 4;
        info.plateCount = plates;
        return std::pair{code, info};
    };
    m.bundles = {bundle(QStringLiteral("CA"), 10, QStringLiteral("aa")), bundle(QStringLiteral("NV"), 20, QStringLiteral("bb")),
                 bundle(QStringLiteral("TX"), 30, QStringLiteral("cc"))};
    return m;
}

// A null sha stands for a bundle recorded without a digest; its version is then what decides
// whether it is stale.
PlateStateBundle screensBundle(const QString& code, const QString& version, const QString& sha)
{
    PlateStateBundle b;
    b.state = code;
    b.version = version;
    b.checksum = sha;
    b.downloadedAt = kScreensNow;
    return b;
}

// The cycle starts three days after kScreensNow and runs for 28 days, so it is published but not
// yet in force at the time the screens are given.
DataManifest screensDataManifest(const QString& version)
{
    DataManifest m;
    m.version = version;
    m.effectiveDate = kScreensNow.addDays(3);
    m.expirationDate = kScreensNow.addDays(31);
    return m;
}

TEST(DataStateTest, QueriesAnswerWhatTheScreensShow)
{
    DataState s;
    s.latestPlatesManifest = screensPlatesManifest();
    // CA: same digest in another case, older version: current. TX: no digest, older version: stale.
    // NV: other digest: stale. WY: not published: never stale.
    s.downloadedPlateBundles = {screensBundle(QStringLiteral("CA"), QStringLiteral("2401"), QStringLiteral("AA ")),
                                screensBundle(QStringLiteral("TX"), QStringLiteral("2401"), QString()),
                                screensBundle(QStringLiteral("NV"), QStringLiteral("2502"), QStringLiteral("zz")),
                                screensBundle(QStringLiteral("WY"), QStringLiteral("2401"), QString())};
    // QStringList compares in order: the result follows downloadedPlateBundles, TX before NV,
    // while the summary checked below names the same states alphabetically.
    EXPECT_EQ(s.stalePlateStates(), (QStringList{QStringLiteral("TX"), QStringLiteral("NV")}));
    // The aviation database counts as out of date only when a version is installed as well as the
    // flag set. The charts flag is enough by itself here: no chart version is recorded.
    s.installedData.aviationDataVersion = QStringLiteral("2401");
    s.aviationDataUpdateAvailable = true;
    s.chartsUpdateAvailable = true;
    EXPECT_EQ(DataStatusCard::staleSummary(s), QStringLiteral("Out of date: Aviation database \u2022 Charts \u2022 Plates (NV, TX)"));

    struct Progress {
        double fraction;
        QString text;
    };
    // 0.456 is 45.6 percent and has to round up to 46; cutting off the fraction would give 45. The
    // other two rows pin the ends of the range.
    for (const Progress& p : {Progress{0.456, QStringLiteral("46%")}, Progress{1.0, QStringLiteral("100%")}, Progress{0.0, QStringLiteral("0%")}}) {
        s.downloadProgress = p.fraction;
        EXPECT_EQ(s.formattedProgress(), p.text);
    }
    s.currentDownload = DownloadType::platesState;
    s.currentDownloadState = QStringLiteral("TX");
    EXPECT_EQ(s.currentDownloadName(), QStringLiteral("Plates (TX)"));
    // The download queue is empty here, so isTypeQueued() also answers for the running download,
    // and for plates it compares the state code too. isPlatesStateQueued() below leaves the
    // running one out and is false for the same TX.
    EXPECT_TRUE(s.isTypeQueued(DownloadType::platesState, QStringLiteral("TX")));
    EXPECT_FALSE(s.isTypeQueued(DownloadType::platesState, QStringLiteral("CA")));
    EXPECT_FALSE(s.isPlatesStateQueued(QStringLiteral("TX")));
    // The detail text keeps one decimal. The chip's ring, checked further down, rounds the same
    // 0.996 to 100.
    EXPECT_EQ(BackgroundDownloadIndicator::detailPercent(0.996), QStringLiteral("99.6%"));
    EXPECT_EQ(DataSetCards::formatDate(std::nullopt), QStringLiteral("Unknown"));
    EXPECT_EQ(DataSetCards::formatDate(QDateTime(QDate(2025, 3, 5), QTime(10, 0))), QStringLiteral("2025-03-05"));
    // Chart versions compare as whole numbers, as the repository does.
    EXPECT_TRUE(DataSetCards::chartNewer(QStringLiteral("9"), QStringLiteral("10")));
    // The second version has to be strictly greater to count as newer, so an equal or lower one
    // offers no update. As text, "9" would sort after "10" and the case above would fail.
    EXPECT_FALSE(DataSetCards::chartNewer(QStringLiteral("12"), QStringLiteral("12")));
    EXPECT_FALSE(DataSetCards::chartNewer(QStringLiteral("13"), QStringLiteral("12")));
}

TEST(DataUpdateBannerTest, OneBannerAtATimeInItsOrder)
{
    // Its period contains kScreensNow, from an hour before to 28 days after, so this waiting
    // database is already in force.
    InstalledDataVersion ready;
    ready.version = QStringLiteral("2502");
    ready.effectiveDate = kScreensNow.addSecs(-3600);
    ready.expirationDate = kScreensNow.addDays(28);
    VersionSummary upcoming;
    upcoming.version = QStringLiteral("2503");
    // The one listed cycle starts 47 hours after kScreensNow, so it is still ahead of its
    // effective date when choose() is asked.
    upcoming.effectiveDate = kScreensNow.addSecs(47 * 3600);
    upcoming.expirationDate = kScreensNow.addDays(30);
    AvailableVersionsInfo versions;
    versions.versions = {upcoming};

    struct Case {
        const char* name;
        bool pending;
        bool update;
        bool preRelease;
        bool dismissed;
        DataUpdateBanner::Kind expected;
        // The default lets the rows leave this out; the last row alone passes false.
        bool installed = true;
    };
    using K = DataUpdateBanner::Kind;
    const std::vector<Case> cases{
        {"pending wins over all", true, true, true, false, K::pendingActivation},
        {"update", false, true, false, false, K::updateAvailable},
        {"pre-release brings the update banner first", false, false, true, false, K::updateAvailable},
        {"dismissed update with a pre-release", false, true, true, true, K::preRelease},
        {"dismissed update alone", false, true, false, true, K::none},
        {"nothing", false, false, false, false, K::none},
        // The check compares the latest cycle with "0": with no database there is none to update.
        {"update with no database installed", false, true, false, false, K::none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataState s;
        s.latestDataManifest = screensDataManifest(QStringLiteral("2502"));
        if (c.pending) {
            s.installedData.pendingAviationData = ready;
        }
        s.aviationDataUpdateAvailable = c.update;
        if (c.installed) {
            s.installedData.aviationDataVersion = QStringLiteral("2501");
        }
        s.hasPreReleaseAvailable = c.preRelease;
        // Every row gets the list with 2503, even "nothing", which expects no banner: the list by
        // itself raises none without the pre-release flag.
        s.availableVersions = versions;
        if (c.dismissed) {
            // A dismissal is stored as a version, not as a yes or no. It matches the 2502 of the
            // latest manifest and silences that update, while the pre-release is 2503 and can
            // still be shown.
            s.dismissedBannerVersion = QStringLiteral("2502");
        }
        EXPECT_EQ(DataUpdateBanner::choose(s, kScreensNow), c.expected);
    }
}

// In a 400 px window every banner's title and detail wrap rather than stop mid-word.
TEST(DataUpdateBannerTest, TextsWrapInANarrowWindow)
{
    // Declared before the page, so the page and the banner it owns are destroyed first, while the
    // bloc the banner is attached to still exists.
    test::DataBlocRig rig;
    DataBloc& bloc = rig.make();
    DataState s;
    s.latestDataManifest = screensDataManifest(QStringLiteral("2502"));
    s.installedData.aviationDataVersion = QStringLiteral("2501");
    s.aviationDataUpdateAvailable = true;
    // The state is sent before attach(), and no other follows, so the banner has to take up the
    // state the bloc already holds.
    bloc.emit(s);
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new DataUpdateBanner;
    banner->attach(&bloc);
    column->addWidget(banner);
    // The stretch takes the spare height of the 300 px page. Without it the banner would be pulled
    // tall and a label too short for its text could go unnoticed.
    column->addStretch(1);
    page.resize(400, 300);
    page.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(banner->isVisible());
    for (const char* key : {"data_update_banner_title", "data_update_banner_detail"}) {
        auto* label = banner->findChild<QLabel*>(QString::fromLatin1(key));
        ASSERT_NE(label, nullptr) << key;
        // A label passes in one of two ways: its text fits on one line, or it wraps and is at
        // least as tall as the wrapped text needs at its present width.
        const bool oneLineFits = label->fontMetrics().horizontalAdvance(label->text()) <= label->width();
        const bool wrapsWhole = label->wordWrap() && label->height() >= label->heightForWidth(label->width());
        EXPECT_TRUE(oneLineFits || wrapsWhole) << key << ": " << label->text().toStdString();
    }
}

// Gives each test a shown 900 by 800 window with a message area. The host is declared after the
// rig and so destroyed before it, along with the screens parented to it, which keeps an attached
// screen from outliving its bloc.
class DataScreensTest : public ::testing::Test {
protected:
    DataScreensTest()
    {
        host.resize(900, 800);
        // Owned by the host. The tests do not hand it to a screen, yet the messages of
        // tapPlatesState() are read from it, so both must sit in the same host.
        area = new MessageArea(&host);
        host.show();
    }

    test::DataBlocRig rig;
    QWidget host;
    MessageArea* area;
};

TEST_F(DataScreensTest, ManagementScreenShowsTheQueueAndLocksDeleteAll)
{
    auto* screen = new DataManagementScreen(&host);
    screen->resize(host.size());
    DataState s;
    s.currentDownload = DownloadType::terrainData;
    s.downloadProgress = 0.5;
    // The running terrain download is not part of this list. Two waiting entries therefore give "2
    // more in queue" and two rows.
    s.downloadQueue = {QueuedDownload{QStringLiteral("1"), DownloadType::fboData, std::nullopt, kScreensNow},
                       QueuedDownload{QStringLiteral("2"), DownloadType::platesState, QStringLiteral("TX"), kScreensNow}};
    screen->render(s, kScreensNow);
    auto* count = screen->findChild<QLabel*>(QStringLiteral("data_status_queue_count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("2 more in queue"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("data_status_percent"))->text(), QStringLiteral("50%"));
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("key_data_clear_queue")));
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("key_data_delete_all"))->isEnabled());
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("data_queue_entry")).size(), 2);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("data_status_title"))->text(), QStringLiteral("Downloading Terrain Data"));

    // A progress report redraws the status card only.
    QWidget* aviationCard = screen->findChild<QWidget*>(QStringLiteral("key_data_download_aviation"));
    s.downloadProgress = 0.75;
    screen->render(s, kScreensNow);
    // Compares addresses to show that the button was kept: a rebuilt card would bring a new one.
    // The old pointer is not dereferenced.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("key_data_download_aviation")), aviationCard);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("data_status_percent"))->text(), QStringLiteral("75%"));
}

// A Download pressed halfway down the page rebuilds its card; the page stays where it was rather
// than leaping to the next field that takes the focus.
TEST_F(DataScreensTest, APressedDownloadKeepsThePageWhereItWas)
{
    auto* screen = new DataManagementScreen(&host);
    // At 420 px the page is taller than its view and can scroll, which the check for a bar value
    // above 0 depends on.
    screen->resize(900, 420);
    screen->show();
    host.activateWindow();
    // hasFocus() holds only in the active window, so without this wait the focus check below could
    // fail for reasons outside the screen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    DataState s;
    s.status = DataStatus::success;
    screen->render(s, kScreensNow);
    QCoreApplication::processEvents();
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("data_scroll"));
    ASSERT_TRUE(scroll);
    auto* vfr = screen->findChild<QPushButton*>(QStringLiteral("key_data_download_vfr"));
    ASSERT_TRUE(vfr);
    scroll->ensureWidgetVisible(vfr);
    vfr->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(vfr->hasFocus());
    const int before = scroll->verticalScrollBar()->value();
    // From the top of the page there would be no scrolled position to lose, and the final
    // comparison would prove little.
    ASSERT_GT(before, 0);

    s.currentDownload = DownloadType::vfrCharts;
    screen->render(s, kScreensNow);
    // Rebuilt cards are laid out and focus effects play out through the event loop; reading the
    // bar straight after render() could miss a jump.
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), before);
}

TEST_F(DataScreensTest, TheStatusCardNeverCallsMissingDataUpToDate)
{
    auto* screen = new DataManagementScreen(&host);
    screen->resize(host.size());
    // Looks the label up on each call, since render() may replace the status card and leave a
    // stored pointer dangling.
    const auto title = [&] { return screen->findChild<QLabel*>(QStringLiteral("data_status_title"))->text(); };
    DataState s;
    s.status = DataStatus::success;
    screen->render(s, kScreensNow);
    EXPECT_EQ(title(), QStringLiteral("No data installed"));
    s.installedData.aviationDataVersion = QStringLiteral("2401");
    screen->render(s, kScreensNow);
    EXPECT_EQ(title(), QStringLiteral("Data is up to date"));
    // Clears the aviation version again, so the WY plate bundle is the one thing installed and
    // must be enough to avoid "No data installed".
    s.installedData = {};
    s.downloadedPlateBundles = {screensBundle(QStringLiteral("WY"), QStringLiteral("2401"), QString())};
    screen->render(s, kScreensNow);
    EXPECT_EQ(title(), QStringLiteral("Data is up to date"));
}

TEST_F(DataScreensTest, ThePlatesCardStopsCheckingOnceTheHostHasAnsweredWithNone)
{
    auto* screen = new DataManagementScreen(&host);
    screen->resize(host.size());
    DataState s;
    screen->render(s, kScreensNow);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("data_plates_checking")));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("data_plates_none")));

    // The manifest is still empty, but the check has now ended. This flag is what tells "not
    // answered yet" from "answered with none".
    s.platesManifestChecked = true;
    screen->render(s, kScreensNow);
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("data_plates_checking"))) << "no spinner without end";
    auto* none = screen->findChild<QLabel*>(QStringLiteral("data_plates_none_text"));
    ASSERT_TRUE(none);
    // The screen is not shown in this test, so isVisible() would be false for any of its children;
    // isHidden() asks about the label's own setting.
    EXPECT_FALSE(none->isHidden());
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("data_plates_check_again")));

    s.latestPlatesManifest = screensPlatesManifest();
    screen->render(s, kScreensNow);
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("data_plates_none")));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("key_plates_view_toggle")));
}

// The update check compares the latest cycle with "0" while no database is installed: the
// screen offers a download then, and an update only of a database the pilot has.
TEST_F(DataScreensTest, AnAviationUpdateIsOfferedOnlyForAnInstalledDatabase)
{
    auto* screen = new DataManagementScreen(&host);
    screen->resize(host.size());
    // A missing label reads as an empty string, so the check that "Out of date" is absent holds
    // whether the line is left out or says something else.
    const auto text = [&](const char* key) {
        auto* label = screen->findChild<QLabel*>(QString::fromLatin1(key));
        return label ? label->text() : QString();
    };
    const auto button = [&] {
        auto* b = screen->findChild<QPushButton*>(QStringLiteral("key_data_download_aviation"));
        return b ? b->text() : QString();
    };
    DataState s;
    s.status = DataStatus::success;
    s.aviationDataUpdateAvailable = true;
    screen->render(s, kScreensNow);
    // The raw flag is set, yet anyUpdateAvailable() is false because no aviation version is
    // installed. Code that reads aviationDataUpdateAvailable directly needs the same condition.
    EXPECT_FALSE(s.anyUpdateAvailable());
    EXPECT_EQ(text("data_status_title"), QStringLiteral("No data installed"));
    EXPECT_FALSE(text("data_status_line").contains(QStringLiteral("Out of date")));
    EXPECT_EQ(button(), QStringLiteral("Download"));

    s.installedData.aviationDataVersion = QStringLiteral("2401");
    screen->render(s, kScreensNow);
    EXPECT_EQ(text("data_status_title"), QStringLiteral("Updates available"));
    EXPECT_EQ(text("data_status_line"), QStringLiteral("Out of date: Aviation database"));
    EXPECT_EQ(button(), QStringLiteral("Update"));
}

TEST_F(DataScreensTest, PlatesMapTapsAndUnlistedInstalledStates)
{
    DataBloc& bloc = rig.make();
    auto* screen = new DataManagementScreen(&host);
    screen->attach(&bloc);
    // No load event is added here: attaching the screen sets the loading off.
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::success; }));
    // The attached screen follows the bloc, so a late server answer could draw over the state
    // rendered by hand below.
    rig.server.waitUntilQuiet();
    DataState s = bloc.state();
    s.latestPlatesManifest = screensPlatesManifest();
    s.downloadQueue = {QueuedDownload{QStringLiteral("1"), DownloadType::platesState, QStringLiteral("TX"), kScreensNow}};
    s.downloadedPlateBundles = {screensBundle(QStringLiteral("WY"), QStringLiteral("2401"), QString())};
    screen->render(s, kScreensNow);
    // An installed state the manifest no longer lists keeps a row with its delete button.
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("key_data_plate_delete_WY")));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("key_data_plate_download_CA")));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("data_plate_queued_TX")));

    // The TX entry is in the rendered copy and was not queued in the bloc, so the tap is judged by
    // what the screen last drew. Waiting in the queue is enough for "already downloading".
    screen->tapPlatesState(QStringLiteral("TX"));
    EXPECT_EQ(area->text(), QStringLiteral("TX plates already downloading"));
    screen->tapPlatesState(QStringLiteral("ME"));
    EXPECT_EQ(area->text(), QStringLiteral("No plates published for ME"));
    // Drops the states recorded so far, so a match below must come from the CA tap.
    rig.states.clear();
    screen->tapPlatesState(QStringLiteral("CA"));
    EXPECT_EQ(area->text(), QStringLiteral("Downloading CA plates (5.0 MB)\u2026"));
    // Searches every recorded state and not just the last: once CA moves from the queue to the
    // running download, isPlatesStateQueued() is false again.
    EXPECT_TRUE(std::any_of(rig.states.begin(), rig.states.end(),
                            [](const DataState& st) { return st.isPlatesStateQueued(QStringLiteral("CA")); }));
}

TEST_F(DataScreensTest, PlatesMapFitsItsShapeAndItsLegendWrapsInANarrowWindow)
{
    host.resize(400, 800);
    auto* screen = new DataManagementScreen(&host);
    screen->resize(host.size());
    DataState s;
    s.status = DataStatus::success;
    s.latestPlatesManifest = screensPlatesManifest();
    // Set before the first render, so that the map is there to be measured.
    screen->setShowPlatesMap(true);
    screen->render(s, kScreensNow);
    screen->show();
    QCoreApplication::processEvents();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The map is as tall as its shape at the card's width: no blank band under it.
    QWidget* map = screen->platesMap();
    ASSERT_TRUE(map);
    // One pixel of slack allows for rounding between the map's width and height.
    EXPECT_NEAR(map->height(), map->heightForWidth(map->width()), 1);
    auto* legend = screen->findChild<QWidget*>(QStringLiteral("data_plates_legend"));
    ASSERT_TRUE(legend);
    const QList<QWidget*> entries = legend->findChildren<QWidget*>(QStringLiteral("data_plates_legend_entry"));
    ASSERT_EQ(entries.size(), 5);
    // The list scrolls up and down, so only the sides must hold the legend.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Entries sit in nested widgets, so positions are converted to the screen's coordinates
        // before they are compared with its width.
        const int left = entries[i]->mapTo(screen, QPoint(0, 0)).x();
        EXPECT_GE(left, 0) << i;
        EXPECT_LE(left + entries[i]->width(), screen->width()) << i;
        EXPECT_GE(entries[i]->width(), entries[i]->sizeHint().width()) << i;
        // With j below i each pair is tested once: five entries make ten pairs.
        for (qsizetype j = 0; j < i; ++j) {
            EXPECT_FALSE(entries[i]->geometry().intersects(entries[j]->geometry())) << i << " overlaps " << j;
        }
    }
}

// The scroll area gives the long list the height its wrapped texts need at the window's width:
// no card's button is squeezed below its own height and no label is cut, from 400 px up.
TEST_F(DataScreensTest, EveryButtonKeepsItsHeightAtEveryWidth)
{
    DataState nothing;
    nothing.status = DataStatus::success;
    DataState offered = nothing;
    offered.latestPlatesManifest = screensPlatesManifest();
    offered.latestDataManifest = screensDataManifest(QStringLiteral("2502"));
    offered.installedData.aviationDataVersion = QStringLiteral("2501");
    offered.aviationDataUpdateAvailable = true;
    // A running download with another queued brings out the status card's progress and queue
    // controls, so their buttons and labels are measured too.
    offered.currentDownload = DownloadType::terrainData;
    offered.downloadProgress = 0.4;
    offered.downloadQueue = {QueuedDownload{QStringLiteral("1"), DownloadType::ifrLowCharts, std::nullopt, kScreensNow}};
    const struct {
        const char* name;
        DataState state;
    } cases[] = {{"nothing installed", nothing}, {"update offered, one downloading", offered}};
    for (const auto& c : cases) {
        for (const QSize size : {QSize(400, 800), QSize(700, 800), QSize(1280, 800), QSize(1600, 900)}) {
            host.resize(size);
            // Each of the eight combinations of state and size gets a new screen, so no layout
            // carries over from the width before.
            auto* screen = new DataManagementScreen(&host);
            screen->setGeometry(host.rect());
            screen->render(c.state, kScreensNow);
            screen->show();
            // The new cards' sizes travel up the nested layouts one posted request at a time.
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            const QString where = QStringLiteral("%1 at %2 px").arg(QString::fromLatin1(c.name)).arg(size.width());
            const QList<QPushButton*> buttons = screen->findChildren<QPushButton*>();
            // Guards the loop below, which would pass without checking anything if the lookup
            // found no buttons.
            ASSERT_GT(buttons.size(), 5) << where.toStdString();
            for (QPushButton* button : buttons) {
                if (!button->isVisibleTo(screen)) {
                    continue;
                }
                EXPECT_GE(button->height(), button->sizeHint().height())
                    << where.toStdString() << ": " << button->objectName().toStdString() << " \"" << button->text().toStdString() << "\"";
            }
            for (QLabel* label : screen->findChildren<QLabel*>()) {
                // Hidden labels may have no layout yet, and empty or picture labels have no text
                // to cut.
                if (!label->isVisibleTo(screen) || label->text().isEmpty() || !label->pixmap().isNull()) {
                    continue;
                }
                const bool oneLineFits = label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
                const bool wrapsWhole = label->wordWrap() && label->height() >= label->heightForWidth(label->width());
                EXPECT_TRUE(oneLineFits || wrapsWhole) << where.toStdString() << ": " << label->text().toStdString();
            }
            delete screen;
        }
    }
}

TEST_F(DataScreensTest, TheChipShowsRoundedProgressAndTheCardHidesWhileLoading)
{
    DataBloc& bloc = rig.make();
    // Chip and card are locals parented to the host. They are destroyed when the test body ends,
    // before the host, and take themselves off its child list, so they are not deleted twice.
    BackgroundDownloadIndicator chip(&host);
    MapAviationDataCta cta(&host);
    chip.attach(&bloc);
    cta.attach(&bloc);
    EXPECT_FALSE(cta.wanted()) << "the installed record is not loaded yet";
    bloc.add(LoadInstalledData{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::success; }));
    EXPECT_TRUE(cta.wanted());
    bloc.add(EnqueueDownload{DownloadType::terrainData, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
    EXPECT_FALSE(cta.wanted());
    EXPECT_EQ(chip.labelText(), QStringLiteral("Terrain Data"));
    rig.downloader.setProgress(*bloc.activeTaskId(), 0.996);
    // The exact comparison works because the fraction has to arrive unchanged; rounding belongs to
    // the texts. 0.996 shows as 100 in the ring while the status still says "Downloading...".
    ASSERT_TRUE(rig.settle([&] { return chip.progress() == 0.996; }));
    EXPECT_EQ(chip.ringText(), QStringLiteral("100"));
    EXPECT_EQ(chip.statusText(), QStringLiteral("Downloading..."));
    QTest::mouseClick(chip.findChild<QWidget*>(QStringLiteral("download_indicator_cancel")), Qt::LeftButton);
    // Checked without settle(): the cancel has to reach the bloc's state and hide the chip within
    // the click itself.
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
    EXPECT_FALSE(chip.isVisible());
}

// The data screen covers the map while the data arrives: the card must not come back with it.
TEST_F(DataScreensTest, TheCardStaysHiddenWhenTheStateChangesWhileTheMapIsCovered)
{
    DataBloc& bloc = rig.make();
    auto* map = new QWidget(&host);
    map->resize(host.size());
    map->show();
    auto* cta = new MapAviationDataCta(map);
    cta->attach(&bloc);
    bloc.add(LoadInstalledData{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::success; }));
    ASSERT_TRUE(cta->isVisible());
    // Hiding the map makes the card invisible without marking it hidden itself. If the card took
    // isVisible() being false as already hidden, it would return with the map, so the state change
    // has to hide it explicitly.
    map->hide();
    bloc.add(EnqueueDownload{DownloadType::terrainData, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
    map->show();
    EXPECT_FALSE(cta->isVisible()) << "nothing calls for the card any more";
}

} // namespace
} // namespace qm
