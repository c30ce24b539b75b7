#pragma once

#include "core/error/result.h"
#include "data/sync/local_change_writer.h"
#include "domain/pads/scratchpad_pad.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qm {

class Clock;
class ConvexClientProvider;
class Row;
class SyncService;
class UserDataCache;

// The pilot's scratchpads, offline first: every write goes to the user-data cache with its queued
// operation in one transaction; reads come from the cache; the backend's list is merged in on
// refresh. Failures are CacheFailures, never exceptions. Cheap to make: it holds three references.
class ScratchpadPadsRepository {
public:
    ScratchpadPadsRepository(ConvexClientProvider& convex, UserDataCache& cache, SyncService& sync, Clock& clock);

    // Live pads, newest first.
    QCoro::Task<Result<std::vector<ScratchpadPad>>> listPads();
    QCoro::Task<Result<ScratchpadPad>> getPad(QString id);
    // The new pad's id ("local_" + a UUID).
    QCoro::Task<Result<QString>> createPad(QString name, PadTemplate padTemplate, QString content = QString());
    QCoro::Task<Result<>> updatePad(QString id, std::optional<QString> content, std::optional<QString> name = std::nullopt);
    QCoro::Task<Result<>> deletePad(QString id);
    // True when the backend's list was merged into the cache.
    QCoro::Task<bool> refreshFromServer();
    // The legacy single pad's text, or "".
    QCoro::Task<QString> fetchLegacyContent();

    // The pilot whose pads these are; none while nobody is signed in.
    std::optional<QString> currentUser() const;

    UserDataCache& cache() const { return *m_cache; }

    // A cache row as a pad: damaged data_json reads as an empty object.
    static ScratchpadPad padFromRow(const qm::Row& row);
    // {"id", "name", "template", "content"}, in this order.
    static QString padJson(const QString& id, const QString& name, PadTemplate padTemplate, const QString& content);

private:
    ConvexClientProvider* m_convex;
    UserDataCache* m_cache;
    Clock* m_clock;
    LocalChangeWriter m_writer;
};

} // namespace qm
