#pragma once

#include "core/preferences/preferences_store.h"
#include "data/fbo/fbo_repository.h"
#include "data/sync/sync_test_fixture.h"

#include <memory>

namespace qm::test {

// The shared repository of the report form over the sync fixture's cache and sync service, with
// no directory file (reports do not need one).
class FboTestRig : public SyncTestFixture {
protected:
    FboTestRig()
        : m_repository(std::make_unique<FboLocalDataSourceImpl>(m_dir.path()), *m_cache, *m_sync, FuelCorrectionsRemoteDataSource(*m_convex),
                       m_prefs, m_clock)
    {
    }

    // The one queued report's submit arguments, or an empty object.
    QJsonObject queuedArgs()
    {
        const auto ops = queue();
        return ops.size() == 1 ? ops[0].data() : QJsonObject();
    }
    // Makes every later save fail inside its transaction.
    void refuseSaves()
    {
        db().executeScript(QStringLiteral("CREATE TABLE IF NOT EXISTS refuse_saves (x INTEGER); INSERT INTO refuse_saves VALUES (1);"
                                          "CREATE TRIGGER IF NOT EXISTS refuse_queue BEFORE INSERT ON sync_queue "
                                          "WHEN (SELECT count(*) FROM refuse_saves) > 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
    void allowSaves() { db().execute(QStringLiteral("DELETE FROM refuse_saves")); }

    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("preferences.json"))};
    FboRepository m_repository;
};

} // namespace qm::test
