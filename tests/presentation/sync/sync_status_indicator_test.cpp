/*
 * Checks the sync badge and its details sheet by putting states into a SyncBloc and reading the
 * widgets back by object name. A state given to emit() reaches the badge without the sync service,
 * while the first test and the one for the sync button also go through the service and its queue.
 * The sheet is opened by a click on the badge and has to be gone before another is opened, because
 * the lookup takes whichever sheet it finds. The last test asks the presentation lookup directly,
 * with no widgets.
 */
#include "presentation/sync/sync_status_indicator.h"

#include "data/sync/sync_test_fixture.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/sync/sync_status_presentation.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace qm {
namespace {

// A desktop window with the badge at the end of its bottom bar, over a holder whose state each
// test sets.
class SyncStatusIndicatorTest : public test::SyncTestFixture {
protected:
    SyncStatusIndicatorTest() : m_bloc(*m_sync, *m_connectivity, *m_cache)
    {
        auto* column = new QVBoxLayout(&m_window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(new SyncStatusIndicator(m_bloc));
        // Until this call the row belongs to no widget. Adding it to the window's layout makes
        // m_window the badge's parent, so that findChild can reach the badge and the window
        // deletes it.
        column->addLayout(row);
        m_window.resize(800, 600);
        m_window.show();
    }
    ~SyncStatusIndicatorTest() override { m_bloc.close(); }

    SyncStatusIndicator* indicator() { return m_window.findChild<SyncStatusIndicator*>(QStringLiteral("sync_status_indicator")); }
    CircularProgressIndicator* spinner() { return m_window.findChild<CircularProgressIndicator*>(QStringLiteral("sync_status_spinner")); }
    AdaptiveSheet* sheet() { return m_window.findChild<AdaptiveSheet*>(); }
    // A label that does not exist reads as an empty string, so a table row can expect "no such
    // line" without a null check of its own.
    QString text(const char* name)
    {
        auto* label = m_window.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    QPushButton* syncNowButton() { return m_window.findChild<QPushButton*>(QStringLiteral("sync_details_sync_now")); }

    // Opens the details with a click on the badge.
    AdaptiveSheet* openDetails(const SyncState& state)
    {
        // The state must be an initialised one, since the badge stays hidden otherwise and the
        // click would have no target.
        m_bloc.emit(state);
        QTest::mouseClick(indicator(), Qt::LeftButton);
        return sheet();
    }
    void closeDetails()
    {
        // With no sheet open this only confirms that there is none.
        if (auto* open = sheet()) {
            open->dismiss();
        }
        EXPECT_TRUE(waitForSheetGone());
    }
    // A closed sheet deletes itself later; outside an event loop that needs asking.
    bool waitForSheetGone()
    {
        return test::waitUntil([this] {
            // Repeated on each poll, because the sheet may ask for its deletion only in a later
            // round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet() == nullptr;
        });
    }

    SyncBloc m_bloc;
    // Declared after m_bloc and so destroyed before it: the badge goes while the holder it refers
    // to still exists.
    QWidget m_window;
};

TEST_F(SyncStatusIndicatorTest, ShowsNothingBeforeTheHolderHasReadTheQueue)
{
    ASSERT_NE(indicator(), nullptr);
    // The status already reads synced before the queue was looked at, so it cannot tell "all
    // uploaded" from "not known yet"; the badge has to go by isInitialized.
    EXPECT_EQ(m_bloc.state().status, SyncStatus::synced);
    EXPECT_FALSE(indicator()->isVisible());
    // isVisible would also be false in a window that is not shown. isVisibleTo tells that the
    // badge itself is hidden, and a layout gives a hidden widget no space.
    EXPECT_FALSE(indicator()->isVisibleTo(&m_window)) << "it takes no room in the bar";

    m_bloc.add(InitializeSync{});
    ASSERT_TRUE(test::waitUntil([this] { return indicator()->isVisible(); }));
    EXPECT_EQ(indicator()->iconName(), QStringLiteral("cloud_done"));
    EXPECT_EQ(indicator()->color(), SyncStatusPresentation::green());
}

TEST_F(SyncStatusIndicatorTest, ShowsEachStateWithItsIconAndColour)
{
    struct Case {
        SyncState state;
        QString icon; // empty: the spinner
        QColor color;
    };
    // The connection can override the status: pending has cloud_upload online but cloud_off
    // offline, and syncing keeps its spinner offline while its blue turns to amber.
    const Case cases[] = {
        {{SyncStatus::synced, 0, true, true}, QStringLiteral("cloud_done"), SyncStatusPresentation::green()},
        {{SyncStatus::syncing, 2, true, true}, QString(), SyncStatusPresentation::blue()},
        {{SyncStatus::pending, 1, true, true}, QStringLiteral("cloud_upload"), SyncStatusPresentation::amber()},
        {{SyncStatus::offline, 0, true, true}, QStringLiteral("cloud_off"), SyncStatusPresentation::amber()},
        {{SyncStatus::error, 0, true, true}, QStringLiteral("cloud_off"), SyncStatusPresentation::red()},
        // Offline, a pass still marked as running: the spinner, in amber.
        {{SyncStatus::syncing, 1, false, true}, QString(), SyncStatusPresentation::amber()},
        {{SyncStatus::pending, 3, false, true}, QStringLiteral("cloud_off"), SyncStatusPresentation::amber()},
    };
    for (const auto& c : cases) {
        m_bloc.emit(c.state);
        SCOPED_TRACE(toString(c.state.status).toStdString() + (c.state.isOnline ? " online" : " offline"));
        EXPECT_TRUE(indicator()->isVisible());
        EXPECT_EQ(indicator()->iconName(), c.icon);
        EXPECT_EQ(indicator()->color(), c.color);
        // Spinner and icon exclude each other: an empty icon name goes with a visible spinner, a
        // named icon with a hidden one.
        EXPECT_EQ(spinner()->isVisible(), c.icon.isEmpty());
        if (c.icon.isEmpty()) {
            EXPECT_EQ(spinner()->color(), c.color);
        }
    }
}

TEST_F(SyncStatusIndicatorTest, DetailsExplainTheStateAndOfferSyncNowOnlyWhenItCanHelp)
{
    struct Case {
        SyncState state;
        QString title;
        QString subtitle;
        QString pending; // empty: no row
        QString connection;
        bool button;
    };
    // In these rows the button is there exactly when the holder is online and something is
    // pending. Both conditions count: two items offline give no button, and neither does an error
    // online with nothing queued. The row for one item also fixes the singular, "1 item" against
    // "3 items".
    const Case cases[] = {
        {{SyncStatus::syncing, 0, false, true}, QStringLiteral("Offline Mode"), QStringLiteral("Changes will sync when you're back online"),
         QString(), QStringLiteral("Offline"), false},
        {{SyncStatus::pending, 1, true, true}, QStringLiteral("Changes Pending"), QStringLiteral("Waiting to upload changes"),
         QStringLiteral("1 item waiting to sync"), QStringLiteral("Online"), true},
        {{SyncStatus::pending, 3, true, true}, QStringLiteral("Changes Pending"), QStringLiteral("Waiting to upload changes"),
         QStringLiteral("3 items waiting to sync"), QStringLiteral("Online"), true},
        {{SyncStatus::pending, 2, false, true}, QStringLiteral("Offline Mode"), QStringLiteral("Changes will sync when you're back online"),
         QStringLiteral("2 items waiting to sync"), QStringLiteral("Offline"), false},
        {{SyncStatus::error, 0, true, true}, QStringLiteral("Sync Error"), QStringLiteral("Some changes failed to sync"), QString(),
         QStringLiteral("Online"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.title + QLatin1Char(' ') + QString::number(c.state.pendingCount)).toStdString());
        AdaptiveSheet* opened = openDetails(c.state);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->form(), AdaptiveSheet::Form::dialog);
        // The limit applies to the panel, not to the sheet that carries it.
        EXPECT_LE(opened->panel()->width(), SyncStatusIndicator::kDetailsMaxSize);
        EXPECT_LE(opened->panel()->height(), SyncStatusIndicator::kDetailsMaxSize);
        EXPECT_EQ(text("sync_details_title"), c.title);
        EXPECT_EQ(text("sync_details_subtitle"), c.subtitle);
        EXPECT_EQ(text("sync_details_pending"), c.pending);
        EXPECT_EQ(text("sync_details_connection"), c.connection);
        EXPECT_EQ(syncNowButton() != nullptr, c.button);
        // Without this the next round's lookup could return the sheet of this one, with its old
        // texts.
        closeDetails();
    }
}

TEST_F(SyncStatusIndicatorTest, SyncNowAsksForAPassAndClosesTheDetails)
{
    // The state emitted below only dresses the badge; the pass needs an actual queue entry to have
    // something to upload.
    run(m_cache->queueSync(sync_entity::flightPlan, QStringLiteral("p1"), sync_op::update, {}));
    openDetails({SyncStatus::pending, 1, true, true});
    ASSERT_NE(syncNowButton(), nullptr);
    // The open sheet keeps the state it was opened with.
    m_bloc.emit({SyncStatus::error, 0, true, true});
    EXPECT_EQ(text("sync_details_title"), QStringLiteral("Changes Pending"));

    QTest::mouseClick(syncNowButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForSheetGone());
    // The click only asks for a pass. The debounce has to run out on the manual clock before
    // anything is sent.
    m_clock.advance(SyncService::kDebounceMs);
    ASSERT_TRUE(test::waitUntil([this] { return m_backend.count(QStringLiteral("flightPlans:update")) == 1; }));
    // The update is counted before the pass has ended, so the test waits for the end too and
    // leaves no running pass to the fixture's teardown.
    ASSERT_TRUE(test::waitUntil([this] { return !m_sync->isSyncing(); }));
}

TEST(SyncStatusPresentationTest, OfflineWinsOverEveryStatus)
{
    for (auto status : {SyncStatus::synced, SyncStatus::syncing, SyncStatus::pending, SyncStatus::offline, SyncStatus::error}) {
        // The second argument is the connection. Even syncing gets cloud_off here, although the
        // badge shows its spinner in that case and names no icon.
        const auto look = SyncStatusPresentation::of(status, false);
        EXPECT_EQ(look.title, QStringLiteral("Offline Mode"));
        EXPECT_EQ(look.subtitle, QStringLiteral("Changes will sync when you're back online"));
        EXPECT_EQ(look.icon, QStringLiteral("cloud_off"));
    }
    // An offline status while the connection is reported as up keeps a text of its own, different
    // from the one for a lost connection.
    EXPECT_EQ(SyncStatusPresentation::of(SyncStatus::offline, true).subtitle, QStringLiteral("No internet connection"));
    EXPECT_EQ(SyncStatusPresentation::of(SyncStatus::error, true).title, QStringLiteral("Sync Error"));
    // Every icon the badge and the sheet name is in the icon font.
    for (auto status : {SyncStatus::synced, SyncStatus::syncing, SyncStatus::pending, SyncStatus::offline, SyncStatus::error}) {
        EXPECT_TRUE(MaterialIcons::codepoint(SyncStatusPresentation::of(status, true).icon)) << toString(status).toStdString();
    }
    for (const char* name : {"wifi", "wifi_off", "sync", "cloud_upload"}) {
        EXPECT_TRUE(MaterialIcons::codepoint(QString::fromLatin1(name))) << name;
    }
}

} // namespace
} // namespace qm
