#include "data/filing/filed_plan_store.h"

#include "data/backend/convex_client_provider.h"
#include "data/filing/filed_plan_ledger_sync.h"
#include "support/fake_convex_backend.h"
#include "support/filing_world.h"
#include "support/run_task.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace qm {
namespace {

using S = FilingStatus;

QStringList idsOf(const QList<FiledPlan>& plans)
{
    QStringList ids;
    for (const FiledPlan& p : plans) {
        ids << p.flightIdentifier;
    }
    return ids;
}

TEST(FiledPlanStoreTest, TheThirteenthSaveDropsTheOldestEndedPlanNeverAnActiveOne)
{
    test::FilingWorld w;
    FiledPlanStore store = w.store();
    store.save(w.plan("active-0", S::active));
    store.save(w.plan("open-1", S::filed));
    store.save(w.plan("closed-2", S::closed));
    for (int i = 3; i < 12; ++i) {
        store.save(w.plan(QStringLiteral("p%1").arg(i)));
    }
    ASSERT_EQ(store.loadAll().size(), 12);
    store.save(w.plan("p12"));
    const QStringList ids = idsOf(store.loadAll());
    EXPECT_EQ(ids.size(), 12);
    EXPECT_FALSE(ids.contains("closed-2"));
    EXPECT_EQ(ids.first(), "active-0");
    // With no ended plan left, the oldest open plan that is not active goes.
    store.save(w.plan("p13"));
    EXPECT_EQ(idsOf(store.loadAll()).mid(0, 2), QStringList({"active-0", "p3"}));

    // Saving an existing identifier moves it to the end without growing the list.
    store.save(w.plan("p5", S::acknowledged));
    EXPECT_EQ(idsOf(store.loadAll()).last(), "p5");
    EXPECT_EQ(store.loadAll().size(), 12);
}

TEST(FiledPlanStoreTest, RetentionRules)
{
    test::FilingWorld w;
    const QDateTime now = w.clock.now();
    FiledPlan active = w.plan("A", S::active, -72);
    EXPECT_FALSE(FiledPlanStore::droppable(active, now));
    FiledPlan cancelled = w.plan("C", S::cancelled);
    cancelled.lastCheckedUtc = now.addSecs(-6 * 3600 - 1);
    EXPECT_TRUE(FiledPlanStore::droppable(cancelled, now));
    // ETA = ETD + PT1H30M; dropped 8 h after it.
    EXPECT_TRUE(FiledPlanStore::droppable(w.plan("old", S::filed, -(9 + 31 / 60.0)), now));
    EXPECT_FALSE(FiledPlanStore::droppable(w.plan("young", S::filed, -(9 + 29 / 60.0)), now));

    FiledPlanStore store = w.store();
    store.save(w.plan("old", S::filed, -(9 + 31 / 60.0)));
    store.save(w.plan("young", S::filed, -(9 + 29 / 60.0)));
    EXPECT_EQ(idsOf(store.activePlans()), QStringList({"young"}));
    EXPECT_EQ(idsOf(store.loadAll()), QStringList({"young"}));
}

TEST(FiledPlanStoreTest, ANewStoreOnTheSameFileListsTheSamePlansAndBadTextReadsAsNone)
{
    test::FilingWorld w;
    const QList<FiledPlan> saved = {w.plan("F1"), w.plan("F2", S::acknowledged)};
    for (const FiledPlan& p : saved) {
        w.store().save(p);
    }
    PreferencesStore reopened(w.preferences.filePath());
    EXPECT_EQ(FiledPlanStore(reopened, w.clock).loadAll(), saved);

    reopened.setString(FiledPlanStore::kKey, QStringLiteral("{not json"));
    EXPECT_TRUE(FiledPlanStore(reopened, w.clock).loadAll().isEmpty());
}

TEST(FiledPlanStoreTest, ACheckedSaveNeverUndoesAnActionSavedMeanwhile)
{
    test::FilingWorld w;
    FiledPlanStore store = w.store();
    const FiledPlan before = w.plan("F1");
    store.save(before);
    // A cancel lands while a status check is under way …
    store.save(before.copyWith(w.clock.now(), S::cancelled));
    // … and the check then saves what it read: acknowledged.
    FiledPlan checked = before.copyWith(w.clock.now(), S::acknowledged, w.clock.now());
    EXPECT_EQ(store.saveChecked(checked)->status, S::cancelled);
    EXPECT_EQ(store.loadAll().first().status, S::cancelled);
    // A plan that left the store is not brought back.
    EXPECT_FALSE(store.saveChecked(w.plan("gone")));
    EXPECT_EQ(store.loadAll().size(), 1);
}

TEST(FiledPlanStoreTest, EveryWriteRaisesTheRevision)
{
    test::FilingWorld w;
    const qint64 before = FiledPlanStore::revision().value();
    w.store().save(w.plan("F1"));
    w.store().save(w.plan("F2"));
    EXPECT_EQ(FiledPlanStore::revision().value(), before + 2);
}

TEST(FiledPlanLedgerSyncTest, RestoresLedgerRowsOnce)
{
    test::FilingWorld w;
    test::FakeConvexBackend backend(w.server);
    ConvexClientProvider convex(w.server.baseUrl(), w.clock);
    FiledPlanStore store = w.store();
    store.save(w.plan("known"));
    const qint64 etd = w.clock.now().addSecs(3600).toMSecsSinceEpoch();
    const qint64 filed = w.clock.now().addSecs(-600).toMSecsSinceEpoch();
    QJsonArray rows;
    rows.append(QJsonObject{{"flightIdentifier", "R1"}, {"status", "activated"}, {"etdEpoch", double(etd)}, {"filedAt", double(filed)},
                            {"departure", "KAUS"}, {"destination", "KFTW"}, {"flightRules", "VFR"},
                            {"submittedFields", R"({"route":"CWK","flightDuration":"PT1H0M"})"}});
    rows.append(QJsonObject{{"flightIdentifier", "R2"}, {"status", "amended"}, {"etdEpoch", double(etd)}, {"filedAt", double(filed)}});
    rows.append(QJsonObject{{"flightIdentifier", "known"}, {"status", "closed"}, {"etdEpoch", double(etd)}, {"filedAt", double(filed)}});
    rows.append(QJsonObject{{"flightIdentifier", "R3"}, {"status", "filed"}, {"etdEpoch", "soon"}, {"filedAt", double(filed)}});
    backend.script("filings:listForUser", {test::FakeConvexBackend::Answer::success(rows)});

    // Without a session nothing is asked.
    EXPECT_EQ(test::runTask(FiledPlanLedgerSync::hydrate(w.clock.now(), store, convex)), 0);
    EXPECT_EQ(backend.count("filings:listForUser"), 0);

    convex.initialize(&w.session);
    EXPECT_EQ(test::runTask(FiledPlanLedgerSync::hydrate(w.clock.now(), store, convex)), 1);
    EXPECT_EQ(backend.callsTo("filings:listForUser").front(), QJsonObject({{"limit", 25}}));
    const QList<FiledPlan> plans = store.loadAll();
    ASSERT_EQ(idsOf(plans), QStringList({"known", "R1"}));
    EXPECT_EQ(plans[0].status, S::filed);
    EXPECT_EQ(plans[1].status, S::active);
    EXPECT_EQ(plans[1].routeString, "CWK");
    EXPECT_EQ(plans[1].rules, "VFR");
    EXPECT_EQ(plans[1].filedEetSeconds(), 3600);
    w.server.waitUntilQuiet();
}

} // namespace
} // namespace qm
