#include "presentation/sync/sync_status_indicator.h"

#include "data/sync/sync_test_fixture.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/sync/sync_status_presentation.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>

namespace qm {
namespace {

// The badge in a bar, over a holder whose state each test sets.
class SyncStatusIndicatorTest : public test::SyncTestFixture {
protected:
    SyncStatusIndicatorTest() : m_bloc(*m_sync, *m_connectivity, *m_cache)
    {
        auto* row = new QHBoxLayout(&m_bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new SyncStatusIndicator(m_bloc));
        m_bar.resize(300, 48);
        m_bar.show();
    }
    ~SyncStatusIndicatorTest() override { m_bloc.close(); }

    SyncStatusIndicator* indicator() { return m_bar.findChild<SyncStatusIndicator*>(QStringLiteral("sync_status_indicator")); }
    CircularProgressIndicator* spinner() { return m_bar.findChild<CircularProgressIndicator*>(QStringLiteral("sync_status_spinner")); }

    SyncBloc m_bloc;
    QWidget m_bar;
};

TEST_F(SyncStatusIndicatorTest, ShowsNothingBeforeTheHolderHasReadTheQueue)
{
    ASSERT_NE(indicator(), nullptr);
    EXPECT_EQ(m_bloc.state().status, SyncStatus::synced);
    EXPECT_FALSE(indicator()->isVisible());
    EXPECT_FALSE(indicator()->isVisibleTo(&m_bar)) << "it takes no room in the bar";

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
        EXPECT_EQ(spinner()->isVisible(), c.icon.isEmpty());
        if (c.icon.isEmpty()) {
            EXPECT_EQ(spinner()->color(), c.color);
        }
    }
}

TEST(SyncStatusPresentationTest, OfflineWinsOverEveryStatus)
{
    for (auto status : {SyncStatus::synced, SyncStatus::syncing, SyncStatus::pending, SyncStatus::offline, SyncStatus::error}) {
        const auto look = SyncStatusPresentation::of(status, false);
        EXPECT_EQ(look.title, QStringLiteral("Offline Mode"));
        EXPECT_EQ(look.subtitle, QStringLiteral("Changes will sync when you're back online"));
        EXPECT_EQ(look.icon, QStringLiteral("cloud_off"));
    }
    EXPECT_EQ(SyncStatusPresentation::of(SyncStatus::offline, true).subtitle, QStringLiteral("No internet connection"));
    EXPECT_EQ(SyncStatusPresentation::of(SyncStatus::error, true).title, QStringLiteral("Sync Error"));
}

} // namespace
} // namespace qm
